#pragma once
// The kernel's single observer of the open project's duration. Held weakly.

#include <memory>

class VEFilmProject;

class IVEMovieChanging {
public:
    virtual ~IVEMovieChanging() = default;
    // After every recomputation of the duration, with the new one set.
    virtual void movieChange(const std::shared_ptr<VEFilmProject>& project) = 0;
};
