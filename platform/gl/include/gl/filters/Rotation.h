#pragma once
// How a target turns the frame it is given: the chain's rotation modes and
// their texture coordinates for the quad (-1,-1) (1,-1) (-1,1) (1,1).

#include <array>

namespace gl {

enum class Rotation {
    None,
    Left,
    Right,
    FlipVertical,
    FlipHorizontal,
    RightFlipVertical,
    RightFlipHorizontal,
    Rotate180,
};

// Four (s, t) pairs in the quad's triangle-strip order.
const std::array<float, 8>& textureCoordinates(Rotation rotation);
// A quarter turn: the output's width is the input's height.
bool swapsWidthAndHeight(Rotation rotation);
// The quad covering the whole target, in triangle-strip order.
const std::array<float, 8>& fullQuadVertices();

}  // namespace gl
