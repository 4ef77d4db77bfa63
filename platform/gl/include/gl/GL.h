#pragma once
// The OpenGL ES 2 API for the system's renderers. Contexts come from
// gl::Context; nothing outside this layer talks to EGL.

#include <GLES2/gl2.h>
