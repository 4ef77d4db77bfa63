#pragma once
// The filter chain's contexts: a GLES context current for life on a thread
// of its own, which is the context's serial queue. The shared one does the
// chain's work; others (a writer's) share its textures through its share
// group. Programs are cached by their sources per context.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gl/Context.h"

namespace gl {

class FramebufferCache;

// A program of a vertex and a fragment stage. Needs its context current.
class FilterProgram {
public:
    FilterProgram(const std::string& vertexSource, const std::string& fragmentSource);
    ~FilterProgram();
    FilterProgram(const FilterProgram&) = delete;
    FilterProgram& operator=(const FilterProgram&) = delete;

    bool isLinked() const { return linked_; }
    // Binds the next attribute location to the name; before link().
    void addAttribute(const std::string& name);
    bool link();
    // When not linked yet: binds the attributes in order and links; a failure
    // writes the logs and "Filter shader link failed" (with ": " and `what`
    // when given) to the console. Answers isLinked().
    bool linkWithAttributes(const std::vector<std::string>& names, const std::string& what = {});
    int attributeIndex(const std::string& name) const;
    int uniformIndex(const std::string& name) const;
    void use() const;
    unsigned name() const { return program_; }
    const std::string& programLog() const { return programLog_; }
    const std::string& vertexShaderLog() const { return vertexLog_; }
    const std::string& fragmentShaderLog() const { return fragmentLog_; }

private:
    unsigned program_ = 0, vertexShader_ = 0, fragmentShader_ = 0;
    bool linked_ = false;
    std::map<std::string, int> attributes_;
    std::string programLog_, vertexLog_, fragmentLog_;
};
using FilterProgramPtr = std::shared_ptr<FilterProgram>;

class ProcessingContext {
public:
    // The chain's processing context, made once on first use (thread-safe);
    // null when the machine has no GLES 2.
    static ProcessingContext* shared();
    // A context of its own on the share group of `shareWith` (none: a new
    // group). Null when none can be made.
    static std::unique_ptr<ProcessingContext> create(const std::string& name, const ProcessingContext* shareWith);
    ~ProcessingContext();
    ProcessingContext(const ProcessingContext&) = delete;
    ProcessingContext& operator=(const ProcessingContext&) = delete;

    // Runs the work on the context's queue and waits; at once when already there.
    void sync(const std::function<void()>& work);
    void post(std::function<void()> work);
    bool isCurrentQueue() const;

    const ContextPtr& context() const { return context_; }
    // On the queue only.
    FramebufferCache& framebufferCache() { return *framebufferCache_; }
    // The program of these sources, made once (not yet linked when new). On the queue only.
    FilterProgramPtr program(const std::string& vertexSource, const std::string& fragmentSource);

private:
    ProcessingContext() = default;
    struct Queue;
    ContextPtr context_;
    std::shared_ptr<FramebufferCache> framebufferCache_;
    std::map<std::string, FilterProgramPtr> programs_;
    std::unique_ptr<Queue> queue_;
};

// The chain's plain vertex stage: position and inputTextureCoordinate
// through, textureCoordinate out.
extern const char* const kPassthroughVertexShader;
// Samples inputImageTexture at textureCoordinate.
extern const char* const kPassthroughFragmentShader;

}  // namespace gl
