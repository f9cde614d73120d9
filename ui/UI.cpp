#include "ui/UI.h"

// Out of line, so that the interface's vtable and type record live here.
UI::~UI() {}

void UI::declare(float *, const char *, const char *) {}
