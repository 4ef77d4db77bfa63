#pragma once
// One comment of the comments panel: the commenter's round avatar, name,
// comment text and time, made from the layout "ZYRCommentTableViewCell". The
// layout's views and constraints go into the content view, so that its
// compressed fitting size is the row's height. The name and the time have
// fixed heights and the time sits on the content view's bottom edge: the
// comment alone takes the height the row leaves it, whatever the frames the
// layout pass starts from. Main thread.

#include <memory>
#include <string>

#include "ui/Image.h"
#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

inline constexpr const char* kZYRCommentTableViewCellNibName = "ZYRCommentTableViewCell";
inline constexpr const char* kZYRCommentTableViewCellIdentifier = "commentTableViewCell";

class ZYRCommentTableViewCell : public ui::TableViewCell {
public:
    using ui::TableViewCell::TableViewCell;
    std::string className() const override { return "ZYRCommentTableViewCell"; }
    // Registers the class for the layout (idempotent).
    static void registerClass();

    void registerOutlets(ui::OutletRegistry& registry) override;
    void didDecodeFromLayout() override;
    void awakeFromLayout() override;
    // The avatar clips to a circle of half its height.
    void awakeFromNib();
    // A reused row shows the layout's avatar until its own one arrives, never
    // the previous commenter's.
    void prepareForReuse() override;

    std::shared_ptr<ui::ImageView> userIconImageView() const { return userIconImageView_.lock(); }
    std::shared_ptr<ui::Label> userNameLabel() const { return userNameLabel_.lock(); }
    std::shared_ptr<ui::Label> commentLabel() const { return commentLabel_.lock(); }
    std::shared_ptr<ui::Label> commentTimeLabel() const { return commentTimeLabel_.lock(); }

private:
    std::weak_ptr<ui::ImageView> userIconImageView_;
    std::weak_ptr<ui::Label> userNameLabel_, commentLabel_, commentTimeLabel_;
    ui::ImagePtr layoutAvatar_;
};
