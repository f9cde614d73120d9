/*
 * Collects the controls a processor declares into a growing array of records, each named by a
 * slash-separated path. Opening a box appends a level to the shared path and closing one cuts the
 * last level off, so the calls must be paired for later controls to get the right name. The typed
 * add methods all end in add_elem, which joins path and label, copies the result to the heap and
 * appends the record. The destructor frees the names, then the array.
 */
#include "ui/PdUI.h"

#include <cctype>
#include <new>

#include "util/build.h"
#include "util/mem.h"

VANTO_BEGIN

namespace {

// One path level from a label: letters and digits kept, each inner run of
// anything else turned into one "-", leading and trailing runs dropped.
std::string mangle(const char *text) {
    std::string out;
    if (!text)
        return out;
    bool gap = false;
    for (const char *p = text; *p; p++) {
        // The cast matters: isalnum is undefined for negative values, which bytes above 127 become
        // where char is signed.
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            // The dash is written only once a kept character follows, so "Cutoff (Hz)" gives
            // "Cutoff-Hz" with none at the end.
            if (gap && !out.empty())
                out += '-';
            gap = false;
            out += *p;
        } else {
            gap = true;
        }
    }
    return out;
}

std::string normpath(std::string path) {
    path.insert(0, 1, '/');
    std::string::size_type pos;
    // Erasing one slash per pass also shrinks longer runs: "/a///b" becomes "/a//b", then "/a/b".
    while ((pos = path.find("//")) != std::string::npos)
        path.erase(pos, 1);
    return path;
}

std::string pathcat(std::string prefix, std::string name) {
    if (prefix.empty())
        return normpath(name);
    if (name.empty())
        return normpath(prefix);
    return normpath(prefix + "/" + name);
}

} // namespace

PdUI::PdUI() {}

// (A refused copy of the name throws; mem::make turns that into a failed
// creation.)
PdUI::PdUI(const char *name) : path(name ? name : "") {}

PdUI::~PdUI() {
    for (int i = 0; i < count; i++)
        if (elements[i].label)
            mem::release(elements[i].label);
    if (elements)
        mem::release(elements);
}

void PdUI::open(const char *label) {
    const std::string level = mangle(label);
    // One growth at most, before the path changes: refused, it throws and
    // leaves the path as it was.
    path.reserve((path.empty() ? 0 : path.size() + 1) + level.size());
    if (!path.empty())
        path += '/';
    path += level;
}

void PdUI::openTabBox(const char *label) { open(label); }
void PdUI::openHorizontalBox(const char *label) { open(label); }
void PdUI::openVerticalBox(const char *label) { open(label); }

void PdUI::closeBox() {
    // A label that mangles to nothing still added its slash to a non-empty path, so cutting at the
    // last slash undoes that level too.
    const std::string::size_type pos = path.rfind('/');
    if (pos == std::string::npos)
        path.clear();
    else
        path.erase(pos);
}

void PdUI::add_elem(ui_elem_type_t type, const char *label, float *value_ptr, float init, float min,
                    float max, float step) {
    void *grown = mem::resize(elements, (static_cast<std::size_t>(count) + 1) * sizeof *elements);
    // When refused, the old array and count still stand and this control is not recorded.
    if (!grown)
        return;
    // Stored at once, since the old block may already be gone; pointers to earlier records may not
    // survive an add.
    elements = static_cast<ui_elem_entry_t *>(grown);
    char *full = nullptr;
    try {
        full = mem::dup(pathcat(std::string(path.data(), path.size()), mangle(label)).c_str());
    } catch (const std::bad_alloc &) {
        // Same as a failed copy: the record stays, without a name.
    }
    ui_elem_entry_t &e = elements[count];
    e.type = type;
    e.label = full;
    e.value_ptr = value_ptr;
    e.init = init;
    e.min = min;
    e.max = max;
    e.step = step;
    // Counted only once filled, so the destructor never reads an unset label.
    count++;
}

void PdUI::addButton(const char *label, float *value_ptr) {
    add_elem(ELEM_BUTTON, label, value_ptr, 0, 0, 1, 1);
}
void PdUI::addCheckButton(const char *label, float *value_ptr) {
    add_elem(ELEM_CHECKBOX, label, value_ptr, 0, 0, 1, 1);
}
void PdUI::addVerticalSlider(const char *label, float *value_ptr, float init, float min, float max,
                             float step) {
    add_elem(ELEM_VSLIDER, label, value_ptr, init, min, max, step);
}
void PdUI::addHorizontalSlider(const char *label, float *value_ptr, float init, float min,
                               float max, float step) {
    add_elem(ELEM_HSLIDER, label, value_ptr, init, min, max, step);
}
void PdUI::addNumEntry(const char *label, float *value_ptr, float init, float min, float max,
                       float step) {
    add_elem(ELEM_NENTRY, label, value_ptr, init, min, max, step);
}
void PdUI::addHorizontalBargraph(const char *label, float *value_ptr, float min, float max) {
    // A bargraph is given no start value or step, so both are stored as 0.
    add_elem(ELEM_HBARGRAPH, label, value_ptr, 0, min, max, 0);
}
void PdUI::addVerticalBargraph(const char *label, float *value_ptr, float min, float max) {
    add_elem(ELEM_VBARGRAPH, label, value_ptr, 0, min, max, 0);
}

void PdUI::run() {}

VANTO_END
