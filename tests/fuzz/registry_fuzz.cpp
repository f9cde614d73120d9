// The control registry under random instance names, labels, box nesting
// (closes without opens included) and allocation failures. Every record
// with a name must start with exactly one "/" and hold no "//"; one add
// makes at most one record, and none only when an allocation failed; the
// registry leaves no block behind. A box whose path cannot grow throws
// std::bad_alloc and leaves the path as it was.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "tests/fuzz/input.h"
#include "tests/support/fault_mem.h"
#include "ui/PdUI.h"
#include "util/mem.h"

namespace {

[[noreturn]] void fail(const char *what, const char *label = nullptr) {
    std::fprintf(stderr, "registry fuzz: %s%s%s\n", what, label ? ": " : "", label ? label : "");
    std::abort();
}

const char *const words[] = {
    "",    "/",   "//",  "a/b", "/x//y/", "gain",        "Freq (Hz)",
    "***", "a//", "//a", " ",   "%s",     "caf\xc3\xa9", "an-instance-name-longer-than-sso"};
const char alphabet[] = "a/Z9 -%_/\xc3";

// Null, a fixed word, a string of the alphabet or of any bytes, each in a
// block of its own size.
std::unique_ptr<char[]> label(Input &in) {
    std::string s;
    switch (in.pick(5)) {
    case 0:
        return nullptr;
    case 1:
        s = in.from(words);
        break;
    case 2:
    case 3:
        s = in.text(20, alphabet);
        break;
    default:
        s = in.text(20, nullptr);
        break;
    }
    std::unique_ptr<char[]> p(new char[s.size() + 1]);
    std::memcpy(p.get(), s.c_str(), s.size() + 1);
    return p;
}

void check(const PdUI &ui) {
    for (int i = 0; i < ui.count; i++) {
        const char *l = ui.elements[i].label;
        if (!l)
            continue;
        if (l[0] != '/' || l[1] == '/')
            fail("a record does not start with exactly one /", l);
        if (std::strstr(l, "//"))
            fail("a record holds //", l);
    }
}

void run(Input &in) {
    const std::unique_ptr<char[]> name = label(in);
    fault_reset();
    // Fails the allocation with this index from now on, once.
    const unsigned k = in.byte();
    const int target = k < 96 ? static_cast<int>(k % 48) : -1;
    fault_arm(target);
    PdUI *ui = mem::make<PdUI>(name.get());
    if (!ui)
        return;
    float values[4] = {};
    for (int ops = 0; in.more() && ops < 64; ops++) {
        const unsigned op = in.pick(12);
        if (op < 3) {
            const std::unique_ptr<char[]> l = label(in);
            // (A plain copy: one from the allocation functions would count.)
            const std::string path(ui->path.data(), ui->path.size());
            const int events = fault_events();
            try {
                if (op == 0)
                    ui->openTabBox(l.get());
                else if (op == 1)
                    ui->openHorizontalBox(l.get());
                else
                    ui->openVerticalBox(l.get());
            } catch (const std::bad_alloc &) {
                // Only a refused growth of the path, which stays as it was.
                if (!(target >= events && target < fault_events()))
                    fail("a box failed without a failed allocation");
                if (std::string(ui->path.data(), ui->path.size()) != path)
                    fail("a failed box changed the path");
            }
            continue;
        }
        if (op < 5) {
            ui->closeBox();
            continue;
        }
        if (op == 5) {
            ui->declare(&values[0], "key", "value");
            continue;
        }
        const std::unique_ptr<char[]> l = label(in);
        float *v = in.pick(5) ? &values[in.pick(4)] : nullptr;
        const int before = ui->count, events = fault_events();
        switch (op) {
        case 6:
            ui->addButton(l.get(), v);
            break;
        case 7:
            ui->addCheckButton(l.get(), v);
            break;
        case 8:
            ui->addVerticalSlider(l.get(), v, 0.5f, 0, 1, 0.1f);
            break;
        case 9:
            ui->addHorizontalSlider(l.get(), v, 0, -1, 1, 0.5f);
            break;
        case 10:
            ui->addNumEntry(l.get(), v, 1, 0, 9, 1);
            break;
        default:
            if (in.byte() & 1)
                ui->addVerticalBargraph(l.get(), v, -1, 1);
            else
                ui->addHorizontalBargraph(l.get(), v, -1, 1);
            break;
        }
        if (ui->count != before && ui->count != before + 1)
            fail("one add changed the count by more than one");
        const bool failed_now = target >= events && target < fault_events();
        if (ui->count == before && !failed_now)
            fail("a control was dropped without a failed allocation");
        if (ui->count == before + 1) {
            const ui_elem_entry_t &e = ui->elements[before];
            if (e.value_ptr != v)
                fail("a record holds another variable");
            if (!e.label && !failed_now)
                fail("a record lost its name without a failed allocation");
        }
        check(*ui);
    }
    check(*ui);
    delete ui;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Input in(data, size);
    const int blocks = fault_live();
    run(in);
    fault_reset();
    if (fault_live() != blocks)
        fail("blocks left behind by the registry");
    return 0;
}
