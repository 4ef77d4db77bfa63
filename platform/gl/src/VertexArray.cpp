/*
 * Records the vertex attributes and element buffer of a mesh and puts them into GL state for a
 * draw. Both modes keep the record. With a vertex array object each change is also written into
 * the object at once, so bind() is a single call; without one, bind() replays the record. The
 * destructor releases nothing in GL: destroy() does, and needs the context current.
 */
#include "gl/VertexArray.h"

#include <algorithm>

#include "gl/Capabilities.h"
#include "gl/Context.h"

namespace gl {

namespace {
constexpr GLenum kVertexArrayBinding = 0x85B5;  // GL_VERTEX_ARRAY_BINDING_OES
}  // namespace

VertexArray::VertexArray(Mode mode) {
    if (mode == Mode::PerDrawBinding || !hasExtension("GL_OES_vertex_array_object")) return;
    gen_ = reinterpret_cast<GenVertexArrays>(Context::procAddress("glGenVertexArraysOES"));
    bind_ = reinterpret_cast<BindVertexArray>(Context::procAddress("glBindVertexArrayOES"));
    delete_ = reinterpret_cast<DeleteVertexArrays>(Context::procAddress("glDeleteVertexArraysOES"));
    // Without all three entry points no object is made, and a zero vao_ selects the per-draw path
    // in the other methods.
    if (gen_ && bind_ && delete_) gen_(1, &vao_);
}

VertexArray::~VertexArray() = default;

void VertexArray::destroy() {
    if (vao_) delete_(1, &vao_);
    vao_ = 0;
    attributes_.clear();
    elements_ = 0;
}

void VertexArray::apply(const Attribute& a) {
    glBindBuffer(GL_ARRAY_BUFFER, a.buffer);
    glVertexAttribPointer(a.index, a.size, a.type, a.normalized, a.stride, reinterpret_cast<const void*>(a.offset));
    glEnableVertexAttribArray(a.index);
}

void VertexArray::editObject(const std::function<void()>& edit) {
    // Whatever vertex array the caller had bound stays bound.
    GLint previous = 0;
    glGetIntegerv(kVertexArrayBinding, &previous);
    bind_(vao_);
    edit();
    bind_(GLuint(previous));
}

void VertexArray::setAttribute(GLuint index, GLuint buffer, GLint size, GLenum type, GLboolean normalized,
                               GLsizei stride, std::uintptr_t offset) {
    const Attribute attribute{index, buffer, size, type, normalized, stride, offset};
    // An index set again replaces its entry, so the list holds one entry per index and bind()
    // never replays an outdated pointer.
    auto same = std::find_if(attributes_.begin(), attributes_.end(), [&](const Attribute& a) { return a.index == index; });
    if (same != attributes_.end()) {
        *same = attribute;
    } else {
        attributes_.push_back(attribute);
    }
    if (vao_) editObject([&] { apply(attribute); });
}

void VertexArray::setElementBuffer(GLuint buffer) {
    elements_ = buffer;
    if (vao_) editObject([&] { glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer); });
}

void VertexArray::bind() const {
    if (vao_) {
        bind_(vao_);
        return;
    }
    // With no object these are context-wide settings, so unbind() has to switch the same arrays
    // off again.
    for (const Attribute& a : attributes_) apply(a);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements_);
}

void VertexArray::unbind() const {
    if (vao_) {
        bind_(0);
        return;
    }
    for (const Attribute& a : attributes_) glDisableVertexAttribArray(a.index);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace gl
