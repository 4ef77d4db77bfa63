/*
 * Compiles shaders, links and validates programs, and turns GL error codes into names. These calls
 * need a current GL context, errorName() apart. Success is the return value; the driver's log goes
 * to an optional string, which is filled on success too, since it may carry warnings.
 */
#include "gl/Shaders.h"

#include <vector>

namespace gl {

namespace {
std::string infoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The length counts the closing null, so 1 means an empty log.
    if (length <= 1) return {};
    std::vector<char> text(std::size_t(length) + 1, 0);
    if (program)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    return text.data();
}
}  // namespace

GLuint compileShader(GLenum type, const std::string& source, std::string* log) {
    GLuint shader = glCreateShader(type);
    if (!shader) return 0;
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // The log has to be read before a failed shader is deleted below.
    if (log) *log = infoLog(shader, false);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The shaders must be attached, and attribute locations bound, before this call; later bindings
// take effect only at the next link.
bool linkProgram(GLuint program, std::string* log) {
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (log) *log = infoLog(program, true);
    return ok != 0;
}

bool validateProgram(GLuint program, std::string* log) {
    glValidateProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_VALIDATE_STATUS, &ok);
    if (log) *log = infoLog(program, true);
    return ok != 0;
}

const char* errorName(GLenum error) {
    switch (error) {
        case GL_NO_ERROR: return "GL_NO_ERROR";
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
        default: return "GL_UNKNOWN_ERROR";
    }
}

}  // namespace gl
