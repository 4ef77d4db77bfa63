#pragma once
// A section header over a small paging carousel of pictures with names and
// descriptions (ZYRCreateZYRCoverFlowView, ours): it advances by itself every
// page-animation interval and reports a tapped page. The header passes a
// selection on to its delegate and ignores page scrolls. The community grid
// installs no header; this is kept for one that would. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "fnd/RunLoop.h"
#include "ui/CollectionViewCell.h"
#include "ui/Image.h"
#include "ui/View.h"

namespace ui {
class ImageView;
class Label;
class ScrollView;
}  // namespace ui

inline constexpr double kZYRCreateZYRHeaderPageAnimationSeconds = 3.0;

class ZYRCreateZYRCoverFlowView;

class ZYRCoverFlowViewDelegate {
public:
    virtual ~ZYRCoverFlowViewDelegate() = default;
    virtual void coverFlowDidSelectPageAtIndex(ZYRCreateZYRCoverFlowView&, int index, const ui::ImagePtr& image) = 0;
    virtual void coverFlowDidScrollToPageAtIndex(ZYRCreateZYRCoverFlowView&, int index) { (void)index; }
};

class ZYRCreateZYRCoverFlowView : public ui::View {
public:
    explicit ZYRCreateZYRCoverFlowView(const ui::Rect& frame = {});
    ~ZYRCreateZYRCoverFlowView() override;
    std::string className() const override { return "ZYRCreateZYRCoverFlowView"; }
    static const ui::LayoutPropertyTable& layoutProperties() { return ui::View::layoutProperties(); }

    void setDelegate(std::weak_ptr<ZYRCoverFlowViewDelegate> d) { delegate_ = std::move(d); }
    double pageAnimation() const { return pageAnimation_; }
    void setPageAnimation(double seconds);
    bool isAutoPlay() const { return autoPlay_; }
    void setAutoPlay(bool on);
    void setContents(std::vector<ui::ImagePtr> images, std::vector<std::string> names,
                     std::vector<std::string> descriptions);
    int currentPage() const { return current_; }
    int pageCount() const { return static_cast<int>(images_.size()); }
    // What a tap on the page shown does.
    void selectCurrentPage();
    void layoutSubviews() override;

private:
    void rebuild();
    void showPage(int index);
    void restartTimer();

    std::weak_ptr<ZYRCoverFlowViewDelegate> delegate_;
    std::vector<ui::ImagePtr> images_;
    std::vector<std::string> names_, descriptions_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> nameLabel_, descriptionLabel_;
    std::shared_ptr<fnd::Timer> timer_;
    double pageAnimation_ = kZYRCreateZYRHeaderPageAnimationSeconds;
    bool autoPlay_ = false;
    int current_ = 0;
};

class ZYRCreateZYRHeaderView;

class ZYRCreateZYRHeaderViewDelegate {
public:
    virtual ~ZYRCreateZYRHeaderViewDelegate() = default;
    virtual void zyrCreateZYRHeaderView(ZYRCreateZYRHeaderView& headerView, int coverFlowDidSelectPageAtIndex,
                                        const ui::ImagePtr& selectedImage) = 0;
};

class ZYRCreateZYRHeaderView : public ui::CollectionReusableView, public ZYRCoverFlowViewDelegate {
public:
    ZYRCreateZYRHeaderView();
    std::string className() const override { return "ZYRCreateZYRHeaderView"; }

    const std::shared_ptr<ZYRCreateZYRCoverFlowView>& coverFlowView() const { return coverFlowView_; }
    void setDelegate(std::weak_ptr<ZYRCreateZYRHeaderViewDelegate> d) { delegate_ = std::move(d); }

    // The header hears the carousel, which advances every 3.0 s by itself.
    void setupMediaContentsWithImages(std::vector<ui::ImagePtr> images, std::vector<std::string> photoNames,
                                      std::vector<std::string> photoDescription);
    void setupCoverFlowContentViewArrayWithImages(std::vector<ui::ImagePtr> images);

    void coverFlowDidSelectPageAtIndex(ZYRCreateZYRCoverFlowView&, int index, const ui::ImagePtr& image) override;

private:
    std::shared_ptr<ZYRCreateZYRCoverFlowView> coverFlowView_;
    std::weak_ptr<ZYRCreateZYRHeaderViewDelegate> delegate_;
};
