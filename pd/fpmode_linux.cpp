#include "pd/fpmode.h"

namespace {

// The loading thread gets the modes when the file is loaded, before the
// host calls the setup entry.
const bool loaded = (_mm_setcsr(_mm_getcsr() | fpmode_ftz | fpmode_daz), true);

} // namespace
