// The fuzzer's bytes read front to back, so that a seed can be written by
// hand (see make-seeds.sh): every read past the end gives zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class Input {
  public:
    Input(const std::uint8_t *data, std::size_t size) : p_(data), end_(data + size) {}

    bool more() const { return p_ < end_; }
    unsigned byte() { return p_ < end_ ? *p_++ : 0u; }
    // One byte folded into [0, n).
    unsigned pick(unsigned n) { return byte() % n; }
    template <class T, std::size_t N> const T &from(const T (&table)[N]) {
        return table[pick(static_cast<unsigned>(N))];
    }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v |= static_cast<std::uint32_t>(byte()) << (8 * i);
        return v;
    }
    // Any bit pattern: NaNs with payloads, infinities, denormals.
    float bits() {
        const std::uint32_t v = u32();
        float f;
        std::memcpy(&f, &v, sizeof f);
        return f;
    }
    // A length byte, then that many characters from the alphabet, or raw
    // bytes when the alphabet is null.
    std::string text(unsigned max_len, const char *alphabet) {
        const unsigned len = pick(max_len + 1);
        const unsigned n = alphabet ? static_cast<unsigned>(std::strlen(alphabet)) : 0u;
        std::string s;
        for (unsigned i = 0; i < len; i++) {
            const unsigned b = byte();
            s += alphabet ? alphabet[b % n] : static_cast<char>(b ? b : 1);
        }
        return s;
    }

  private:
    const std::uint8_t *p_;
    const std::uint8_t *end_;
};
