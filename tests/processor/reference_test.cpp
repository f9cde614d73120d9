// The model the processor is compared with must itself give the documented
// outputs, in both builds' orders, before its word counts for anything.
#include <gtest/gtest.h>

#include "golden.h"
#include "reference.h"
#include "support.h"

namespace {

using golden::Case;
using golden::Kind;
using ref::Order;
using tt::bits;

void check_case(const Case &c, Order order) {
    ref::Model m(44100, order);
    const std::vector<float> out = tt::run(m, tt::make_inputs(c.length, c.freq, c.reset));
    golden::expect_documented(c, out, order);
}

class ModelGolden : public ::testing::TestWithParam<Case> {};

TEST_P(ModelGolden, LinuxOrderGivesDocumentedOutputs) {
    check_case(GetParam(), Order::linux_x86_64);
}

TEST_P(ModelGolden, WindowsOrderGivesDocumentedOutputs) {
    check_case(GetParam(), Order::windows_i686);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelGolden, ::testing::ValuesIn(golden::cases()),
                         [](const ::testing::TestParamInfo<Case> &param) {
                             return param.param.name;
                         });

// The two documented places where the orders round apart: the Windows
// model must differ there, or the per-build checks above prove nothing.
TEST(ModelOrders, RoundApartAtDocumentedSamples) {
    ref::Model lin(44100, Order::linux_x86_64);
    ref::Model win(44100, Order::windows_i686);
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
