#pragma once
// A film template: a piece of the bundle's music cut into segments, each the
// slot of one clip, so that the film's cuts fall on the music's boundaries.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVETemplateSegment.h"

class ZYRVETemplateModel {
public:
    using Segments = std::vector<std::shared_ptr<ZYRVETemplateSegment>>;

    const std::string& templateName() const { return templateName_; }
    void setTemplateName(std::string name) { templateName_ = std::move(name); }
    // Position in the loader's list, from 0.
    std::int32_t templateIndex() const { return templateIndex_; }
    void setTemplateIndex(std::int32_t index) { templateIndex_ = index; }
    // In music order; none (not an empty list) when the resource gives no
    // segments: the template brings music but no slots.
    const std::optional<Segments>& segments() const { return segments_; }
    void setSegments(std::optional<Segments> segments) { segments_ = std::move(segments); }
    // The music: a clip from 0 to its length over a bundle audio record; its
    // thumbnails hold the cover.
    const std::shared_ptr<ZYRVEClipModel>& sorceClip() const { return sorceClip_; }
    void setSorceClip(std::shared_ptr<ZYRVEClipModel> clip) { sorceClip_ = std::move(clip); }

private:
    std::string templateName_;
    std::int32_t templateIndex_ = 0;
    std::optional<Segments> segments_;
    std::shared_ptr<ZYRVEClipModel> sorceClip_;
};
