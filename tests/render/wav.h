// Reads the sound files that Pd's soundfiler writes with -wave -bytes 4:
// RIFF WAVE, 32-bit IEEE floats (format 3, or WAVE_FORMAT_EXTENSIBLE with
// the float subformat), interleaved. Bytes are decoded as little-endian
// bit patterns, so a sample's bits come through unchanged on any host,
// cross-built test programs included.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Wav {
    std::uint32_t rate = 0; // Pd at 2^31 Hz writes 2147483648
    int channels = 0;
    long frames = 0;
    std::vector<std::uint32_t> samples; // bit patterns, frame after frame
};

namespace wav {

inline std::uint32_t le(const unsigned char *p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = v << 8 | p[i];
    return v;
}

// Reads the file into w; on failure returns false and says why.
inline bool read(const char *path, Wav &w, std::string &why) {
    std::FILE *f = std::fopen(path, "rb");
    if (!f) {
        why = "cannot open";
        return false;
    }
    std::vector<unsigned char> all;
    unsigned char buf[65536];
    for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;)
        all.insert(all.end(), buf, buf + got);
    std::fclose(f);
    if (all.size() < 12 || le(&all[0], 4) != 0x46464952u /* RIFF */ ||
        le(&all[8], 4) != 0x45564157u /* WAVE */) {
        why = "not a RIFF WAVE file";
        return false;
    }
    bool have_fmt = false, is_float = false;
    int bits = 0;
    for (std::size_t at = 12; at + 8 <= all.size();) {
        const std::uint32_t id = le(&all[at], 4), size = le(&all[at + 4], 4);
        const std::size_t body = at + 8;
        if (size > all.size() - body) {
            why = "a chunk runs past the end of the file";
            return false;
        }
        if (id == 0x20746D66u /* "fmt " */ && size >= 16) {
            const std::uint32_t tag = le(&all[body], 2);
            w.channels = static_cast<int>(le(&all[body + 2], 2));
            w.rate = le(&all[body + 4], 4);
            bits = static_cast<int>(le(&all[body + 14], 2));
            // The extensible format names the real one in its subformat.
            is_float = tag == 3 || (tag == 0xFFFE && size >= 26 && le(&all[body + 24], 2) == 3);
            have_fmt = true;
        } else if (id == 0x61746164u /* "data" */) {
            if (!have_fmt || !is_float || bits != 32 || w.channels < 1) {
                why = "not 32-bit float samples";
                return false;
            }
            const std::size_t count = size / 4;
            w.frames = static_cast<long>(count / static_cast<std::size_t>(w.channels));
            w.samples.resize(count);
            for (std::size_t i = 0; i < count; i++)
                w.samples[i] = le(&all[body + 4 * i], 4);
            return true;
        }
        at = body + size + (size & 1);
    }
    why = "no data chunk";
    return false;
}

} // namespace wav
