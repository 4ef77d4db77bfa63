#pragma once
// One manual of the academy page: its cover (or a placeholder cover with
// the title printed on it), the download badge and arrow, the unread mark
// and, while a download is shown, a progress ring. A tap goes to the
// document delegate.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "community/academy/ZYRCollegeDocumentModel.h"
#include "ui/CircularProgressView.h"
#include "ui/Gestures.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

class ZYRCollegeDocumentThumbnailView;

class ZYRCollegeDocumentCellDelegate {
public:
    virtual ~ZYRCollegeDocumentCellDelegate() = default;
    // tapOnDoc:withModel: (optional).
    virtual void tapOnDoc(const std::shared_ptr<ZYRCollegeDocumentThumbnailView>& view,
                          const ZYRCollegeDocumentModelPtr& model) {
        (void)view;
        (void)model;
    }
};

class ZYRCollegeDocumentThumbnailView : public ZYRView {
public:
    static constexpr double kFadeSeconds = 0.3;
    static constexpr double kRingSize = 45;
    // downloadProgress when no download is shown.
    static constexpr float kNoProgress = -1;

    std::string className() const override { return "ZYRCollegeDocumentThumbnailView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    // Shows the manual: titles, unread mark, badge and cover by its status.
    void updateWithModel(ZYRCollegeDocumentModelPtr model);
    void setUnread(bool unread);
    // A cover image hides the arrow; none shows it.
    void setThumbnail(ui::ImagePtr image);
    // 0..1 shows the ring at that value; any other value fades it out and
    // drops it. The same value again changes nothing.
    void setDownloadProgress(float progress);
    // The tap: told to the delegate with the view and its manual.
    void tap();

    float downloadProgress() const { return downloadProgress_; }
    const ZYRCollegeDocumentModelPtr& doc() const { return doc_; }
    void setDocDelegate(std::weak_ptr<ZYRCollegeDocumentCellDelegate> d) { docDelegate_ = std::move(d); }

    std::shared_ptr<ui::View> contentView() const { return contentView_; }
    std::shared_ptr<ui::ImageView> bgImageView() const { return bgImageView_.lock(); }
    std::shared_ptr<ui::View> coverGroup() const { return coverGroup_.lock(); }
    std::shared_ptr<ui::ImageView> unreadIcon() const { return unreadIcon_.lock(); }
    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::View> downloadProgressView() const { return downloadProgressView_.lock(); }
    std::shared_ptr<ui::View> needDownLoadGroup() const { return needDownLoadGroup_.lock(); }
    std::shared_ptr<ui::Label> onBookTitleLabel() const { return onBookTitleLabel_.lock(); }
    std::shared_ptr<ui::Label> needDownLoadLabel() const { return needDownLoadLabel_.lock(); }
    std::shared_ptr<ui::ImageView> downloadIcon() const { return downloadIcon_.lock(); }
    const std::shared_ptr<ui::CircularProgressView>& circularView() const { return circularView_; }

private:
    static bool showsProgress(float p) { return p >= 0 && p <= 1; }

    float downloadProgress_ = kNoProgress;
    ZYRCollegeDocumentModelPtr doc_;
    std::weak_ptr<ZYRCollegeDocumentCellDelegate> docDelegate_;
    std::shared_ptr<ui::View> contentView_;
    std::weak_ptr<ui::ImageView> bgImageView_;
    std::weak_ptr<ui::View> coverGroup_;
    std::weak_ptr<ui::ImageView> unreadIcon_;
    std::weak_ptr<ui::Label> titleLabel_;
    std::weak_ptr<ui::View> downloadProgressView_;
    std::weak_ptr<ui::View> needDownLoadGroup_;
    std::weak_ptr<ui::Label> onBookTitleLabel_;
    std::weak_ptr<ui::Label> needDownLoadLabel_;
    std::weak_ptr<ui::ImageView> downloadIcon_;
    std::shared_ptr<ui::CircularProgressView> circularView_;
    bool fadingOut_ = false;
    std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
};
