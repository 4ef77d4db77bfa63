#pragma once
// The PDF reader screen: the document's pages one under another in a
// vertical scroll view, fitted to its width, under a top bar with the title
// and a close button that tells the delegate. Page images are drawn on a
// worker at the screen's scale; at most kMaxHeldPages are held at once
// (the pages in view and the next), the others are let go while scrolling.
// A locked, unreadable or empty document makes no reader. Main thread.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdf/Document.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
}  // namespace ui

namespace pdf {

class ReaderViewController;

class ReaderViewControllerDelegate {
public:
    virtual ~ReaderViewControllerDelegate() = default;
    // The close button: the delegate dismisses the reader (or what holds it).
    virtual void readerDidClose(ReaderViewController& reader) = 0;
};

class ReaderViewController : public ui::ViewController {
public:
    static constexpr double kTopBarHeight = 44;
    static constexpr double kPageSpacing = 8;  // around and between the pages
    static constexpr std::size_t kMaxHeldPages = 3;

    // None when the file cannot be read, asks for a password or has no page.
    static std::shared_ptr<ReaderViewController> create(const std::string& path, std::string title);
    static std::shared_ptr<ReaderViewController> create(DocumentPtr document, std::string title);
    // Use create(): the document must be open, unlocked and have pages.
    ReaderViewController(DocumentPtr document, std::string title);
    ~ReaderViewController() override;
    std::string className() const override { return "PDFReaderViewController"; }

    const DocumentPtr& document() const { return document_; }
    std::shared_ptr<ReaderViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ReaderViewControllerDelegate> d) { delegate_ = std::move(d); }

    // What the close button does.
    void closeAction();

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }
    const std::vector<std::shared_ptr<ui::ImageView>>& pageViews() const { return pageViews_; }
    // The pages whose images are held, in order.
    std::vector<int> heldPages() const;
    // The pages that should be held now (in view and the next).
    std::vector<int> wantedPages() const;

    void loadView() override;
    void viewDidLayoutSubviews() override;

private:
    class ScrollWatcher;
    void layoutPages();
    void updatePages();
    void pageRendered(int page, PixelSize size, ui::ImagePtr image);
    PixelSize pixelSizeOf(int page) const;

    DocumentPtr document_;
    std::weak_ptr<ReaderViewControllerDelegate> delegate_;
    std::vector<ui::Rect> boxes_;  // crop boxes, read once
    double laidOutWidth_ = -1;

    struct Held {
        PixelSize size;     // drawn for this size (0: not yet)
        PixelSize pending;  // of the render on its way (0: none)
    };
    std::map<int, Held> held_;

    std::shared_ptr<ScrollWatcher> watcher_;
    std::shared_ptr<ui::View> topBar_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Button> closeButton_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::vector<std::shared_ptr<ui::ImageView>> pageViews_;
};

}  // namespace pdf
