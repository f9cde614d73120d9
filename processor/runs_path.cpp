/*
 * Defines the one runs_in_use that run_rising and run_still call through, with vex::runs
 * referenced only under VANTO_VEX.
 */
#include "processor/runs_path.h"
#include "util/build.h"

VANTO_BEGIN

namespace phasor {

#if defined(VANTO_VEX)
paths::Twin<Runs> runs_in_use{plain::runs, vex::runs};
#else
paths::Twin<Runs> runs_in_use{plain::runs};
#endif

} // namespace phasor

#if !defined(VANTO_STATIC)
extern "C" int phasor_runs_vex(void) { return phasor::runs_in_use.path() == paths::Path::vex; }
#endif

VANTO_END
