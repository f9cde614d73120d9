/*
 * Looks a key up by linear scan and answers from its position, so the vector must end in a null
 * pointer. The three lookups share find, and lopt hands the following element to toint. String
 * results are not copied.
 */
#include "util/opts.h"

#include "util/build.h"
#include <climits>
#include <cstring>

VANTO_BEGIN

namespace {

char **find(char *argv[], const char *key) {
    for (char **p = argv; *p; p++)
        if (std::strcmp(*p, key) == 0)
            return p;
    return nullptr;
}

bool space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// atoi without its undefined overflow: saturates at the int limits.
int toint(const char *s) {
    while (space(*s))
        s++;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    long long value = 0;
    // The negative limit is 2147483648, one more than the positive, so INT_MIN itself parses
    // exactly.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; *s >= '0' && *s <= '9'; s++) {
        value = value * 10 + (*s - '0');
        // Testing after each digit keeps the next multiplication within long long.
        if (value > limit) {
            value = limit;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace

bool isopt(char *argv[], const char *key) { return find(argv, key) != nullptr; }

long lopt(char *argv[], const char *key, long def) {
    char **p = find(argv, key);
    if (!p || !p[1])
        return def;
    return toint(p[1]);
}

const char *lopts(char *argv[], const char *key, const char *def) {
    char **p = find(argv, key);
    return p ? p[1] : def;
}

VANTO_END
