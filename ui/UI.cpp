#include "ui/UI.h"
#include "util/build.h"

VANTO_BEGIN

// Out of line, so that the interface's vtable and type record live here.
UI::~UI() {}

void UI::declare(float *, const char *, const char *) {}

VANTO_END
