#include "pd/vanto_stages.h"

#include "platform/convert.h"
#include "platform/exact.h"
#include "util/build.h"

VANTO_BEGIN

// The conversions keep float's subnormal values, which a 32-bit Pd
// carries through a bypassed object, although the block's flush modes
// are set: the hardware conversion would flush them (and read them as
// zero). Such values take a path of exact steps on normal numbers
// (platform/exact.h, which the processor's double entry uses too).
//
// The vex build (-mavx2; platform/paths.h): everything is inlined into the
// two entries (flatten), which call nothing: its object has no names but
// theirs and their table, so no VEX-encoded copy of a shared inline
// function is there for a linker to pick for the plain build, and no
// vector register lives across a call (which could spill it to mingw's
// 16-byte aligned stack by an aligned 32-byte move).
namespace vanto_stages::VANTO_PATH {

namespace {

// The groups, each followed by the exact steps for the lanes it tells
// (seldom), then the rest one by one.
template <class From, class To, unsigned (*group)(const From *, To *), To (*exact)(From)>
inline void convert_stage(const From *in, To *out, int count) {
    const From *const end = in + count;
    const From *const groups_end = end - static_cast<unsigned>(count) % convert::lanes;
    for (; in != groups_end; in += convert::lanes, out += convert::lanes)
        if (unsigned told = group(in, out); __builtin_expect(told != 0, 0))
            for (int i = 0; told; i++, told >>= 1)
                if (told & 1)
                    out[i] = exact(in[i]);
    for (; in != end; in++, out++)
        *out = exact(*in);
}

} // namespace

__attribute__((flatten)) void narrow(const double *in, float *out, int count) {
    convert_stage<double, float, convert::narrow, convert::narrow_exact>(in, out, count);
}

__attribute__((flatten)) void widen(const float *in, double *out, int count) {
    convert_stage<float, double, convert::widen, convert::widen_exact>(in, out, count);
}

const Stages stages = {narrow, widen};

} // namespace vanto_stages::VANTO_PATH

VANTO_END
