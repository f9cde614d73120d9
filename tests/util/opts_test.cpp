// Option lookup in a null-terminated vector: which element matches a key,
// what comes back as its value, and how a value is read as a number.
#include "util/opts.h"

#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Writable copies of the strings, so that a returned element is known to be
// the vector's own and not an equal string from elsewhere.
class Argv {
  public:
    Argv(std::initializer_list<const char *> items) { fill(items.begin(), items.end()); }
    explicit Argv(const std::vector<const char *> &items) { fill(items.begin(), items.end()); }
    char **get() { return ptrs.data(); }
    const char *at(std::size_t i) const { return ptrs[i]; }

  private:
    std::vector<std::vector<char>> store;
    std::vector<char *> ptrs;

    template <class It> void fill(It first, It last) {
        for (It i = first; i != last; ++i)
            store.emplace_back(*i, *i + std::strlen(*i) + 1);
        for (std::vector<char> &s : store)
            ptrs.push_back(s.data());
        ptrs.push_back(nullptr);
    }
};

const long def_number = -999;
const char def_text[] = "fallback";

// Where lopts' answer is expected: an element's index, or one of these.
const int AFTER_END = -1; // the key is last: null
const int ABSENT = -2;    // no match: the default

struct LookupCase {
    const char *name;
    std::vector<const char *> args;
    const char *key;
    bool found;
    int value;
    long number;
};

class Lookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, AllThreeAgree) {
    const LookupCase &c = GetParam();
    Argv argv(c.args);
    // The key is a copy too, so matching cannot lean on pointer equality.
    std::string key = c.key;

    EXPECT_EQ(isopt(argv.get(), key.c_str()), c.found);
    EXPECT_EQ(lopt(argv.get(), key.c_str(), def_number), c.number);
    const char *text = lopts(argv.get(), key.c_str(), def_text);
    if (c.value == ABSENT)
        EXPECT_EQ(text, def_text);
    else if (c.value == AFTER_END)
        EXPECT_EQ(text, nullptr);
    else
        EXPECT_EQ(text, argv.at(static_cast<std::size_t>(c.value))) << "not the element itself";
}

const LookupCase lookup_cases[] = {
    {"empty_vector", {}, "-n", false, ABSENT, def_number},
    {"value_follows", {"-n", "12"}, "-n", true, 1, 12},
    {"negative_value", {"-n", "-7"}, "-n", true, 1, -7},
    {"space_before_junk_after", {"-n", "  42abc"}, "-n", true, 1, 42},
    {"not_a_number_reads_zero", {"-n", "abc"}, "-n", true, 1, 0},
    {"empty_value_reads_zero", {"-n", ""}, "-n", true, 1, 0},
    {"key_in_the_middle", {"a", "-n", "3", "b"}, "-n", true, 2, 3},
    {"first_of_two_counts", {"-n", "1", "-n", "2"}, "-n", true, 1, 1},
    {"value_equal_to_key_counts", {"other", "key", "key", "5"}, "key", true, 2, 0},
    {"value_matches_as_a_key", {"-rate", "48000", "9"}, "48000", true, 2, 9},
    {"key_last", {"x", "-n"}, "-n", true, AFTER_END, def_number},
    {"key_alone", {"-n"}, "-n", true, AFTER_END, def_number},
    {"other_case_is_no_match", {"-N", "5"}, "-n", false, ABSENT, def_number},
    {"key_is_prefix_of_element", {"-name", "5"}, "-n", false, ABSENT, def_number},
    {"element_is_prefix_of_key", {"-n", "5"}, "-nn", false, ABSENT, def_number},
    {"element_with_trailing_space", {"-n ", "5"}, "-n", false, ABSENT, def_number},
    {"empty_key_matches_empty_element", {"a", "", "7"}, "", true, 2, 7},
    {"empty_key_without_empty_element", {"a", "b"}, "", false, ABSENT, def_number},
    {"high_bytes_compared_as_bytes", {"caf\xc3\xa9", "3"}, "caf\xc3\xa9", true, 1, 3},
    {"high_bytes_other_case", {"caf\xc3\xa9", "3"}, "CAF\xc3\xa9", false, ABSENT, def_number},
};

INSTANTIATE_TEST_SUITE_P(Cases, Lookup, ::testing::ValuesIn(lookup_cases),
                         [](const ::testing::TestParamInfo<LookupCase> &i) {
                             return std::string(i.param.name);
                         });

struct NumberCase {
    const char *name;
    const char *text;
    long number;
};

class Number : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Number, ValueReadLikeAtoi) {
    const NumberCase &c = GetParam();
    Argv argv{"-x", "-n", c.text, "-y"};
    EXPECT_EQ(lopt(argv.get(), "-n", def_number), c.number) << '"' << c.text << '"';
}

// Out-of-range digits saturate, where atoi would be undefined.
const NumberCase number_cases[] = {
    {"plain", "12", 12},
    {"minus", "-7", -7},
    {"plus", "+5", 5},
    {"space_then_plus", " +12", 12},
    {"every_space_kind", "\t\n\v\f\r 8", 8},
    {"junk_after_digits", "42abc", 42},
    {"second_number_ignored", "12 34", 12},
    {"decimal_point_stops", "3.9", 3},
    {"exponent_stops", "1e3", 1},
    {"hex_prefix_stops", "0x1F", 0},
    {"leading_zeros", "007", 7},
    {"minus_zero", "-0", 0},
    {"letters", "abc", 0},
    {"letter_first", "x12", 0},
    {"empty", "", 0},
    {"spaces_only", "   ", 0},
    {"sign_only", "-", 0},
    {"plus_only", "+", 0},
    {"two_signs", "--5", 0},
    {"mixed_signs", "+-5", 0},
    {"space_after_sign", "- 5", 0},
    {"no_break_space_is_not_space",
     "\xa0"
     "12",
     0},
    {"int_max", "2147483647", INT_MAX},
    {"int_min", "-2147483648", INT_MIN},
    {"just_above_int_max", "2147483648", INT_MAX},
    {"just_below_int_min", "-2147483649", INT_MIN},
    {"two_to_the_32", "4294967296", INT_MAX},
    {"two_to_the_32_plus_one", "4294967297", INT_MAX},
    {"far_above_with_junk", "2147483647999x", INT_MAX},
    {"beyond_64_bits", "99999999999999999999", INT_MAX},
    {"beyond_64_bits_negative", "-99999999999999999999", INT_MIN},
    {"wraps_64_bits_to_one", "18446744073709551617", INT_MAX},
    {"many_leading_zeros", "00000000000000000000042", 42},
    {"zeros_before_int_max", "000000000002147483647", INT_MAX},
    {"zeros_before_int_min", "-000000000002147483648", INT_MIN},
    {"zeros_before_overflow", "-000000000002147483649", INT_MIN},
};

INSTANTIATE_TEST_SUITE_P(Cases, Number, ::testing::ValuesIn(number_cases),
                         [](const ::testing::TestParamInfo<NumberCase> &i) {
                             return std::string(i.param.name);
                         });

// A default is handed back untouched, whether the key is missing or has
// nothing after it; the numeric one keeps the full width of long.
TEST(Defaults, ComeBackUnchanged) {
    const long numbers[] = {0,       -1,       1,        def_number,   INT_MAX,
                            INT_MIN, LONG_MAX, LONG_MIN, LONG_MAX - 5, LONG_MIN + 3};
    const char other[] = "";
    const char *const texts[] = {def_text, other, nullptr};
    Argv missing{"-a", "1", "-b"};
    Argv last{"-a", "1", "-n"};
    Argv empty{};
    for (Argv *argv : {&missing, &last, &empty}) {
        for (long def : numbers) {
            SCOPED_TRACE(def);
            EXPECT_EQ(lopt(argv->get(), "-n", def), def);
        }
    }
    for (const char *def : texts) {
        SCOPED_TRACE(def ? def : "(null)");
        EXPECT_EQ(lopts(missing.get(), "-n", def), def);
        EXPECT_EQ(lopts(empty.get(), "-n", def), def);
        // With the key last there is no element to give, whatever the default.
        EXPECT_EQ(lopts(last.get(), "-n", def), nullptr);
    }
}

TEST(Defaults, WiderThanIntOnSixtyFourBitLong) {
    if (sizeof(long) < 8)
        GTEST_SKIP() << "long is 32 bits here";
    const long wide[] = {LONG_MAX / 3, -(LONG_MAX / 3), LONG_MAX / 2 + 12345};
    Argv missing{"-a", "1"};
    Argv last{"-a", "1", "-n"};
    for (long def : wide) {
        SCOPED_TRACE(def);
        ASSERT_GT(def > 0 ? def : -def, static_cast<long>(INT_MAX));
        EXPECT_EQ(lopt(missing.get(), "-n", def), def);
        EXPECT_EQ(lopt(last.get(), "-n", def), def);
    }
    // A present value is still read as a 32-bit int, not as a long.
    Argv big{"-n", "4294967296"};
    EXPECT_EQ(lopt(big.get(), "-n", LONG_MAX / 3), INT_MAX);
}

} // namespace
