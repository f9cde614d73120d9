// The app's own UI and dsp, with out-of-line members: names that the
// object's layer has too, and would meet at link time without its
// namespace.
#include "app_ui.h"

UI::~UI() {}
int UI::count() const { return 1; }
dsp::~dsp() {}
