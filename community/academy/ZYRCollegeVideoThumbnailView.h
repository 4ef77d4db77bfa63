#pragma once
// One video of the academy page: its thumbnail (a loading cover with a
// spinner until there is one), its title and the unread mark. A tap goes
// to the video delegate.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "community/academy/ZYRCollegeContentModel.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Gestures.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

class ZYRCollegeVideoThumbnailView;

class ZYRCollegeVideoCellDelegate {
public:
    virtual ~ZYRCollegeVideoCellDelegate() = default;
    // tapOnVideo:withModel: (optional).
    virtual void tapOnVideo(const std::shared_ptr<ZYRCollegeVideoThumbnailView>& view,
                            const ZYRCollegeContentModelPtr& model) {
        (void)view;
        (void)model;
    }
};

class ZYRCollegeVideoThumbnailView : public ZYRView {
public:
    static constexpr double kFadeSeconds = 0.3;

    std::string className() const override { return "ZYRCollegeVideoThumbnailView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    // Shows the video: its thumbnail, title and unread mark.
    void updateWithModel(ZYRCollegeContentModelPtr model);
    void setUnread(bool unread);
    // An image, or the loading state for none.
    void setThumbnail(ui::ImagePtr image);
    // The tap: told to the delegate with the view and its video.
    void tap();

    const ZYRCollegeContentModelPtr& content() const { return content_; }
    void setVideoDelegate(std::weak_ptr<ZYRCollegeVideoCellDelegate> d) { videoDelegate_ = std::move(d); }

    std::shared_ptr<ui::View> contentView() const { return contentView_; }
    std::shared_ptr<ui::ImageView> thumbnailBG() const { return thumbnailBG_.lock(); }
    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::View> loadingView() const { return loadingView_.lock(); }
    std::shared_ptr<ui::ActivityIndicatorView> loadingIndecator() const { return loadingIndecator_.lock(); }
    std::shared_ptr<ui::ImageView> unreadIcon() const { return unreadIcon_.lock(); }

private:
    ZYRCollegeContentModelPtr content_;
    std::weak_ptr<ZYRCollegeVideoCellDelegate> videoDelegate_;
    std::shared_ptr<ui::View> contentView_;
    std::weak_ptr<ui::ImageView> thumbnailBG_;
    std::weak_ptr<ui::Label> titleLabel_;
    std::weak_ptr<ui::View> loadingView_;
    std::weak_ptr<ui::ActivityIndicatorView> loadingIndecator_;
    std::weak_ptr<ui::ImageView> unreadIcon_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
};
