// The arithmetic flavour of the build: the three facts in which the
// Windows builds' output differs from the Linux ones', each with golden
// values of its own. They are stated here and nowhere else; the one
// define that chooses them is the compiler's own _WIN32.
#pragma once

namespace flavour {

#if defined(_WIN32)
inline constexpr bool windows = true;
#else
inline constexpr bool windows = false;
#endif

// The phase product: ((count * 1/rate) * freq) * enable in the Windows
// order, ((enable * 1/rate) * freq) * count otherwise.
inline constexpr bool windows_order = windows;
// A NaN frequency counts as negative (its sign term is 1).
inline constexpr bool nan_negative = windows;
// Every block flushes subnormal operands too, not only results.
inline constexpr bool block_flushes_operands = !windows;

} // namespace flavour
