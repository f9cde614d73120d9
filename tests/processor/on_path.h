// The paths of a vector twin (platform/paths.h) in the tests: which ones
// this build has and this processor runs, and a twin held on one of them.
#pragma once

#include <vector>

#include "platform/paths.h"

// The paths a test runs on here.
inline std::vector<paths::Path> paths_here() {
    std::vector<paths::Path> out;
    for (paths::Path p : paths::all)
        if (paths::runs(p))
            out.push_back(p);
    return out;
}

// A twin's take (paths::Twin::take, or what a plug-in exports for it).
using TakePath = paths::Path (*)(paths::Path);

// While alive, the twin runs on the given path (where it runs, else
// plain), then on the one before.
class OnPath {
  public:
    OnPath(TakePath take, paths::Path p)
        : take_(take), before_(take ? take(p) : paths::Path::plain) {}
    ~OnPath() {
        if (take_)
            take_(before_);
    }
    OnPath(const OnPath &) = delete;
    OnPath &operator=(const OnPath &) = delete;

  private:
    TakePath take_;
    paths::Path before_;
};
