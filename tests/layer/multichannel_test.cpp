// Multichannel chains in a stand-in host that plays Pd 0.56: every
// channel of one tirovane~ gives the bits of a one-channel tirovane~ fed
// that channel, with narrower inputs reused cyclically, through fades,
// and across a rebuilt chain with another channel count.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/layer/plugins.h"
#include "util/floatbits.h"

namespace {

using floatbits::bits;

// Before any plug-in loads: the version is read at setup.
const bool pd056 = (host::set_version(0, 56, 5), true);

const int n = 64;

// The input of channel c at sample s of the whole run: frequencies that
// change mid-period, and a reset pulse.
float freq(int c, long s) {
    return 300.0f + 250.0f * static_cast<float>(c) + static_cast<float>(s / 90 % 3) * 170.0f;
}
float reset(int c, long s) { return (s + 37 * c) % 700 < 40 ? -1.0f : 0.0f; }

struct Box {
    t_object *ob;
    host::Signals *sig = nullptr;
    std::vector<int> chans;
    std::vector<int> share; // as dsp_object_shared takes it
    explicit Box(std::vector<int> ch, std::vector<int> sh = {})
        : ob(host::create("tirovane~")), chans(std::move(ch)), share(std::move(sh)) {}
    ~Box() { host::destroy(ob); }
    void build() { sig = host::dsp_object_shared(ob, n, 44100, chans, share); }
    // Fills channel k of each input with the given channel of the signals.
    void feed(long block, const std::vector<int> &fchan, const std::vector<int> &rchan) {
        for (int j = 0; j < n; j++) {
            const long s = block * n + j;
            for (std::size_t k = 0; k < fchan.size(); k++)
                sig->in(0, static_cast<int>(k))[j] = freq(fchan[k], s);
            for (std::size_t k = 0; k < rchan.size(); k++)
                sig->in(1, static_cast<int>(k))[j] = reset(rchan[k], s);
        }
    }
};

std::vector<int> upto(int count, int offset = 0) {
    std::vector<int> v;
    for (int c = 0; c < count; c++)
        v.push_back(c + offset);
    return v;
}

// N channels of frequency against the given number of reset channels;
// the outlet on the vector of the input share asks for (-1: none).
void expect_channels_as_mono(int nf, int nr, int blocks, int share = -1) {
    SCOPED_TRACE(testing::Message() << nf << " frequency channels, " << nr << " reset channels");
    const int nch = nf > nr ? nf : nr;
    host::dsp_begin();
    Box mc({nf, nr}, {share});
    std::vector<std::unique_ptr<Box>> mono;
    for (int c = 0; c < nch; c++)
        mono.push_back(std::make_unique<Box>(std::vector<int>{1, 1}));
    mc.build();
    for (auto &m : mono)
        m->build();
    ASSERT_EQ(mc.sig->out_chans(0), nch);
    for (long b = 0; b < blocks; b++) {
        if (b == blocks / 3 || b == blocks / 3 + 20) // switched off, then on during the fade
            for (t_object *ob : {mc.ob}) {
                host::send(ob, "active", {host::num(b == blocks / 3 ? 0 : 1)});
                for (auto &m : mono)
                    host::send(m->ob, "active", {host::num(b == blocks / 3 ? 0 : 1)});
            }
        mc.feed(b, upto(nf), upto(nr));
        for (int c = 0; c < nch; c++)
            mono[static_cast<std::size_t>(c)]->feed(b, {c % nf}, {c % nr});
        host::tick();
        for (int c = 0; c < nch; c++)
            for (int j = 0; j < n; j++)
                ASSERT_EQ(bits(as_float(mc.sig->out(0, c)[j])),
                          bits(as_float(mono[static_cast<std::size_t>(c)]->sig->out(0)[j])))
                    << "block " << b << " channel " << c << " sample " << j;
    }
    host::dsp_begin();
}

// The outlet on an input's vector, as Pd reuses the signal of an input
// that no one else reads where its size rounds up to the outlet's: the
// phasor computes in place where each channel's output lies on that
// channel's own input, and through the scratch buffers where a later
// channel reads a narrower input's channel too (4 channels on 3 resets:
// channel 3 reads channel 0's). Pd hands the outlet the input's very
// signal, which then tells the outlet's channels: the inputs are read
// before. Mono bits either way, and in Pd64, whose float stages never
// share.
TEST(Multichannel, OutletOnAnInputsVectorAsMono) {
    tirovane_plugin();
    const struct {
        int nf, nr;
        int share; // the input whose vector the outlet takes
        vanto_vecs vecs;
    } cases[] = {{1, 1, 1, vanto_vecs::in_place}, {3, 3, 1, vanto_vecs::in_place},
                 {1, 3, 1, vanto_vecs::in_place}, {4, 3, 1, vanto_vecs::shared},
                 {3, 4, 0, vanto_vecs::shared},   {5, 8, 0, vanto_vecs::shared},
                 {8, 5, 1, vanto_vecs::shared},   {64, 63, 1, vanto_vecs::shared}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.nf << " and " << c.nr << ", outlet on " << c.share);
        {
            Box probe({c.nf, c.nr}, {c.share});
            host::dsp_begin();
            probe.build();
            ASSERT_EQ(probe.sig->out(0), probe.sig->in(c.share));
            // (Pd64's layer computes on float stages of its own, apart.)
            EXPECT_EQ(vanto(probe.ob)->vecs, PD_FLOATSIZE == 64 ? vanto_vecs::apart : c.vecs);
            host::dsp_begin();
        }
        expect_channels_as_mono(c.nf, c.nr, 200, c.share);
    }
}

TEST(Multichannel, EachChannelIsAMonoObject) {
    tirovane_plugin();
    const int cases[][2] = {{1, 1}, {2, 2}, {3, 3}, {8, 8}, {8, 1}, {1, 8}, {2, 3}, {3, 2}};
    for (const auto &c : cases)
        expect_channels_as_mono(c[0], c[1], 200);
}

// A chain rebuilt from 2 to 4 channels: the first two go on where they
// were, the new ones start as new objects do.
TEST(Multichannel, ChannelsThatRemainKeepTheirState) {
    tirovane_plugin();
    host::dsp_begin();
    Box mc({2, 1});
    Box keep0({1, 1}), keep1({1, 1}), new2({1, 1}), new3({1, 1});
    mc.build();
    keep0.build();
    keep1.build();
    long b = 0;
    for (; b < 30; b++) {
        mc.feed(b, {0, 1}, {0});
        keep0.feed(b, {0}, {0});
        keep1.feed(b, {1}, {0});
        host::tick();
    }
    host::dsp_begin();
    mc.chans = {4, 1};
    mc.build();
    keep0.build();
    keep1.build();
    new2.build();
    new3.build();
    ASSERT_EQ(mc.sig->out_chans(0), 4);
    Box *mono[4] = {&keep0, &keep1, &new2, &new3};
    for (; b < 60; b++) {
        mc.feed(b, {0, 1, 2, 3}, {0});
        for (int c = 0; c < 4; c++)
            mono[c]->feed(b, {c}, {0});
        host::tick();
        for (int c = 0; c < 4; c++)
            for (int j = 0; j < n; j++)
                ASSERT_EQ(bits(as_float(mc.sig->out(0, c)[j])),
                          bits(as_float(mono[c]->sig->out(0)[j])))
                    << "block " << b << " channel " << c;
    }
    host::dsp_begin();
}

// vtest~ (as many outputs as inputs) with outputs on the vectors of
// inputs where the counts allow, as Pd reuses vectors (its own input's,
// or the other input's, which the processor reads after writing the
// first output): processed, bypassed and faded channels give the bits of
// mono objects whose outputs share the same way (a fade's sample loop
// reads what an earlier output wrote where an output is another's
// input, in both).
TEST(Multichannel, EqualCountsOnSharedVectorsAsMono) {
    vtest_plugin();
    struct Layout {
        int ch[2];
        std::vector<int> share;
    };
    const Layout layouts[] = {
        {{3, 3}, {0, 1}}, {{3, 1}, {0, 1}}, {{1, 3}, {0, 1}}, {{3, 3}, {1, 0}}, {{2, 2}, {1, -1}}};
    for (const Layout &l : layouts) {
        const int *ch = l.ch;
        SCOPED_TRACE(testing::Message() << ch[0] << " and " << ch[1] << " channels, outputs on "
                                        << l.share[0] << " " << l.share[1]);
        const int nch = ch[0] > ch[1] ? ch[0] : ch[1];
        host::dsp_begin();
        t_object *mc = host::create("vtest~");
        std::vector<t_object *> mono;
        for (int c = 0; c < nch; c++)
            mono.push_back(host::create("vtest~"));
        host::Signals *msig = host::dsp_object_shared(mc, n, 44100, {ch[0], ch[1]}, l.share);
        std::vector<host::Signals *> osig;
        for (t_object *m : mono)
            osig.push_back(host::dsp_object_shared(m, n, 44100, {1, 1}, l.share));
        for (int i = 0; i < 2; i++) {
            const int k = l.share[static_cast<std::size_t>(i)];
            if (k >= 0 && ch[k] == nch) {
                ASSERT_EQ(msig->out(i), msig->in(k)) << "output " << i << " on input " << k;
            }
        }
        // Processed; off (a fade of 68 blocks, then bypassed); on; off and
        // on again in the middle of the fade.
        const struct {
            long block;
            float active;
        } switches[] = {{10, 0}, {90, 1}, {170, 0}, {190, 1}};
        for (long b = 0; b < 280; b++) {
            for (const auto &s : switches)
                if (s.block == b) {
                    host::send(mc, "active", {host::num(s.active)});
                    for (t_object *m : mono)
                        host::send(m, "active", {host::num(s.active)});
                }
            for (int i = 0; i < 2; i++)
                for (int c = 0; c < nch; c++)
                    for (int j = 0; j < n; j++) {
                        // Channel c of a narrower input is its channel c
                        // modulo its count.
                        const float v = static_cast<float>(i * 10 + c % ch[i]) +
                                        static_cast<float>((b * n + j) % 97) * 0.03125f;
                        if (c < ch[i])
                            msig->in(i, c)[j] = v;
                        osig[static_cast<std::size_t>(c)]->in(i)[j] = v;
                    }
            host::tick();
            for (int i = 0; i < 2; i++)
                for (int c = 0; c < nch; c++)
                    for (int j = 0; j < n; j++)
                        ASSERT_EQ(bits(as_float(msig->out(i, c)[j])),
                                  bits(as_float(osig[static_cast<std::size_t>(c)]->out(i)[j])))
                            << "block " << b << " output " << i << " channel " << c;
        }
        host::dsp_begin();
        host::destroy(mc);
        for (t_object *m : mono)
            host::destroy(m);
    }
}

} // namespace
