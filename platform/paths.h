// The builds of a vector twin: a source compiled as it is (plain) and, on
// x86-64, once more with AVX2 (vex), each into a namespace of its own
// (vanto_twin in platform/twin.cmake; the source names it VANTO_PATH).
// Both give the same bits (doc/exactness.md). A twin's user holds the
// entries of each build in a Twin, which takes the best path this
// processor runs when the program or plug-in is loaded, and calls it by
// one pointer. VANTO_VEX is defined where the build has the vex twins.
#pragma once

#include "platform/cpu.h"

namespace paths {

enum class Path : int { plain, vex };

constexpr Path all[] = {Path::plain, Path::vex};

inline const char *name(Path p) { return p == Path::vex ? "vex" : "plain"; }

// Whether this build has the path.
constexpr bool built(Path p) {
#if defined(VANTO_VEX)
    (void)p;
    return true;
#else
    return p == Path::plain;
#endif
}

// Whether this build has the path and this processor runs it: AVX2's, as
// the processor and the system tell it. Asked when a twin is made, at
// load, and by tests: no cached answer, whose guarded static would be a
// weak name for a macOS bundle's loader to bind.
inline bool runs(Path p) {
#if defined(VANTO_VEX)
    return p == Path::plain || cpu::avx2_supported();
#else
    return p == Path::plain;
#endif
}

inline Path best() { return runs(Path::vex) ? Path::vex : Path::plain; }

// The entries of a twin's two builds, and the ones in use: the best at
// load, another only where a test takes it.
template <class Entries> class Twin {
  public:
#if defined(VANTO_VEX)
    Twin(const Entries &plain, const Entries &vex) : builds_{plain, vex} {}
#else
    explicit Twin(const Entries &plain) : builds_{plain} {}
#endif

    const Entries &operator*() const { return *in_use_; }
    const Entries *operator->() const { return in_use_; }

    Path path() const { return in_use_ == &builds_[0] ? Path::plain : Path::vex; }

    // Takes the path where it runs (else plain) and returns the one before.
    Path take(Path p) {
        const Path before = path();
        in_use_ = &builds_[runs(p) ? static_cast<int>(p) : 0];
        return before;
    }

  private:
    Entries builds_[built(Path::vex) ? 2 : 1];
    const Entries *in_use_ = &builds_[static_cast<int>(best())];
};

} // namespace paths
