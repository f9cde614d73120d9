// The control surface a processor declares its controls to, from its
// buildUserInterface. Labels are zero-terminated byte strings or null.
#pragma once

#include "util/build.h"

// Lets a processor describe its controls without knowing who records them. Boxes nest through the
// open calls and closeBox, and a control belongs to the innermost box open when it is added. An
// implementer must supply every method except declare.
VANTO_BEGIN

class UI {
  public:
    virtual ~UI();
    virtual void openTabBox(const char *label) = 0;
    virtual void openHorizontalBox(const char *label) = 0;
    virtual void openVerticalBox(const char *label) = 0;
    virtual void closeBox() = 0;
    virtual void addButton(const char *label, float *value_ptr) = 0;
    virtual void addCheckButton(const char *label, float *value_ptr) = 0;
    virtual void addVerticalSlider(const char *label, float *value_ptr, float init, float min,
                                   float max, float step) = 0;
    virtual void addHorizontalSlider(const char *label, float *value_ptr, float init, float min,
                                     float max, float step) = 0;
    virtual void addNumEntry(const char *label, float *value_ptr, float init, float min, float max,
                             float step) = 0;
    // Bargraphs take a range but neither init nor step.
    virtual void addHorizontalBargraph(const char *label, float *value_ptr, float min,
                                       float max) = 0;
    virtual void addVerticalBargraph(const char *label, float *value_ptr, float min, float max) = 0;
    // Has an empty default body rather than being pure, so an implementer with no use for this
    // data, such as PdUI, need not override it.
    virtual void declare(float *value_ptr, const char *key, const char *value);
};

VANTO_END
