#pragma once
// The vertex attribute setup of one drawn thing, bound in one call: a vertex
// array object where the implementation has OES_vertex_array_object, and
// otherwise the recorded attribute pointers replayed on every bind. Needs
// the context current that made it; one context a vertex array.

#include <cstdint>
#include <functional>
#include <vector>

#include "gl/GL.h"

namespace gl {

class VertexArray {
public:
    enum class Mode { Automatic, PerDrawBinding };
    // Looks the extension up in the current context; PerDrawBinding skips it.
    explicit VertexArray(Mode mode = Mode::Automatic);
    ~VertexArray();
    VertexArray(const VertexArray&) = delete;
    VertexArray& operator=(const VertexArray&) = delete;

    // Attribute `index` reads `buffer` (an ARRAY_BUFFER) from byte `offset`.
    void setAttribute(GLuint index, GLuint buffer, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                      std::uintptr_t offset);
    // The ELEMENT_ARRAY_BUFFER drawn with glDrawElements (0: none).
    void setElementBuffer(GLuint buffer);
    void bind() const;
    // Leaves no attribute enabled by this array and no vertex array bound.
    void unbind() const;
    // Deletes the vertex array object; needs its context current. Names left
    // at destruction go with the context.
    void destroy();
    bool usesVertexArrayObject() const { return vao_ != 0; }

private:
    struct Attribute {
        GLuint index;
        GLuint buffer;
        GLint size;
        GLenum type;
        GLboolean normalized;
        GLsizei stride;
        std::uintptr_t offset;
    };
    static void apply(const Attribute& attribute);
    void editObject(const std::function<void()>& edit);

    using GenVertexArrays = void (*)(GLsizei, GLuint*);
    using BindVertexArray = void (*)(GLuint);
    using DeleteVertexArrays = void (*)(GLsizei, const GLuint*);
    GenVertexArrays gen_ = nullptr;
    BindVertexArray bind_ = nullptr;
    DeleteVertexArrays delete_ = nullptr;
    GLuint vao_ = 0;
    std::vector<Attribute> attributes_;
    GLuint elements_ = 0;
};

}  // namespace gl
