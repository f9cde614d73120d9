// The cases of a new frequency right after a wrap, for the tests of both
// entries: where the sample after the wrap falls in the steps of eight
// and at the ends of blocks, on each path, in the modes that change a
// wrapped count's zero.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "on_path.h"
#include "processor/rule.h"
#include "tests/support/fpenv.h"

namespace wraps {

// A steady frequency f0 whose wrap the sample after is at place of a
// block, and a new frequency from that sample on: the first block's
// length (the others are block long), that sample's index (the first after
// a wrap from the third block on, so that a first block can put it at
// place) and the length of a stream two blocks on past it.
struct WrapCase {
    float f0;
    float next;
    int block;
    int place;
    int first;
    int after;
    int length;
};

// Periods of 8 samples on, new frequencies a run takes with and without
// nocheck and one it does not take, blocks of 64 and 1024, and places at
// each lane of the first steps of eight, the edges of steps further on,
// and the last eight samples, where a block ends inside the step after a
// wrap.
inline std::vector<WrapCase> wrap_cases(int rate) {
    const float r = static_cast<float>(rate);
    const float periods[] = {8.0f, 9.5f, 100.25f, 441.0f, 1000.3f};
    const float news[] = {r / 37.5f, -(r / 20.0f), r / 5.0f, r / 100.25f};
    std::vector<WrapCase> cases;
    for (int block : {64, 1024}) {
        std::vector<int> places = {0, 1, 6, 7, 8, 9, 15, 16};
        for (int i = block - 8; i < block; i++)
            places.push_back(i);
        for (float period : periods) {
            const float f0 = r / period;
            phasor::Rule probe(rate);
            int after = 0;
            float before = 0.0f;
            for (int i = 0; after < 2 * block; i++) {
                probe.step(f0, 0.0f);
                if (probe.state.elapsed < before)
                    after = i + 1;
                before = probe.state.elapsed;
            }
            for (float next : news)
                for (int place : places) {
                    int first = ((after - place) % block + block) % block;
                    if (first == 0)
                        first = block;
                    const int length = first + ((after - first) / block + 3) * block;
                    cases.push_back({f0, next, block, place, first, after, length});
                }
        }
    }
    return cases;
}

// Calls check(c) for each case on each path here (through take), rounding
// to nearest and rounding down with both flushes; stops at the first
// fatal failure.
template <class Check> void each_case(TakePath take, int rate, Check check) {
    for (paths::Path path : paths_here())
        for (cpu::env_t mode : {0u, fpenv::both | cpu::env_round_down}) {
            OnPath on(take, path);
            fpenv::Modes modes(mode);
            ASSERT_EQ(cpu::env_get() & fpenv::managed, mode) << "modes not set";
            for (const WrapCase &c : wrap_cases(rate)) {
                SCOPED_TRACE(::testing::Message()
                             << paths::name(path) << " modes " << mode << ", block " << c.block
                             << ", f0 " << c.f0 << ", new " << c.next << ", at " << c.place);
                check(c);
                if (::testing::Test::HasFatalFailure())
                    return;
            }
        }
}

} // namespace wraps
