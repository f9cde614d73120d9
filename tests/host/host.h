// A stand-in Pd host: the host functions a plug-in takes from Pd, with a
// record of everything the plug-in does through them. The object-layer
// tests load the built plug-in files into it: natively on Linux (the test
// program exports the functions), and as pd.dll under wine on Windows.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "m_pd.h"

#if defined(_WIN32)
#if defined(HOST_BUILD)
#define HOST_API __declspec(dllexport)
#else
#define HOST_API __declspec(dllimport)
#endif
#else
#define HOST_API
#endif

namespace host {

struct Method {
    std::string selector;
    t_method fn;
    std::vector<t_atomtype> args;
};

struct HOST_API Class {
    std::string name;
    t_newmethod maker;
    t_method freer;
    std::size_t size;
    int flags;
    std::vector<t_atomtype> args;
    std::vector<Method> methods;
    t_method anything = nullptr;
    const Method *method(const std::string &selector) const;
};

struct Inlet {
    bool signal; // the leftmost inlet counts as one when the class has a "signal" method
    t_pd *dest;
    std::string s1, s2;
};

struct Outlet {
    bool signal;
};

struct HOST_API Object {
    t_object *ob;
    const Class *cls;
    std::vector<Inlet> inlets;
    std::vector<Outlet> outlets;
    std::vector<std::string> made; // "inlet" and "outlet" in the order of creation
    int signal_inlets() const;
    int signal_outlets() const;
};

// An atom as a value, for comparing what the plug-in sent.
struct HOST_API Value {
    t_atomtype type;
    t_float f;
    std::string s;
    bool operator==(const Value &o) const;
};

struct Message {
    const t_object *from;
    int outlet;
    std::string selector;
    std::vector<Value> args;
};

struct Line {
    bool error;
    const void *source; // the object given to pd_error
    std::string text;
};

// One chain entry as dsp_add received it.
struct Routine {
    t_perfroutine fn;
    std::vector<t_int> args;
};

// A signal as Pd from 0.54 on lays it out (its m_pd.h, 0.56): the
// channel count follows the rate. Pd 0.53 has its reference count there.
// Written apart from the plug-in's own view of it (pd/vanto_sig.cpp) on
// purpose: the host plays Pd, and one shared definition would hide a wrong
// offset on both sides.
struct Signal54 {
    int s_length;
    t_sample *s_vec;
    t_float s_sr;
    int s_nchans;
    int s_overlap;
    int s_refcount;
    int s_isborrowed;
    int s_isscalar;
    Signal54 *s_borrowedfrom;
    Signal54 *s_nextfree;
    Signal54 *s_nextused;
    int s_nalloc;
};

// A channel count that hands a signal inlet as its number, as Pd from
// 0.54 on hands an inlet fed only numbers to a class that asks.
constexpr int number = 0;

// The signals of one object in a chain: index 0 is the leftmost inlet,
// then the further signal inlets, then the signal outlets. Channel k of
// signal i is at vec[i] + k * n.
struct Signals {
    int n = 0;
    int inputs = 0;
    std::vector<t_signal> sig;  // as Pd 0.53 hands them
    std::deque<Signal54> sig54; // as Pd 0.54 and later hand them
    std::deque<std::vector<t_sample>> buf;
    std::vector<t_sample *> vec;  // as handed (inputs) and after the "dsp" call (outputs)
    std::vector<int> chans;       // channels of each signal, or number
    std::deque<t_sample> numbers; // the inlets' numbers, one per input
    t_sample *in(int i, int channel = 0) { return vec[1 + i] + channel * n; }
    // The number of input i, where it is handed as one.
    t_sample &held(int i) { return numbers[static_cast<std::size_t>(1 + i)]; }
    t_sample *out(int i, int channel = 0) { return vec[1 + inputs + i] + channel * n; }
    int out_chans(int i) const { return chans[1 + inputs + i]; }
};

// The Pd that the stand-in host plays, as sys_getversion tells it, set
// before the plug-ins load. Below 0.54 (the default, 0.53.1) signals have
// 0.53's layout and no channels; from 0.54 on, 0.54's layout, and
// signal_setmultiout gives a multichannel class its outputs.
HOST_API void set_version(int major, int minor, int bugfix);
HOST_API bool multichannel();
// Whether the chains set up from now on have a signal connected to the
// leftmost inlet. Where not (the default), a Pd from 0.54 on hands that
// inlet as its number to a class that asks.
HOST_API void connect_left(bool connected);
// Calls the clocks that were set, as Pd's scheduler does after a tick;
// how many.
HOST_API int run_clocks();

// Loads a plug-in file and calls its setup entry; false when either fails.
HOST_API bool load(const std::string &file, const std::string &setup);
// A symbol of a loaded plug-in, or null.
HOST_API void *symbol(const std::string &file, const std::string &name);

HOST_API const Class *find_class(const std::string &name);
HOST_API t_atom num(t_float f);
HOST_API t_atom sym(const std::string &s);

// Creates an object as a box would; null when the constructor gave none.
HOST_API t_object *create(const std::string &cls, const std::vector<t_atom> &args = {});
HOST_API void destroy(t_object *ob);
HOST_API const Object *object(const t_object *ob);
// Delivers a message to the leftmost inlet the way Pd dispatches it.
HOST_API void send(t_object *ob, const std::string &selector, const std::vector<t_atom> &args = {});

// Starts a new chain: the earlier chain's routines and signals go.
HOST_API void dsp_begin();
// Calls the object's "dsp" method with fresh signals of n samples at rate
// sr. With alias, each output shares the vector of the input of the same
// index, as Pd may hand them.
HOST_API Signals *dsp_object(t_object *ob, int n, t_float sr, bool alias = false);
// The same on the given vectors, one per signal inlet after the leftmost
// and per signal outlet, in that order, in a Pd without channels: a host
// that is not Pd may hand vectors that overlap in part.
HOST_API Signals *dsp_object_at(t_object *ob, int n, t_float sr,
                                const std::vector<t_sample *> &vecs);
// The same in a multichannel host: the given channel counts for the
// signal inlets after the leftmost (which has one), number for an inlet
// handed as its number (held). An output that the
// class leaves without channels stays null. With alias, each output asks
// for the vector of the input of the same index, as Pd reuses the
// vectors of inputs no one else reads: it gets it where the sizes fit.
HOST_API Signals *dsp_object_mc(t_object *ob, int n, t_float sr, const std::vector<int> &chans,
                                bool alias = false);
// The same with output i asking for the vector of input share[i] (-1 for
// none): Pd hands an output any freed vector of its size, so another
// index's input too. A class without the multichannel flag gets it where
// that input has one channel.
HOST_API Signals *dsp_object_shared(t_object *ob, int n, t_float sr, const std::vector<int> &chans,
                                    const std::vector<int> &share);
// Runs the chain once: one block of every routine.
HOST_API void tick();
HOST_API const std::vector<Routine> &chain();

HOST_API std::vector<Line> &console();
HOST_API std::vector<Message> &messages();
// Host functions called while a block routine ran.
HOST_API int calls_in_blocks();
// Forgets console lines, messages and the call count.
HOST_API void clear();

} // namespace host
