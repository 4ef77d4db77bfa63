#pragma once
// GL tests' drawing surface: a context of the test's own made current and
// an offscreen target bound with the viewport over it, read back by pixel.

#include <array>
#include <string>

#include "gl/Context.h"
#include "gl/Textures.h"

namespace gl::testing {

// Binds the target with the viewport over all of it and clears colour (to
// `clear`, RGBA 0…1), depth (to 1) and stencil (to 0).
void beginDrawing(const OffscreenTarget& target, std::array<float, 4> clear = {0, 0, 0, 1});

class OffscreenDrawing {
public:
    OffscreenDrawing() = default;
    ~OffscreenDrawing();
    OffscreenDrawing(const OffscreenDrawing&) = delete;
    OffscreenDrawing& operator=(const OffscreenDrawing&) = delete;

    // A new context made current and a width × height target of those
    // buffers, bound and cleared; false with the reason in error().
    bool setUp(int width, int height, OffscreenTarget::Buffers buffers = OffscreenTarget::Buffers::Color,
               std::array<float, 4> clear = {0, 0, 0, 1});
    // Destroys the target with its context current and releases the context
    // from the thread (also done at destruction).
    void tearDown();

    const ContextPtr& context() const { return context_; }
    OffscreenTarget& target() { return target_; }
    const std::string& error() const { return error_; }
    // The target's pixel (RGBA bytes), x from the left and y from the top.
    std::array<int, 4> pixel(int x, int y) const;

private:
    ContextPtr context_;
    OffscreenTarget target_;
    std::string error_;
};

}  // namespace gl::testing
