// An app's own types named as the object's layer names its own.
#pragma once

struct UI {
    virtual ~UI();
    int count() const;
};

class dsp {
  public:
    virtual ~dsp();
};
