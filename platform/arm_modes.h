// The mode bits that AArch64's FPCR and 32-bit ARM's FPSCR share: FZ
// (bit 24) flushes subnormal results and operands alike, and bits 22-23
// hold the rounding mode. Tininess is detected before rounding, so a
// result that would round up to FLT_MIN is flushed too: the fast paths
// never depend on where that line falls (each computes what the per-sample
// arithmetic computes, under the same modes).
#pragma once

namespace cpu {

using env_t = unsigned int;

constexpr env_t env_flush = 1u << 24;
constexpr env_t env_flush_in = 1u << 24;
constexpr env_t env_round_mask = 3u << 22;
constexpr env_t env_round_nearest = 0u << 22, env_round_up = 1u << 22, env_round_down = 2u << 22,
                env_round_zero = 3u << 22;

inline bool flush_in_supported() { return true; }

} // namespace cpu
