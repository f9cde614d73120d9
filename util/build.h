// What every file of the object and its layer is built with: the
// arithmetic that its output bits need, checked where the compiler tells,
// and the namespace of its names.
#pragma once

// -ffast-math and -Ofast define __FAST_MATH__; -ffinite-math-only, which
// they include, __FINITE_MATH_ONLY__; x87 arithmetic (32-bit x86 without
// -msse2 -mfpmath=sse) rounds to a wider type, which __FLT_EVAL_METHOD__
// tells. Contraction into fused multiply-adds (-ffp-contract=fast, GCC's
// default for its GNU dialects on a processor with them) defines no macro
// in GCC or clang: CMake's targets turn it off, and a build without them
// must give -ffp-contract=off itself (cmake/static-sources.txt).
#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error                                                                                             \
    "tirovane: built with -ffast-math, which changes its output: build it with -fno-fast-math -ffp-contract=off (cmake/static-sources.txt)"
#endif
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error                                                                                             \
    "tirovane: x87 arithmetic, which changes its output: build it with -msse2 -mfpmath=sse (cmake/static-sources.txt)"
#endif

// The namespace of every name of a static build (VANTO_NAMESPACE, one per
// plug-in), so that two plug-ins of the layer, and a program with names
// of its own (a struct UI, say), link into one program; none in a
// plug-in file, whose exported names stay those that hosts see.
#if defined(VANTO_NAMESPACE)
#define VANTO_BEGIN namespace VANTO_NAMESPACE {
#define VANTO_END }
#else
#define VANTO_BEGIN
#define VANTO_END
#endif
