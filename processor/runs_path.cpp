#include "processor/runs_path.h"

namespace phasor {

#if defined(VANTO_VEX)
paths::Twin<Runs> runs_in_use{plain::runs, vex::runs};
#else
paths::Twin<Runs> runs_in_use{plain::runs};
#endif

} // namespace phasor

extern "C" int phasor_runs_vex(void) { return phasor::runs_in_use.path() == paths::Path::vex; }
