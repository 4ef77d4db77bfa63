/*
 * Pure interface with no state: callers resolve uniforms for a shader program, hand over frames
 * and effect settings, then call prepareRender before drawing, where false means there is nothing
 * to draw.
 */
#pragma once
// What the movie view asks of its picture renderer.

#include "gl/GL.h"
#include "video/VideoGeometry.h"
#include "video/YUVFrameBuffer.h"

class VeloraGLRenderer {
public:
    virtual ~VeloraGLRenderer() = default;
    virtual bool isValid() const = 0;
    virtual void resolveUniformsYUV(GLuint program) = 0;
    virtual void setFrameSize(VideoSize size) = 0;
    virtual void setFrame(const YUVFrameBuffer* frame) = 0;
    virtual void setLuminanceScale(float scale) = 0;
    virtual void setEnableGrayScale(bool enable) = 0;
    virtual void setEnableOverexposedMark(float threshold) = 0;
    virtual bool prepareRender() = 0;
};
