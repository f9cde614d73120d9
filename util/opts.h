// Option lookup in a null-terminated vector of strings, command-line
// style. The first element equal to the key matches, whatever its place;
// the element after it is the key's value.
#pragma once

#include "util/build.h"

VANTO_BEGIN

// True when an element equals the key.
bool isopt(char *argv[], const char *key);

// The value after the key read like atoi, or def when the key is absent.
// A key without a following element gives def. Digits beyond the range
// of a 32-bit int saturate at its nearest limit.
long lopt(char *argv[], const char *key, long def);

// The element after the key (null when the key is the last element), or
// def when the key is absent.
const char *lopts(char *argv[], const char *key, const char *def);

VANTO_END
