/*
 * Holds the project's identity, title data, four level numbers, duration and render size as plain
 * values behind getters and setters. The setters store what they get without checks and tell
 * nobody of the change. The picture-in-picture code reads the UUID to tag new segments and the
 * render size to place a window, so both should be set before segments are made.
 */
#pragma once
// The open project's own record.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fnd/Data.h"
#include "fnd/Date.h"
#include "ui/Geometry.h"

class VEFilmProject {
public:
    static constexpr ui::Size kDefaultRenderSize{1920, 1080};

    // A fresh UUID, duration 0 and the 1920 × 1080 render size.
    VEFilmProject();

    // Everything but `latest`, which is NO in the copy.
    std::shared_ptr<VEFilmProject> copy() const;

    bool latest() const { return latest_; }
    void setLatest(bool v) { latest_ = v; }
    // The reference is to the member itself, so it is valid only while the project lives and shows
    // later changes.
    const std::string& UUID() const { return UUID_; }
    void setUUID(std::string v) { UUID_ = std::move(v); }
    const std::optional<fnd::Date>& creationDate() const { return creationDate_; }
    void setCreationDate(std::optional<fnd::Date> v) { creationDate_ = v; }
    const std::string& name() const { return name_; }
    void setName(std::string v) { name_ = std::move(v); }
    const fnd::Data& imageOfTitle() const { return imageOfTitle_; }
    void setImageOfTitle(fnd::Data v) { imageOfTitle_ = std::move(v); }
    std::int32_t textLevel() const { return textLevel_; }
    void setTextLevel(std::int32_t v) { textLevel_ = v; }
    std::int32_t videoLevel() const { return videoLevel_; }
    void setVideoLevel(std::int32_t v) { videoLevel_ = v; }
    std::int32_t musicLevel() const { return musicLevel_; }
    void setMusicLevel(std::int32_t v) { musicLevel_ = v; }
    std::int32_t pipLevel() const { return pipLevel_; }
    void setPipLevel(std::int32_t v) { pipLevel_ = v; }
    double duration() const { return duration_; }
    void setDuration(double v) { duration_ = v; }
    const ui::Size& renderSize() const { return renderSize_; }
    void setRenderSize(const ui::Size& v) { renderSize_ = v; }

private:
    bool latest_ = false;
    std::string UUID_;
    // Empty until set: the constructor gives a UUID but no date.
    std::optional<fnd::Date> creationDate_;
    std::string name_;
    fnd::Data imageOfTitle_;
    std::int32_t textLevel_ = 0, videoLevel_ = 0, musicLevel_ = 0, pipLevel_ = 0;
    double duration_ = 0.0;
    // Starts as the default, so a project never given a size still yields a usable one for window
    // placement.
    ui::Size renderSize_ = kDefaultRenderSize;
};
