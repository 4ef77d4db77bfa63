/*
 * References the style generator weakly and the project strongly, so a builder keeps its project
 * alive but not its generator.
 */
#pragma once
// Makes titles of 3 s from a style and a text.

#include <cstdint>
#include <memory>
#include <string>

class VEFilmProject;
class VETextSegment;
class VETextStyleGenerator;

class VETextBuilder {
public:
    explicit VETextBuilder(const std::shared_ptr<VETextStyleGenerator>& generator) : generator_(generator) {}

    // None without a project UUID.
    std::shared_ptr<VETextSegment> textSegmentWithStyle(std::int32_t style, const std::string& text,
                                                        const std::string& uuidOfProject) const;

    // Null once the generator's last owner has let go of it.
    std::shared_ptr<VETextStyleGenerator> generator() const { return generator_.lock(); }
    const std::shared_ptr<VEFilmProject>& project() const { return project_; }
    void setProject(std::shared_ptr<VEFilmProject> project) { project_ = std::move(project); }

private:
    std::weak_ptr<VETextStyleGenerator> generator_;
    // textSegmentWithStyle takes the project's UUID as an argument and does not read this.
    std::shared_ptr<VEFilmProject> project_;
};
