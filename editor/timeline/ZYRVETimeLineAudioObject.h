#pragma once
// The music bar of the timeline's audio track: a blue bar with the song's
// name at its left, exactly as wide as its time span. Records given to it
// stay in its store and are not drawn.

#include <memory>
#include <string>

#include "editor/timeline/ZYRVETimeLineObject.h"
#include "ui/Label.h"

class VEMusicSegment;

class ZYRVETimeLineAudioObject : public ZYRVETimeLineObject {
public:
    explicit ZYRVETimeLineAudioObject(std::shared_ptr<VEMusicSegment> segment);
    std::string className() const override { return "ZYRVETimeLineAudioObject"; }

    void updateWithMusicSegment(std::shared_ptr<VEMusicSegment> segment);
    const std::shared_ptr<VEMusicSegment>& segment() const { return segment_; }
    const std::shared_ptr<ui::Label>& songNameLabel() const { return songNameLabel_; }

    // A move only records the frame; a size change redraws.
    void setFrame(const ui::Rect& frame) override;
    void thumbnailUpdated() override;

private:
    void takeSegment(std::shared_ptr<VEMusicSegment> segment);
    void manageThumbnailArray();

    std::shared_ptr<ui::Label> songNameLabel_;
    std::shared_ptr<VEMusicSegment> segment_;
    ui::Rect lastFrame_;
};
