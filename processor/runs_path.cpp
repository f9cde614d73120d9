#include "processor/runs_path.h"

namespace phasor {

#if defined(VANTO_VEX)
paths::Twin<Runs> runs_in_use{plain::runs, vex::runs};
#else
paths::Twin<Runs> runs_in_use{plain::runs};
#endif

} // namespace phasor
