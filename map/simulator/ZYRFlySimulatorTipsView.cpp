/*
 * Builds a row of pages in a paging scroll view and keeps the page dots in step with it. Set-up
 * happens once, while the pages are rebuilt whenever loadPages runs, since their frames are
 * computed from the scroll view's size at that moment. Closing the view drops the pages, so
 * loadPages has to run again before they can be shown once more.
 */
#include "map/simulator/ZYRFlySimulatorTipsView.h"

#include <cmath>

#include "map/simulator/ZYRFlySimulatorRCTipsView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Strings.h"

void ZYRFlySimulatorTipsView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("tipsScrollView", tipsScrollView_);
    outlets.outlet("pageControl", pageControl_);
    outlets.action("existMoment", [this](ui::Control&, const ui::Event*) { existMoment(); });
}

void ZYRFlySimulatorTipsView::viewDidInit() {
    setUp();
    loadPages();
}

// Placed in another layout: the pages follow once that layout is connected.
void ZYRFlySimulatorTipsView::awakeFromNib() { loadPages(); }

void ZYRFlySimulatorTipsView::setUp() {
    if (setUpDone_) return;
    setUpDone_ = true;
    totalNum_ = kTotalNum;
    layer()->setCornerRadius(5);
    setClipsToBounds(true);
    if (auto scroll = tipsScrollView()) {
        scroll->setPagingEnabled(true);
        scroll->setShowsHorizontalScrollIndicator(false);
        scroll->setShowsVerticalScrollIndicator(false);
        // self() needs a shared owner; without one the delegate is left unset.
        if (!weak_from_this().expired()) {
            scroll->setDelegate(std::dynamic_pointer_cast<ZYRFlySimulatorTipsView>(self()));
        }
    }
    if (auto dots = pageControl()) {
        // One dot more than totalNum_, for the remote controller's page at the end.
        dots->setNumberOfPages(totalNum_ + 1);
        dots->setCurrentPage(0);
    }
}

void ZYRFlySimulatorTipsView::loadPages() {
    auto scroll = tipsScrollView();
    if (!scroll) return;
    // The old pages go first, so that a second call doesn't stack a new set on top of them.
    removePages();
    const double w = scroll->frame().size.width, h = scroll->frame().size.height;
    auto rcPage = ZYRView::create<ZYRFlySimulatorRCTipsView>();
    const ui::Font font = rcPage && rcPage->gimbalDial() ? rcPage->gimbalDial()->font() : ui::Font::systemFont(13);
    for (int i = 0; i < totalNum_; ++i) {
        // Pages stand side by side: with w = 300, page 2 starts at 600, the remote controller's
        // page at 2400, and the content is 2700 wide.
        auto page = std::make_shared<ui::View>(ui::Rect{w * i, 0, w, h});
        auto image = std::make_shared<ui::ImageView>(ui::Rect{0.02 * w, 0.1 * h, 0.4 * w, 0.8 * h});
        image->setContentMode(ui::ContentMode::ScaleAspectFit);
        image->setImage(ui::Image::named("simulatorTips_image" + std::to_string(i)));
        page->addSubview(image);
        auto label = std::make_shared<ui::Label>(ui::Rect{0.45 * w, 0.1 * h, 0.5 * w, 0.8 * h});
        label->setNumberOfLines(0);
        label->setBackgroundColor(ui::Color::clear());
        label->setTextColor(ui::Color::white());
        label->setFont(font);
        label->setText(ui::localizedString("simulator_tips" + std::to_string(i)));
        // Fits the label to its text, so font and text must be set before.
        label->sizeToFit();
        page->addSubview(label);
        scroll->addSubview(page);
        pages_.push_back(page);
    }
    if (rcPage) {
        rcPage->setFrame({w * totalNum_, 0, w, h});
        scroll->addSubview(rcPage);
        pages_.push_back(rcPage);
    }
    scroll->setContentSize({w * (totalNum_ + 1), h});
    scroll->setContentOffset({0, 0}, false);
}

void ZYRFlySimulatorTipsView::existMoment() {
    if (isHidden()) return;
    setHidden(true);
    removePages();
}

void ZYRFlySimulatorTipsView::removePages() {
    for (const auto& page : pages_) page->removeFromSuperview();
    pages_.clear();
}

void ZYRFlySimulatorTipsView::scrollViewDidScroll(ui::ScrollView& scrollView) {
    const double width = scrollView.frame().size.width;
    // Guards the division. With a width of 300, offsets 0 to 299 give dot 0 and 300 gives dot 1; a
    // pull to -20 also gives 0.
    if (width <= 0) return;
    // The whole part of the quotient, cut towards zero.
    if (auto dots = pageControl()) dots->setCurrentPage(static_cast<int>(std::trunc(scrollView.contentOffset().x / width)));
}
