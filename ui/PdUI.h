// The control registry: one record per declared control, named by a path
// built from the instance name, the enclosing boxes and the control's label.
#pragma once

#include <string>

#include "ui/UI.h"
#include "util/build.h"
#include "util/mem.h"

VANTO_BEGIN

// The values double as indices into the layer's kind symbols.
enum ui_elem_type_t {
    ELEM_BUTTON,
    ELEM_CHECKBOX,
    ELEM_VSLIDER,
    ELEM_HSLIDER,
    ELEM_NENTRY,
    ELEM_VBARGRAPH,
    ELEM_HBARGRAPH
};

struct ui_elem_entry_t {
    ui_elem_type_t type;
    char *label;      // full path, owned; null when the copy failed
    float *value_ptr; // borrowed from the processor
    float init, min, max, step;
};

class PdUI : public UI {
  public:
    int count = 0;
    ui_elem_entry_t *elements = nullptr;
    mem::string path; // its growth is an allocation that may be refused

    PdUI();
    // The name is kept as given, neither mangled nor normalised.
    explicit PdUI(const char *name);
    ~PdUI() override;
    PdUI(const PdUI &) = delete;
    PdUI &operator=(const PdUI &) = delete;

    // Each box adds a level to the path; std::bad_alloc when the path
    // cannot grow, the path then left as it was.
    void openTabBox(const char *label) override;
    void openHorizontalBox(const char *label) override;
    void openVerticalBox(const char *label) override;
    void closeBox() override;
    void addButton(const char *label, float *value_ptr) override;
    void addCheckButton(const char *label, float *value_ptr) override;
    void addVerticalSlider(const char *label, float *value_ptr, float init, float min, float max,
                           float step) override;
    void addHorizontalSlider(const char *label, float *value_ptr, float init, float min, float max,
                             float step) override;
    void addNumEntry(const char *label, float *value_ptr, float init, float min, float max,
                     float step) override;
    void addHorizontalBargraph(const char *label, float *value_ptr, float min, float max) override;
    void addVerticalBargraph(const char *label, float *value_ptr, float min, float max) override;
    virtual void run();

  private:
    void open(const char *label);
    void add_elem(ui_elem_type_t type, const char *label, float *value_ptr, float init, float min,
                  float max, float step);
};

VANTO_END
