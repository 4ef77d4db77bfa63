#pragma once
// The view that a MovieGLView is placed in. The UI layer adapts its own
// views to this: the live screen's view becomes the movie view's superview.

#include <memory>

#include "video/VideoGeometry.h"

class MovieGLView;

class MovieGLViewHost {
public:
    virtual ~MovieGLViewHost() = default;
    // The host's frame size in points; read from the drawing thread.
    virtual VideoSize hostSize() const = 0;
    // Pixels per point of the display the host is on: the movie view draws
    // at its frame times this.
    virtual double hostScale() const { return 1.0; }
    // Adds the movie view as the back-most subview (main thread).
    virtual void addMovieView(const std::shared_ptr<MovieGLView>& view) { (void)view; }
    // Removes it again (main thread).
    virtual void removeMovieView(const std::shared_ptr<MovieGLView>& view) { (void)view; }
};
