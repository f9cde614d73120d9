// The option helpers on random null-terminated vectors and keys, each
// string in a block of its own size so that a read past any terminator is
// a sanitizer report. Every answer is compared with a plain reading of
// the documented rule: the first equal element matches, its successor is
// the value, and lopt saturates like strtoll clamped to an int.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/fuzz/input.h"
#include "util/opts.h"

namespace {

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "opts fuzz: %s\n", what);
    std::abort();
}

std::unique_ptr<char[]> block(const std::string &s) {
    std::unique_ptr<char[]> p(new char[s.size() + 1]);
    std::memcpy(p.get(), s.c_str(), s.size() + 1);
    return p;
}

// The numbers sit on both sides of the int limits: 2147483647 still fits, 2147483648 is one too
// many, and the twenty-digit one overflows long long as well. "-r " differs from "-r" by a
// trailing space, so a comparison that trims or stops at a prefix shows up.
const char *const words[] = {"-r",
                             "-r ",
                             "-n",
                             "--rate",
                             "",
                             "0",
                             "-0",
                             "+7",
                             " 42",
                             "\t-3",
                             "12abc",
                             "2147483647",
                             "2147483648",
                             "-2147483648",
                             "-2147483649",
                             "99999999999999999999",
                             "-",
                             "+",
                             "0x10",
                             "1e3",
                             "\v\f\r\n9",
                             "%s",
                             "/"};
const char alphabet[] = "-+ 0123456789r\t\x01x";

std::string element(Input &in) {
    switch (in.pick(3)) {
    case 0:
        return in.from(words);
    case 1:
        return in.text(24, alphabet);
    default:
        return in.text(24, nullptr);
    }
}

// The expected answer of lopt. Base 10 reads "12abc" as 12, "0x10" as 0 and text without digits as
// 0. The limits are tested in long long, before the cast, because long may be no wider than int.
long clamp_to_int(const char *s) {
    errno = 0;
    const long long v = std::strtoll(s, nullptr, 10);
    if (v < INT_MIN)
        return INT_MIN;
    if (v > INT_MAX)
        return INT_MAX;
    return static_cast<long>(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Input in(data, size);
    const std::string key_text = element(in);
    std::vector<std::unique_ptr<char[]>> strings;
    // Repeating the key on purpose makes matches and duplicates common; independent random strings
    // would seldom be equal.
    for (unsigned n = in.pick(9); n > 0; n--)
        strings.push_back(block(in.pick(3) == 0 ? key_text : element(in)));
    std::unique_ptr<char *[]> argv(new char *[strings.size() + 1]);
    for (std::size_t i = 0; i < strings.size(); i++)
        argv[i] = strings[i].get();
    argv[strings.size()] = nullptr;
    // The key gets a block apart from its copies in argv, so comparing pointers instead of text
    // finds no match.
    const std::unique_ptr<char[]> key = block(key_text);
    const long def = static_cast<long>(static_cast<int>(in.u32()));
    const std::unique_ptr<char[]> def_text = block("default");

    std::ptrdiff_t first = -1;
    for (std::size_t i = 0; i < strings.size() && first < 0; i++)
        if (key_text == strings[i].get())
            first = static_cast<std::ptrdiff_t>(i);
    // For {"-r", "5", "-r"} and key "-r", first is 0 and next is "5". If the only match is the
    // last element, next is the null that ends argv.
    const char *next = first >= 0 ? argv[first + 1] : nullptr;

    if (isopt(argv.get(), key.get()) != (first >= 0))
        fail("isopt disagrees with the first equal element");
    const char *value = lopts(argv.get(), key.get(), def_text.get());
    // Pointers are compared, not text: lopts has to hand back argv's own element or the very
    // default it was given. A key in last place therefore calls for null here, while lopt below
    // falls back to def.
    if (first < 0 ? value != def_text.get() : value != next)
        fail("lopts did not give the element after the key, or the default");
    const long want = (first < 0 || !next) ? def : clamp_to_int(next);
    if (lopt(argv.get(), key.get(), def) != want)
        fail("lopt disagrees with strtoll clamped to an int");
    return 0;
}
