/*
 * Makes the academy's view classes known by name to the layout loader, then binds the named parts
 * of the page's layout to its members. Registration has to come before a layout naming these
 * classes is loaded, so constructors call it, and repeated calls return at once.
 */
#include "community/academy/ZYRCollegeContentView.h"

#include "ZYRWidget/ZYRWidgetClasses.h"
#include "community/academy/ZYRCollegeDocumentThumbnailView.h"
#include "community/academy/ZYRCollegeVideoThumbnailView.h"
#include "ui/ClassRegistry.h"

void ZYRRegisterCollegeViewClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    registerZYRWidgetClasses();
    auto& r = ui::ClassRegistry::shared();
    r.registerClass<ZYRCollegeContentView>("ZYRCollegeContentView");
    r.registerClass<ZYRCollegeCollectionView>("ZYRCollegeCollectionView");
    r.registerClass<ZYRCollegeVideoThumbnailView>("ZYRCollegeVideoThumbnailView");
    r.registerClass<ZYRCollegeDocumentThumbnailView>("ZYRCollegeDocumentThumbnailView");
    r.registerClass<ZYRAdBannerView>("ZYRAdBannerView");
}

void ZYRCollegeContentView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("contentView", contentView_);
    outlets.outlet("adBannerView", adBannerView_);
    outlets.outlet("docmentView", docmentView_);
    outlets.outlet("videoView", videoView_);
    outlets.outlet("flightSimLabel", flightSimLabel_);
    outlets.outlet("flightSimContentView", flightSimContentView_);
}

void ZYRCollegeContentView::viewDidInit() {
    setAutoresizesSubviews(true);
    setAutoresizingMask(ui::FlexibleWidth);
    // The inner view fills this one and follows both its dimensions; this view follows only the
    // width, as the controller takes the page's height from the layout.
    if (contentView_) {
        contentView_->setFrame(bounds());
        contentView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    }
}
