/*
 * Binds the banner's subviews by outlet name, after which viewDidInit fits the content to the
 * banner, hides the page control and fills in the default texts.
 */
#include "community/academy/ZYRAdBannerView.h"

#include "ui/Strings.h"

void ZYRAdBannerView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("contentView", contentView_);
    outlets.outlet("adScroller", adScroller_);
    outlets.outlet("pageControl", pageControl_);
    outlets.outlet("defaultTitleLabel", defaultTitleLabel_);
    outlets.outlet("defaultSubTitleLabel", defaultSubTitleLabel_);
}

void ZYRAdBannerView::viewDidInit() {
    // Outlets are held weakly, so each is locked first and one that is gone is skipped.
    if (auto content = contentView()) content->setFrame(bounds());
    if (auto page = pageControl()) page->setHidden(true);
    if (auto title = defaultTitleLabel()) title->setText(ui::localizedString("college_ad_default_title"));
    // "colleage" is the key's own spelling.
    if (auto sub = defaultSubTitleLabel()) sub->setText(ui::localizedString("colleage_ad_default_subtitle"));
}
