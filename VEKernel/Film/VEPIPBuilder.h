#pragma once
// Makes picture-in-picture segments from library assets and cuts one in two.

#include <cstdint>
#include <memory>

#include "av/Time.h"

namespace photos { struct Asset; }
class VEAssetParser;
class VEFilmProject;
class VEPIPSegment;
class VEPIPStyleMaker;

class VEPIPBuilder {
public:
    VEPIPBuilder();

    // With the window at the top left (style 2).
    std::shared_ptr<VEPIPSegment> pipSegmentWithAsset(const photos::Asset& asset);
    // None when the parser refuses the asset.
    std::shared_ptr<VEPIPSegment> pipSegmentWithAsset(const photos::Asset& asset, std::int32_t style);
    // Cut as a video section is; the second part keeps the window but not
    // the volume or silence. None when the segment is under 2 s.
    std::shared_ptr<VEPIPSegment> pipSegmentWithPIPSegment(VEPIPSegment& segment, const av::Time& time) const;

    const std::shared_ptr<VEAssetParser>& parser() const { return parser_; }
    std::shared_ptr<VEFilmProject> project() const { return project_.lock(); }
    void setProject(const std::shared_ptr<VEFilmProject>& project) { project_ = project; }
    std::shared_ptr<VEPIPStyleMaker> styleGenerator() const { return styleGenerator_.lock(); }
    void setStyleGenerator(const std::shared_ptr<VEPIPStyleMaker>& maker) { styleGenerator_ = maker; }

private:
    std::shared_ptr<VEAssetParser> parser_;
    std::weak_ptr<VEFilmProject> project_;
    std::weak_ptr<VEPIPStyleMaker> styleGenerator_;
};
