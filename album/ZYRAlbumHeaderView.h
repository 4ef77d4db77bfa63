#pragma once
// A section header of the album grid: the section's title, from its layout
// resource ("ZYRAlbumHeaderView").

#include <memory>

#include "ui/CollectionViewCell.h"

namespace ui {
class Label;
}

class ZYRAlbumHeaderView : public ui::CollectionReusableView {
public:
    static constexpr const char* kReuseIdentifier = "zyrAlbumHeaderView";

    ZYRAlbumHeaderView();
    std::string className() const override { return "ZYRAlbumHeaderView"; }
    std::shared_ptr<ui::Label> timeLabel() const { return timeLabel_.lock(); }

private:
    std::weak_ptr<ui::Label> timeLabel_;
};
