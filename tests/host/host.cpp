/*
 * Stands in for Pd inside a test program: it defines the C functions that a plug-in calls, and the
 * host functions with which tests play the part of the patch. All of them work on one static
 * State. A plug-in's setup fills the class table, create calls a class's creator, and that makes
 * its object through pd_new, inlet_new and outlet_new. A chain starts with dsp_begin, gets its
 * routines from one dsp_object call for each object, and runs in tick. The version set beforehand
 * decides which layout of signals the objects see. Printed lines and outgoing messages are kept
 * for tests to read.
 */
#include "tests/host/host.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// Completes the type that m_pd.h only declares, so a t_class pointer held by a plug-in leads
// straight to the host's record.
struct _class {
    host::Class c;
};

struct _inlet {
    t_object *owner;
};

// The index lets outlet_anything record which outlet a message left by, as the plug-in hands over
// nothing but this pointer.
struct _outlet {
    t_object *owner;
    int index;
};

// A clock knows only whether it is due, not when: run_clocks fires those that are set.
struct _clock {
    void *owner;
    t_method fn;
    bool set;
};

namespace {

// Everything the host remembers. Addresses of its entries are handed to plug-ins and tests, so the
// containers are chosen to keep them in place while they grow.
struct State {
    std::map<std::string, void *> plugins;
    // A deque, because objects and plug-ins hold pointers to classes while later setups add more.
    std::deque<_class> classes;
    std::map<std::string, t_symbol *> symbols;
    std::deque<t_symbol> symbol_store;
    // Symbols point at the characters of these strings. A deque does not move them, which matters
    // for short strings that store their characters in themselves.
    std::deque<std::string> name_store;
    std::map<const t_object *, host::Object> objects;
    // The vector may move its elements when it grows, but the inlets behind the pointers stay
    // where the plug-in knows them.
    std::map<const t_object *, std::vector<std::unique_ptr<_inlet>>> inlets;
    std::map<const t_object *, std::vector<std::unique_ptr<_outlet>>> outlets;
    std::vector<host::Routine> chain;
    std::deque<host::Signals> signals;
    std::vector<host::Line> console;
    std::vector<host::Message> messages;
    bool in_block = false;
    int calls_in_blocks = 0;
    int version[3] = {0, 53, 1};
    // The signals of the "dsp" call under way, for signal_setmultiout.
    host::Signals *making = nullptr;
    // The array handed to the "dsp" method, from which signal_setmultiout works out which output
    // it was called for.
    t_signal **making_sp = nullptr;
    std::vector<host::Signal54 *> reuse; // per output, the input it may take
    std::vector<_clock *> clocks;
    bool left_connected = false;
};

// Built at the first call, so it is ready however early a plug-in's setup runs.
State &state() {
    static State s;
    return s;
}

// Every host function notes itself, so that tests can demand that block
// routines call none.
void note() {
    if (state().in_block)
        state().calls_in_blocks++;
}

// Collects the types up to the closing A_NULL, which is left out: A_GIMME, A_NULL gives one entry
// and A_NULL alone gives none. Enumerators are read as int because that is how they pass through
// the dots.
std::vector<t_atomtype> arglist(t_atomtype first, va_list ap) {
    std::vector<t_atomtype> args;
    for (t_atomtype t = first; t != A_NULL; t = static_cast<t_atomtype>(va_arg(ap, int)))
        args.push_back(t);
    return args;
}

// Keeps the line instead of writing it out. Text beyond 2047 characters is cut.
void print(bool error, const void *source, const char *fmt, va_list ap) {
    char buf[2048];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    state().console.push_back({error, source, buf});
}

// The host's record of an object, or null for one that pd_new did not make or destroy has removed.
host::Object *record(const t_object *ob) {
    auto it = state().objects.find(ob);
    return it == state().objects.end() ? nullptr : &it->second;
}

#if defined(_WIN32)
// Unix paths reach wine's programs through its Z: drive.
std::string native_path(const std::string &file) {
    if (file.empty() || file[0] != '/')
        return file;
    std::string p = "Z:" + file;
    for (char &c : p)
        if (c == '/')
            c = '\\';
    return p;
}
#endif

} // namespace

extern "C" {

t_symbol s_signal = {"signal", nullptr, nullptr};
t_symbol s_bang = {"bang", nullptr, nullptr};

t_symbol *gensym(const char *s) {
    note();
    State &st = state();
    // The two static symbols enter the table before the first lookup, so that gensym("signal")
    // gives the address of s_signal itself. Inlets and outlets are told apart by that address, not
    // by the name.
    if (st.symbols.empty()) {
        st.symbols["signal"] = &s_signal;
        st.symbols["bang"] = &s_bang;
    }
    auto it = st.symbols.find(s);
    if (it != st.symbols.end())
        return it->second;
    // The name is stored first, as the symbol keeps a pointer to the stored copy and not to the
    // caller's string.
    st.name_store.push_back(s);
    st.symbol_store.push_back({st.name_store.back().c_str(), nullptr, nullptr});
    return st.symbols[s] = &st.symbol_store.back();
}

void nullfn(void) {}

t_clock *clock_new(void *owner, t_method fn) {
    note();
    state().clocks.push_back(new _clock{owner, fn, false});
    return state().clocks.back();
}

// The delay is ignored: the clock is due at the next run_clocks, however long the plug-in asked to
// wait.
void clock_delay(t_clock *x, double) {
    note();
    x->set = true;
}

// Takes the clock off the list before deleting it, so that later runs do not meet it. Null matches
// no entry and deletes nothing.
void clock_free(t_clock *x) {
    note();
    auto &clocks = state().clocks;
    for (auto it = clocks.begin(); it != clocks.end(); ++it)
        if (*it == x) {
            clocks.erase(it);
            break;
        }
    delete x;
}

t_float atom_getfloat(const t_atom *a) {
    note();
    return a->a_type == A_FLOAT ? a->a_w.w_float : 0;
}

void post(const char *fmt, ...) {
    note();
    va_list ap;
    va_start(ap, fmt);
    print(false, nullptr, fmt, ap);
    va_end(ap);
}

void pd_error(const void *object, const char *fmt, ...) {
    note();
    va_list ap;
    va_start(ap, fmt);
    print(true, object, fmt, ap);
    va_end(ap);
}

// The entry is added empty and filled in place, since its address in the deque is what the plug-in
// gets. The creator is stored without its real type; the argument list tells create how it may be
// called.
t_class *class_new(t_symbol *name, t_newmethod newmethod, t_method freemethod, size_t size,
                   int flags, t_atomtype arg1, ...) {
    note();
    va_list ap;
    va_start(ap, arg1);
    std::vector<t_atomtype> args = arglist(arg1, ap);
    va_end(ap);
    state().classes.push_back({});
    host::Class &c = state().classes.back().c;
    c.name = name->s_name;
    c.maker = newmethod;
    c.freer = freemethod;
    c.size = size;
    c.flags = flags;
    c.args = args;
    return &state().classes.back();
}

// Stores the selector as text with the argument types, by which send later decides how the
// function can be called.
void class_addmethod(t_class *c, t_method fn, t_symbol *sel, t_atomtype arg1, ...) {
    note();
    va_list ap;
    va_start(ap, arg1);
    std::vector<t_atomtype> args = arglist(arg1, ap);
    va_end(ap);
    c->c.methods.push_back({sel->s_name, fn, args});
}

// m_pd.h wraps the function in a macro of the same name.
void(class_addanything)(t_class *c, t_method fn) {
    note();
    c->c.anything = fn;
}

// Allocates the whole object, zeroed, in the size given to class_new; the t_object comes first in
// it. destroy releases it with std::free, so the two have to stay a pair.
t_pd *pd_new(t_class *cls) {
    note();
    auto *ob = static_cast<t_object *>(std::calloc(1, cls->c.size));
    ob->ob_pd = cls;
    host::Object o{ob, &cls->c, {}, {}, {}};
    // The leftmost inlet exists without an inlet_new. It takes signals if the class has a "signal"
    // method by now, so methods must be added before the first object is made.
    o.inlets.push_back({cls->c.method("signal") != nullptr, &ob->ob_pd, "", ""});
    state().objects[ob] = o;
    return &ob->ob_pd;
}

// The owner must come from pd_new, as its record is used without a test. The "made" list keeps the
// order in which inlets and outlets were created.
t_inlet *inlet_new(t_object *owner, t_pd *dest, t_symbol *s1, t_symbol *s2) {
    note();
    host::Object *o = record(owner);
    const std::string n1 = s1 ? s1->s_name : "", n2 = s2 ? s2->s_name : "";
    o->inlets.push_back({s1 == &s_signal, dest, n1, n2});
    o->made.push_back("inlet");
    state().inlets[owner].push_back(std::make_unique<_inlet>(_inlet{owner}));
    return state().inlets[owner].back().get();
}

t_outlet *outlet_new(t_object *owner, t_symbol *s) {
    note();
    host::Object *o = record(owner);
    o->outlets.push_back({s == &s_signal});
    o->made.push_back("outlet");
    const int index = static_cast<int>(o->outlets.size()) - 1;
    state().outlets[owner].push_back(std::make_unique<_outlet>(_outlet{owner, index}));
    return state().outlets[owner].back().get();
}

// Copies the arguments into plain values, names included, so a test can read the message after the
// plug-in's atoms are gone. An atom that is neither a float nor a symbol keeps its type, with 0
// and an empty name.
void outlet_anything(t_outlet *x, t_symbol *s, int argc, t_atom *argv) {
    note();
    host::Message m{x->owner, x->index, s->s_name, {}};
    for (int i = 0; i < argc; i++) {
        const t_atom &a = argv[i];
        m.args.push_back({a.a_type, a.a_type == A_FLOAT ? a.a_w.w_float : 0,
                          a.a_type == A_SYMBOL ? a.a_w.w_symbol->s_name : ""});
    }
    state().messages.push_back(m);
}

void sys_getversion(int *major, int *minor, int *bugfix) {
    note();
    *major = state().version[0];
    *minor = state().version[1];
    *bugfix = state().version[2];
}

// Pd's free lists hold vectors by their size rounded up to a power of two.
std::size_t host_alloc_class(std::size_t size) {
    std::size_t c = 1;
    while (c < size)
        c *= 2;
    return c;
}

// Not in 0.53's m_pd.h, whose declarations export the rest from pd.dll.
HOST_API void signal_setmultiout(t_signal **sig, int nchans) {
    note();
    State &st = state();
    host::Signals *s = st.making;
    if (!s || !host::multichannel() || nchans < 1) {
        st.console.push_back({true, nullptr, "signal_setmultiout outside a multichannel dsp call"});
        return;
    }
    // Length and rate come from the signal that the host put there; the channels and the vector
    // are set below.
    host::Signal54 made = *reinterpret_cast<host::Signal54 *>(*sig);
    made.s_nchans = nchans;
    const std::size_t size =
        static_cast<std::size_t>(made.s_length) * static_cast<std::size_t>(nchans);
    made.s_vec = nullptr;
    made.s_nalloc = static_cast<int>(host_alloc_class(size));
    // The input vector that this output may take (the one of the same index).
    const std::ptrdiff_t out = sig - st.making_sp - (1 + s->inputs);
    if (out >= 0 && static_cast<std::size_t>(out) < st.reuse.size()) {
        host::Signal54 *in = st.reuse[static_cast<std::size_t>(out)];
        // Only vectors of the same rounded size change hands: at 64 samples, three channels (192)
        // and four (256) both take 256 and fit, one and two do not. A number's signal has an
        // s_nalloc of 0 and is never taken.
        if (in && static_cast<std::size_t>(in->s_nalloc) == host_alloc_class(size)) {
            // Pd takes the freed input's signal itself off its free list:
            // the input's entry in the "dsp" call now tells the output's
            // channels.
            made.s_vec = in->s_vec;
            *in = made;
            // The offer is used up, so a second call for this output cannot take the same input
            // again.
            st.reuse[static_cast<std::size_t>(out)] = nullptr;
            *sig = reinterpret_cast<t_signal *>(in);
            return;
        }
    }
    s->buf.emplace_back(static_cast<std::size_t>(made.s_nalloc), t_sample(0));
    made.s_vec = s->buf.back().data();
    // The "dsp" call's array already points at earlier entries, so adding one must leave them
    // where they are.
    s->sig54.push_back(made);
    *sig = reinterpret_cast<t_signal *>(&s->sig54.back());
}

#if PD_FLOATSIZE == 32
// A 32-bit Pd refuses a class built for double samples.
t_class *class_new64(t_symbol *name, t_newmethod, t_method, size_t, int, t_atomtype, ...) {
    note();
    state().console.push_back({false, nullptr,
                               std::string("refusing to load 64bit-float object '") + name->s_name +
                                   "' into 32bit-float Pd"});
    return nullptr;
}
#endif

void dsp_add(t_perfroutine f, int n, ...) {
    note();
    va_list ap;
    va_start(ap, n);
    host::Routine r{f, {}};
    // Each argument is read at the width of t_int, so a plug-in has to cast plain integers to it
    // before passing them.
    for (int i = 0; i < n; i++)
        r.args.push_back(va_arg(ap, t_int));
    va_end(ap);
    state().chain.push_back(r);
}

} // extern "C"

namespace host {

// The first method added under a selector wins; null if there is none.
const Method *Class::method(const std::string &selector) const {
    for (const Method &m : methods)
        if (m.selector == selector)
            return &m;
    return nullptr;
}

// Counts the leftmost inlet too, if it takes signals.
int Object::signal_inlets() const {
    int n = 0;
    for (const Inlet &i : inlets)
        n += i.signal;
    return n;
}

int Object::signal_outlets() const {
    int n = 0;
    for (const Outlet &o : outlets)
        n += o.signal;
    return n;
}

// Compares only the field that the type uses. Floats compare as numbers, so NaN differs from
// itself and the two zeros are equal.
bool Value::operator==(const Value &o) const {
    if (type != o.type)
        return false;
    return type == A_FLOAT ? f == o.f : s == o.s;
}

// Loads a plug-in and runs its setup once for each path; a repeated call returns true and does
// nothing. Each failure leaves a line on the console.
bool load(const std::string &file, const std::string &setup) {
    State &st = state();
    if (st.plugins.count(file))
        return true;
#if defined(_WIN32)
    HMODULE h = LoadLibraryA(native_path(file).c_str());
    if (!h) {
        st.console.push_back({true, nullptr, "cannot load " + file});
        return false;
    }
    auto fn =
        reinterpret_cast<void (*)()>(reinterpret_cast<void *>(GetProcAddress(h, setup.c_str())));
#else
    // Missing symbols make the load fail here rather than at their first use, and the plug-in's
    // own names stay hidden from other plug-ins.
    void *h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        st.console.push_back({true, nullptr, dlerror()});
        return false;
    }
    auto fn = reinterpret_cast<void (*)()>(dlsym(h, setup.c_str()));
#endif
    if (!fn) {
        st.console.push_back({true, nullptr, "no " + setup + " in " + file});
        return false;
    }
    st.plugins[file] = reinterpret_cast<void *>(h);
    fn();
    return true;
}

// Looks a name up in a plug-in that load has accepted; null if the file was not loaded or lacks
// the name.
void *symbol(const std::string &file, const std::string &name) {
    auto it = state().plugins.find(file);
    if (it == state().plugins.end())
        return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(it->second), name.c_str()));
#else
    return dlsym(it->second, name.c_str());
#endif
}

const Class *find_class(const std::string &name) {
    for (const _class &c : state().classes)
        if (c.c.name == name)
            return &c.c;
    return nullptr;
}

t_atom num(t_float f) {
    t_atom a;
    a.a_type = A_FLOAT;
    a.a_w.w_float = f;
    return a;
}

t_atom sym(const std::string &s) {
    t_atom a;
    a.a_type = A_SYMBOL;
    a.a_w.w_symbol = gensym(s.c_str());
    return a;
}

// Makes an object as a patch would. Only creators that take a list of atoms (A_GIMME alone) can be
// called; other classes are reported as Pd reports a failed box.
t_object *create(const std::string &cls, const std::vector<t_atom> &args) {
    const Class *c = find_class(cls);
    if (!c || c->args.size() != 1 || c->args[0] != A_GIMME) {
        state().console.push_back({true, nullptr, cls + " ... couldn't create"});
        return nullptr;
    }
    using gimme = void *(*)(t_symbol *, int, t_atom *);
    // A copy, because the creator gets a pointer through which it could write.
    std::vector<t_atom> argv = args;
    void *made = reinterpret_cast<gimme>(c->maker)(gensym(cls.c_str()),
                                                   static_cast<int>(argv.size()), argv.data());
    if (!made) {
        state().console.push_back({true, nullptr, cls + " ... couldn't create"});
        return nullptr;
    }
    return static_cast<t_object *>(made);
}

// The free method runs first, while the object's record and inlets still exist; the memory goes
// last. An unknown object is ignored. Routines of the object stay in the chain, so a new chain is
// needed before the next tick.
void destroy(t_object *ob) {
    Object *o = record(ob);
    if (!o)
        return;
    if (o->cls->freer)
        reinterpret_cast<void (*)(t_object *)>(o->cls->freer)(ob);
    state().inlets.erase(ob);
    state().outlets.erase(ob);
    state().objects.erase(ob);
    std::free(ob);
}

const Object *object(const t_object *ob) { return record(ob); }

// A method of that very selector comes first and the class's catch-all second. Without either the
// message is reported as an error.
void send(t_object *ob, const std::string &selector, const std::vector<t_atom> &args) {
    const Object *o = record(ob);
    const Class &c = *o->cls;
    std::vector<t_atom> argv = args;
    if (const Method *m = c.method(selector)) {
        // Pd refuses a message for a method no message can satisfy.
        if (m->args.size() == 1 && m->args[0] == A_CANT) {
            state().console.push_back(
                {true, ob, c.name + ": bad arguments for message '" + selector + "' to object"});
            return;
        }
        // A method without arguments is called with the object alone, and whatever came with the
        // message is dropped.
        if (m->args.empty()) {
            reinterpret_cast<void (*)(t_object *)>(m->fn)(ob);
            return;
        }
        state().console.push_back({true, ob, "stand-in host: unsupported argument list"});
        return;
    }
    if (!c.anything) {
        state().console.push_back({true, ob, c.name + ": no method for '" + selector + "'"});
        return;
    }
    using anything = void (*)(t_object *, t_symbol *, int, t_atom *);
    reinterpret_cast<anything>(c.anything)(ob, gensym(selector.c_str()),
                                           static_cast<int>(argv.size()), argv.data());
}

// Starts a new chain. The routines point into the signals, so both go together, and pointers from
// earlier dsp_object calls end here.
void dsp_begin() {
    state().chain.clear();
    state().signals.clear();
}

namespace {

// Pd 0.53's signals for the object; on the given vectors where there are
// any (signal inlets after the leftmost, then outlets).
Signals *dsp_object_53(t_object *ob, int n, t_float sr, bool alias,
                       const std::vector<t_sample *> &at) {
    const Object *o = record(ob);
    const Method *m = o->cls->method("dsp");
    state().signals.emplace_back();
    Signals &s = state().signals.back();
    const int ins = o->signal_inlets(), outs = o->signal_outlets();
    s.n = n;
    // The leftmost inlet is not counted, so input 0 is the second entry of the array.
    s.inputs = ins - 1;
    // Sized once before any address is taken: the array for the "dsp" call points at these
    // entries.
    s.sig.resize(static_cast<std::size_t>(ins + outs));
    std::vector<t_signal *> sp;
    for (std::size_t i = 0; i < s.sig.size(); i++) {
        // Each signal gets a buffer even if it ends up on another vector, which keeps buffer i and
        // signal i in step.
        s.buf.emplace_back(static_cast<std::size_t>(n > 0 ? n : 0), t_sample(0));
        t_signal &sig = s.sig[i];
        sig = t_signal{};
        sig.s_n = n;
        sig.s_sr = sr;
        sig.s_vec = s.buf[i].data();
        // Pd 0.53 keeps the reference count where later Pds have the
        // channel count: a plug-in that read that here would see 3.
        sig.s_refcount = 3;
        // Negative for inlets. With three signal inlets and alias on, signal 3 is output 0 and
        // takes buffer 1, the vector of input 0; an output without an input of its index keeps its
        // own.
        const int out = static_cast<int>(i) - ins;
        if (alias && out >= 0 && 1 + out < ins)
            sig.s_vec = s.buf[static_cast<std::size_t>(1 + out)].data();
        // Given vectors override sharing and start at signal 1, so the leftmost inlet keeps its
        // buffer.
        if (i > 0 && i - 1 < at.size())
            sig.s_vec = at[i - 1];
        sp.push_back(&sig);
        s.vec.push_back(sig.s_vec);
        s.chans.push_back(1);
    }
    if (m)
        reinterpret_cast<void (*)(t_object *, t_signal **)>(m->fn)(ob, sp.data());
    return &s;
}

} // namespace

Signals *dsp_object(t_object *ob, int n, t_float sr, bool alias) {
    if (multichannel())
        return dsp_object_mc(ob, n, sr, {}, alias);
    return dsp_object_53(ob, n, sr, alias, {});
}

// Uses the 0.53 layout whatever version is set. The vectors belong to the caller and must outlive
// the chain.
Signals *dsp_object_at(t_object *ob, int n, t_float sr, const std::vector<t_sample *> &vecs) {
    return dsp_object_53(ob, n, sr, false, vecs);
}

// Sharing by index, written as a list: two outputs give 0, 1, so output 0 is offered input 0 and
// output 1 input 1.
Signals *dsp_object_mc(t_object *ob, int n, t_float sr, const std::vector<int> &chans, bool alias) {
    std::vector<int> share;
    if (alias)
        for (int i = 0; i < record(ob)->signal_outlets(); i++)
            share.push_back(i);
    return dsp_object_shared(ob, n, sr, chans, share);
}

// Builds signals with channel counts and calls "dsp" on them. chans lists the inputs after the
// leftmost, and share names for each output the input whose vector it may take, negative for none.
Signals *dsp_object_shared(t_object *ob, int n, t_float sr, const std::vector<int> &chans,
                           const std::vector<int> &share) {
    State &st = state();
    const Object *o = record(ob);
    const Method *m = o->cls->method("dsp");
    st.signals.emplace_back();
    Signals &s = st.signals.back();
    const int ins = o->signal_inlets(), outs = o->signal_outlets();
    s.n = n;
    s.inputs = ins - 1;
    std::vector<t_signal *> sp;
    // Pd hands an inlet fed only numbers as its number to a class that asks
    // (0x20, CLASS_NOPROMOTESIG of Pd 0.54): a signal of one sample on it.
    const bool numbers = (o->cls->flags & 0x20) != 0;
    // Sized before the loop because number signals point into it.
    s.numbers.assign(static_cast<std::size_t>(ins), t_sample(0));
    // And the leftmost inlet, where the class asks for it (0x40,
    // CLASS_NOPROMOTELEFT) and no signal is connected.
    const bool left_number = (o->cls->flags & 0x40) != 0 && !st.left_connected;
    for (int i = 0; i < ins; i++) {
        // Wraps around for the leftmost inlet, where it is not used.
        const std::size_t k = static_cast<std::size_t>(i - 1);
        // An input beyond the end of chans has one channel: with three inlets and chans of {2},
        // input 0 gets two and input 1 gets one.
        const int c = i > 0 ? (k < chans.size() ? chans[k] : 1) : (left_number ? number : 1);
        if (c == number) {
            if (numbers || i == 0) {
                s.sig54.push_back({1, &s.numbers[static_cast<std::size_t>(i)], sr, 1, 1, 1, 0, 1,
                                   nullptr, nullptr, nullptr, 0});
                continue;
            }
            // Else a vector, as Pd fills one with the number every block.
        }
        const int width = c == number ? 1 : c;
        // Three channels of 64 samples need 192, which is allocated and noted as 256.
        const std::size_t size = static_cast<std::size_t>(n) * static_cast<std::size_t>(width);
        s.buf.emplace_back(host_alloc_class(size), t_sample(0));
        s.sig54.push_back({n, s.buf.back().data(), sr, width, 1, 1, 0, 0, nullptr, nullptr, nullptr,
                           static_cast<int>(host_alloc_class(size))});
    }
    // A multichannel class gets Pd's null signal for each output: the
    // chain's length and rate, no vector, -1 channels.
    const bool multi = (o->cls->flags & 0x10) != 0;
    for (int i = 0; i < outs; i++) {
        const std::size_t size = static_cast<std::size_t>(n);
        if (multi) {
            s.sig54.push_back({n, nullptr, sr, -1, 1, 0, 0, 0, nullptr, nullptr, nullptr, 0});
        } else {
            // A class of one channel gets its vectors from the host: the
            // shared input's where that has one channel too.
            const int k = static_cast<std::size_t>(i) < share.size()
                              ? share[static_cast<std::size_t>(i)]
                              : -1;
            t_sample *vec = nullptr;
            if (k >= 0 && 1 + k < ins && s.sig54[static_cast<std::size_t>(1 + k)].s_nchans == 1) {
                vec = s.sig54[static_cast<std::size_t>(1 + k)].s_vec;
            } else {
                s.buf.emplace_back(host_alloc_class(size), t_sample(0));
                vec = s.buf.back().data();
            }
            s.sig54.push_back({n, vec, sr, 1, 1, 0, 0, 0, nullptr, nullptr, nullptr,
                               static_cast<int>(host_alloc_class(size))});
        }
    }
    for (Signal54 &g : s.sig54)
        sp.push_back(reinterpret_cast<t_signal *>(&g));
    // Only offers: signal_setmultiout decides whether an output takes one.
    st.reuse.assign(static_cast<std::size_t>(outs), nullptr);
    for (int i = 0; i < outs && static_cast<std::size_t>(i) < share.size(); i++) {
        const int k = share[static_cast<std::size_t>(i)];
        if (k >= 0 && 1 + k < ins)
            st.reuse[static_cast<std::size_t>(i)] = &s.sig54[static_cast<std::size_t>(1 + k)];
    }
    // The inputs as they are handed: an output may take an input's signal
    // over in the call.
    for (int i = 0; i < ins; i++) {
        const auto *h = reinterpret_cast<const Signal54 *>(sp[static_cast<std::size_t>(i)]);
        s.vec.push_back(h->s_isscalar ? nullptr : h->s_vec);
        s.chans.push_back(h->s_isscalar ? number : h->s_nchans);
    }
    // Set for the length of the call only, so that signal_setmultiout can refuse calls from
    // anywhere else.
    st.making = &s;
    st.making_sp = sp.data();
    if (m)
        reinterpret_cast<void (*)(t_object *, t_signal **)>(m->fn)(ob, sp.data());
    st.making = nullptr;
    st.making_sp = nullptr;
    // Outputs are read after the call, because signal_setmultiout replaces their entries. One that
    // a multichannel class left alone still shows no vector and -1 channels.
    for (std::size_t i = static_cast<std::size_t>(ins); i < sp.size(); i++) {
        const auto *h = reinterpret_cast<const Signal54 *>(sp[i]);
        s.vec.push_back(h->s_vec);
        s.chans.push_back(h->s_nchans);
    }
    return &s;
}

// Applies to signals built from now on; a chain already built keeps its layout.
void set_version(int major, int minor, int bugfix) {
    state().version[0] = major;
    state().version[1] = minor;
    state().version[2] = bugfix;
}

// True from 0.54 on, and for any major version above 0: 0.53.1 is not, 1.0.0 is.
bool multichannel() { return state().version[0] > 0 || state().version[1] >= 54; }

// Takes effect at the next "dsp" call, and only for classes that ask for the leftmost inlet's
// number.
void connect_left(bool connected) { state().left_connected = connected; }

int run_clocks() {
    int fired = 0;
    // A copy: a clock's call may set or free clocks.
    const std::vector<_clock *> clocks = state().clocks;
    for (_clock *c : clocks)
        if (c->set) {
            // Cleared before the call, so a clock that sets itself again stays due for the next
            // run.
            c->set = false;
            reinterpret_cast<void (*)(void *)>(c->fn)(c->owner);
            fired++;
        }
    return fired;
}

void tick() {
    State &st = state();
    // Laid out as Pd does: routine, then its arguments, entry after entry.
    std::vector<t_int> flat;
    // The list is finished before the first routine runs, since the routines get pointers into it.
    for (const Routine &r : st.chain) {
        flat.push_back(reinterpret_cast<t_int>(r.fn));
        flat.insert(flat.end(), r.args.begin(), r.args.end());
    }
    std::size_t at = 0;
    st.in_block = true;
    for (const Routine &r : st.chain) {
        // A routine gets the address of its own entry and must return the one after its arguments:
        // with three arguments, four places on. A wrong answer is reported, and the walk goes on
        // from the host's own count.
        t_int *next = r.fn(&flat[at]);
        at += 1 + r.args.size();
        if (next != flat.data() + at)
            st.console.push_back({true, nullptr, "block routine returned a wrong chain position"});
    }
    st.in_block = false;
}

const std::vector<Routine> &chain() { return state().chain; }
std::vector<Line> &console() { return state().console; }
std::vector<Message> &messages() { return state().messages; }
int calls_in_blocks() { return state().calls_in_blocks; }

// Forgets what tests read back, while classes, objects and the chain stay.
void clear() {
    state().console.clear();
    state().messages.clear();
    state().calls_in_blocks = 0;
}

} // namespace host
