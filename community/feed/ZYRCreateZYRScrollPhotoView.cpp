/*
 * Shows one photo page and announces when its picture is in place. load() builds the page from its
 * layout, awakeFromNib hooks an observer onto the image view, and loadImageInImageView fetches the
 * picture of the record set beforehand. A delivered image goes into the image view, whose observer
 * calls imageDidChange, and that posts the notification.
 */
#include "community/feed/ZYRCreateZYRScrollPhotoView.h"

#include "community/feed/ZYRCreateZYRScrollPhotoImageView.h"
#include "fnd/NotificationCenter.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/ClassRegistry.h"
#include "web/ImageLoader.h"

ZYRCreateZYRScrollPhotoView::~ZYRCreateZYRScrollPhotoView() {
    // The observer holds a bare this, and the image view may outlive the page if something else
    // still holds it.
    if (auto imageView = photoImageView()) imageView->setImageObserver({});
}

void ZYRCreateZYRScrollPhotoView::registerClasses() {
    auto& r = ui::ClassRegistry::shared();
    if (!r.contains("ZYRCreateZYRScrollPhotoView"))
        r.registerClass<ZYRCreateZYRScrollPhotoView>("ZYRCreateZYRScrollPhotoView");
    if (!r.contains("ZYRCreateZYRScrollPhotoImageView"))
        r.registerClass<ZYRCreateZYRScrollPhotoImageView>("ZYRCreateZYRScrollPhotoImageView");
}

std::shared_ptr<ZYRCreateZYRScrollPhotoView> ZYRCreateZYRScrollPhotoView::load() {
    // The layout names these classes, so they are registered before it is loaded.
    registerClasses();
    auto loaded = ui::LayoutResource::loadForView(kLayoutName);
    // The cast gives null when the layout's root object is of another class.
    return std::dynamic_pointer_cast<ZYRCreateZYRScrollPhotoView>(loaded.contentView());
}

void ZYRCreateZYRScrollPhotoView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("photoImageView", photoImageView_);
    r.outlet("loadingIndicatorView", loadingIndicatorView_);
}

void ZYRCreateZYRScrollPhotoView::awakeFromNib() {
    auto imageView = photoImageView();
    if (!imageView) return;
    // The observer lives no longer than this view: the destructor removes it.
    imageView->setImageObserver([this] { imageDidChange(); });
}

void ZYRCreateZYRScrollPhotoView::imageDidChange() {
    if (checkIfImageViewHasImage()) fnd::NotificationCenter::defaultCenter().post(kZYRFinishLoadingImageNotification);
}

bool ZYRCreateZYRScrollPhotoView::checkIfImageViewHasImage() const {
    auto imageView = photoImageView();
    return imageView && imageView->image() != nullptr;
}

void ZYRCreateZYRScrollPhotoView::loadImageInImageView() {
    auto imageView = photoImageView();
    if (!imageView) return;
    if (auto indicator = loadingIndicatorView()) {
        indicator->setHidden(false);
        indicator->startAnimating();
    }
    net::Request request;
    // Without a record the request is still made, with an empty url.
    request.url = photoModel_ ? photoModel_->getPhotoUrlWithType(0).value_or("") : std::string();
    auto hideIndicator = [](const std::shared_ptr<ZYRCreateZYRScrollPhotoView>& me) {
        if (auto indicator = me->loadingIndicatorView()) {
            indicator->stopAnimating();
            indicator->setHidden(true);
        }
    };
    // The load may finish after the page is gone; a weak pointer lets both handlers notice that
    // without keeping the page alive. shared_from_this needs the page to be owned by a shared_ptr
    // already.
    std::weak_ptr<ZYRCreateZYRScrollPhotoView> weak =
        std::static_pointer_cast<ZYRCreateZYRScrollPhotoView>(shared_from_this());
    web::setImage(
        imageView, request, nullptr,
        [weak, hideIndicator](const net::Request&, const net::Response&, const ui::ImagePtr& image) {
            auto me = weak.lock();
            if (!me) return;
            // The indicator goes first, so it is already hidden when setImage below leads to the
            // notification.
            hideIndicator(me);
            // The call goes through the page's own image view type, whose setImage runs the
            // observer.
            if (auto view = me->photoImageView()) view->setImage(image);
        },
        [weak, hideIndicator](const net::Request&, const net::Response&, const fnd::Error&) {
            if (auto me = weak.lock()) hideIndicator(me);
        });
}
