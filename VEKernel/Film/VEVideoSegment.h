#pragma once
// A section of the video track, made from a library video (type 1) or
// photo (type 2).

#include <cstdint>
#include <memory>
#include <string>

#include "VEKernel/Film/VEFilmFilter.h"
#include "VEKernel/Film/VEFilmSegment.h"
#include "VEKernel/Film/VETransitionItem.h"
#include "ui/Geometry.h"

class VEVideoSegment : public VEFilmSegment {
public:
    static constexpr std::int32_t kTypeVideo = 1;
    static constexpr std::int32_t kTypePhoto = 2;

    // The base copy plus this class's fields; the transition item is shared,
    // the filter copied, `isMoving` left NO.
    std::shared_ptr<VEFilmSegment> copy() const override;

    bool didMuteSound() const { return didMuteSound_; }
    void setDidMuteSound(bool v) { didMuteSound_ = v; }
    bool isSilent() const { return isSilent_; }
    void setIsSilent(bool v) { isSilent_ = v; }
    bool isMoving() const { return isMoving_; }
    void setIsMoving(bool v) { isMoving_ = v; }
    const std::shared_ptr<VETransitionItem>& transition() const { return transition_; }
    void setTransition(std::shared_ptr<VETransitionItem> v) { transition_ = std::move(v); }
    const std::shared_ptr<VEFilmFilter>& filter() const { return filter_; }
    void setFilter(std::shared_ptr<VEFilmFilter> v) { filter_ = std::move(v); }
    std::int32_t type() const { return type_; }
    void setType(std::int32_t v) { type_ = v; }
    const std::string& URL() const { return URL_; }
    void setURL(std::string v) { URL_ = std::move(v); }
    float thumbH() const { return thumbH_; }
    void setThumbH(float v) { thumbH_ = v; }
    // Always renderSize.width × thumbH / renderSize.height (0 without a
    // height); what is assigned is kept but not used.
    float thumbW() const;
    void setThumbW(float v) { thumbW_ = v; }
    const ui::Size& renderSize() const { return renderSize_; }
    void setRenderSize(const ui::Size& v) { renderSize_ = v; }
    double volume() const { return volume_; }
    void setVolume(double v) { volume_ = v; }

protected:
    // The fields a subclass's copy starts from.
    void copyVideoFieldsInto(VEVideoSegment& copy) const;

private:
    bool didMuteSound_ = false;
    bool isSilent_ = false;
    bool isMoving_ = false;
    std::shared_ptr<VETransitionItem> transition_;
    std::shared_ptr<VEFilmFilter> filter_;
    std::int32_t type_ = 0;
    std::string URL_;
    float thumbH_ = 0;
    float thumbW_ = 0;
    ui::Size renderSize_;
    double volume_ = 0;
};
