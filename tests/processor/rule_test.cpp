// The rule the fast paths are compared with must itself give the documented
// outputs, in both builds' orders, before its word counts for anything.
#include <gtest/gtest.h>

#include "golden.h"
#include "processor/rule.h"
#include "support.h"

namespace {

using golden::Case;
using golden::Kind;
using phasor::Order;
using tt::bits;

void check_case(const Case &c, Order order) {
    phasor::Rule m(44100, order);
    const std::vector<float> out = tt::run(m, tt::make_inputs(c.length, c.freq, c.reset));
    golden::expect_documented(c, out, order);
}

class RuleGolden : public ::testing::TestWithParam<Case> {};

TEST_P(RuleGolden, LinuxOrderGivesDocumentedOutputs) { check_case(GetParam(), Order::linux_build); }

TEST_P(RuleGolden, WindowsOrderGivesDocumentedOutputs) {
    check_case(GetParam(), Order::windows_build);
}

INSTANTIATE_TEST_SUITE_P(Cases, RuleGolden, ::testing::ValuesIn(golden::cases()),
                         [](const ::testing::TestParamInfo<Case> &param) {
                             return param.param.name;
                         });

// The two documented places where the orders round apart: the Windows
// rule must differ there, or the per-build checks above prove nothing.
TEST(RuleOrders, RoundApartAtDocumentedSamples) {
    phasor::Rule lin(44100, Order::linux_build);
    phasor::Rule win(44100, Order::windows_build);
    for (int n = 0; n <= 30; n++) {
        const float a = lin.step(441, 0), b = win.step(441, 0);
        if (n == 3) {
            EXPECT_EQ(0x3CF5C28Fu, bits(a));
            EXPECT_EQ(0x3CF5C28Eu, bits(b));
            EXPECT_EQ(bits(0.0299999975f), bits(b));
        }
        if (n == 30) {
            EXPECT_EQ(0x3E999999u, bits(a));
            EXPECT_EQ(0x3E99999Au, bits(b));
            EXPECT_EQ(bits(0.300000012f), bits(b));
        }
    }
}

} // namespace
