#pragma once
// One slot of the template in use on the editor's timeline: its segment and
// the clip that fills it (none while empty), named by a UUID.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVETemplateSegment.h"

class ZYRVETemplateSlotObject {
public:
    const std::string& uuid() const { return uuid_; }
    void setUuid(std::string uuid) { uuid_ = std::move(uuid); }
    const std::shared_ptr<ZYRVETemplateSegment>& templateSegment() const { return templateSegment_; }
    void setTemplateSegment(std::shared_ptr<ZYRVETemplateSegment> segment) { templateSegment_ = std::move(segment); }
    const std::shared_ptr<ZYRVEClipModel>& clipInfo() const { return clipInfo_; }
    void setClipInfo(std::shared_ptr<ZYRVEClipModel> clip) { clipInfo_ = std::move(clip); }
    // The look chosen for the slot's clip, 0 none.
    std::int32_t filterType() const { return filterType_; }
    void setFilterType(std::int32_t filterType) { filterType_ = filterType; }

private:
    std::string uuid_;
    std::shared_ptr<ZYRVETemplateSegment> templateSegment_;
    std::shared_ptr<ZYRVEClipModel> clipInfo_;
    std::int32_t filterType_ = 0;
};
