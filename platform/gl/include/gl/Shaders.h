#pragma once
// Shader and program helpers with their info logs. Need a current context.

#include <string>

#include "gl/GL.h"

namespace gl {

// 0 on failure, with the compiler's log.
GLuint compileShader(GLenum type, const std::string& source, std::string* log = nullptr);
bool linkProgram(GLuint program, std::string* log = nullptr);
bool validateProgram(GLuint program, std::string* log = nullptr);
// Name of a GL error code ("GL_INVALID_ENUM"...).
const char* errorName(GLenum error);

}  // namespace gl
