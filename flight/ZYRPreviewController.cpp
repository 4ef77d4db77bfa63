#include "flight/ZYRPreviewController.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "dispatch/Dispatch.h"
#include "flight/ZYRNoImageView.h"
#include "flight/ZYRPreviewSize.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "fnd/Value.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/ExternalContentLayer.h"
#include "ui/Image.h"
#include "ui/Screen.h"
#include "video/MovieGLView.h"
#include "video/MovieGLViewHost.h"
#include "video/VideoPreviewer.h"

namespace {
static_assert(std::endian::native == std::endian::little, "BGRA pictures are ARGB32 words only on little-endian CPUs");

// A picture in the compositor's order is shown as it is, held until the layer lets it go.
std::shared_ptr<ui::Image> shownImage(const gl::ImagePtr& image) {
    if (image->order == gl::PixelOrder::BGRA)
        return ui::Image::wrapARGB32Premultiplied(image, reinterpret_cast<const std::uint32_t*>(image->rgba.data()),
                                                  image->width, image->height, 0, image->scale);
    return ui::Image::fromRGBA(image->rgba.data(), image->width, image->height, 0, image->scale);
}
}  // namespace

// Adapts the screen's view to the previewer: the movie view's pictures
// become the contents of a layer behind every subview, placed where the
// movie view's frame (fit or fill) says.
class ZYRPreviewMovieHost : public MovieGLViewHost {
public:
    explicit ZYRPreviewMovieHost(std::weak_ptr<ui::View> view) : view_(std::move(view)) {}
    ~ZYRPreviewMovieHost() override {
        if (layer_) layer_->removeFromSuperlayer();
    }

    // The previewer's queue reads the size while the main thread lays the view out.
    VideoSize hostSize() const override { return size_.get(); }
    double hostScale() const override { return scale_; }
    void setHostSize(const ui::Size& s) {
        ZYR_ASSERT_MAIN_THREAD();
        size_.set({s.width, s.height});
    }

    void addMovieView(const std::shared_ptr<MovieGLView>& movie) override {
        ZYR_ASSERT_MAIN_THREAD();
        auto view = view_.lock();
        if (!view || !movie) return;
        if (!layer_) {
            layer_ = ui::ExternalContentLayer::make();
            // Video pictures cover their frame: the compositor keeps nothing below them.
            layer_->setOpaque(true);
        }
        const VideoRect f = movie->frame();
        layer_->setFrame({f.x, f.y, f.width, f.height});
        view->layer()->insertSublayer(layer_, 0);
        std::weak_ptr<ui::ExternalContentLayer> weak = layer_;
        movie->setPresentHandler([weak](const gl::ImagePtr& image) {
            auto layer = weak.lock();
            if (!layer || !image || image->empty()) return;
            layer->submitFrame(shownImage(image));
        });
        movie->setFrameChangedHandler([weak](const VideoRect& r) {
            dispatch::asyncMain([weak, r] {
                if (auto layer = weak.lock()) layer->setFrame({r.x, r.y, r.width, r.height});
            });
        });
    }

    void removeMovieView(const std::shared_ptr<MovieGLView>& movie) override {
        ZYR_ASSERT_MAIN_THREAD();
        if (movie) {
            movie->setPresentHandler(nullptr);
            movie->setFrameChangedHandler(nullptr);
        }
        if (layer_) {
            layer_->removeFromSuperlayer();
            // Off the screen: the picture it shows goes (the next one comes with the movie view).
            layer_->setContents(nullptr);
        }
    }

    const std::shared_ptr<ui::ExternalContentLayer>& layer() const { return layer_; }

private:
    std::weak_ptr<ui::View> view_;
    ZYRPreviewSize size_;
    const double scale_ = ui::Screen::main().scale();
    std::shared_ptr<ui::ExternalContentLayer> layer_;
};

namespace {

// The notice's least gap to the sides of a narrow view.
constexpr double kNoticeMargin = 4;

std::weak_ptr<ZYRPreviewController> weakOf(ZYRPreviewController& c) {
    // Empty when the screen is not owned by a shared_ptr: then nothing is heard.
    return std::static_pointer_cast<ZYRPreviewController>(c.weak_from_this().lock());
}

}  // namespace

ZYRPreviewController::ZYRPreviewController() { initWithDefaultNib(); }

ZYRPreviewController::~ZYRPreviewController() = default;

void ZYRPreviewController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("noImageView", noImageView_);
    outlets.outlet("bgView", bgView_);
    outlets.outlet("guideImageView", guideImageView_);
}

void ZYRPreviewController::setPreviewer(std::shared_ptr<VideoPreviewer> previewer) { previewer_ = std::move(previewer); }

const std::shared_ptr<VideoPreviewer>& ZYRPreviewController::previewer() const { return previewer_; }

std::shared_ptr<ui::ExternalContentLayer> ZYRPreviewController::movieLayer() const {
    return host_ ? host_->layer() : nullptr;
}

void ZYRPreviewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    const auto& root = view();
    root->setBackgroundColor(ui::Color::clear());
    if (!previewer_) previewer_ = VideoPreviewer::instance();
    host_ = std::make_shared<ZYRPreviewMovieHost>(root);
    host_->setHostSize(root->bounds().size);
    // Its box's width: on the pad its content is scaled up, its place in this layout is not.
    if (auto notice = noImageView()) {
        auto box = notice->warningView();
        noticeWidth_ = box ? box->frame().size.width : notice->frame().size.width;
    }
    attachPreviewer();
    isFourToThree_ = false;
    isCapture_ = true;
    isSimulatorOn_ = false;

    auto weak = weakOf(*this);
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Posted on the link's thread.
    brokenObserver_ = center.addObserver(
        ZYRServiceNotificationBroken,
        [weak](const fnd::Notification&) {
            if (auto self = weak.lock()) self->changePreviewViewToAutoFix();
        },
        fnd::Delivery::MainQueue);
    // Posted on the decode thread; the handler hops to main itself.
    evenObserver_ = center.addObserver(kVideoPreviewEventNotification, [weak](const fnd::Notification& n) {
        if (auto self = weak.lock()) self->receivePreviewerEven(n);
    });
    if (previewer_->status() & hasImage) {
        if (auto notice = noImageView()) notice->setHidden(true);
    }

    statusListener_ = ZYRPackManager::sharedInstance()->listenPackClass<ZYRCameraPushStatusInfoPack>(
        [weak](const std::shared_ptr<ZYRCameraPushStatusInfoPack>& pack) {
            auto self = weak.lock();
            if (self && pack) self->applyWorkMode(pack->requestRecord().workMode);
        });
    imageSizeRefresh_ = ZYRDataManager::autoRefreshByName(
        kParam_Camera_ImageSize, [weak](const std::shared_ptr<ZYRParamValue>& v, ParamState) {
            auto self = weak.lock();
            if (!self || !v || !v->isInit() || v->length() < 2) return;
            std::uint8_t bytes[2] = {0, 0};
            v->readBytesValue(bytes, 2);
            self->applyImageSize(bytes, 2);
        });
}

void ZYRPreviewController::viewDidLayoutSubviews() {
    ZYRViewController::viewDidLayoutSubviews();
    if (host_) host_->setHostSize(view()->bounds().size);
    // In the corner widget the view is narrower than the notice: it narrows with it, its text shrinking to fit.
    if (auto notice = noImageView(); notice && noticeWidth_ > 0) {
        const ui::Rect bounds = view()->bounds();
        ui::Rect f = notice->frame();
        f.size.width = std::min(noticeWidth_, bounds.size.width - 2 * kNoticeMargin);
        f.origin.x = bounds.midX() - f.size.width / 2;
        notice->setFrame(f);
    }
}

void ZYRPreviewController::viewWillAppear(bool animated) {
    ZYRViewController::viewWillAppear(animated);
    // The simulator draws in this place: the live picture stays off.
    if (isSimulatorOn_) return;
    attachPreviewer();
}

void ZYRPreviewController::viewWillDisappear(bool animated) {
    ZYRViewController::viewWillDisappear(animated);
    if (!previewer_) return;
    previewer_->pause();
    previewer_->unSetView();
}

void ZYRPreviewController::attachPreviewer() {
    if (!previewer_ || !host_) return;
    previewer_->setView(host_);
    previewer_->resume();
}

void ZYRPreviewController::changePreviewViewToAutoFix() {
    ZYR_ASSERT_MAIN_THREAD();
    if (previewer_) previewer_->setType(0);
}

void ZYRPreviewController::changePreviewViewToFullWindow() {
    ZYR_ASSERT_MAIN_THREAD();
    if (previewer_) previewer_->setType(1);
}

void ZYRPreviewController::applyWorkMode(int workMode) {
    if (workMode != 0) {
        isCapture_ = false;
        changePreviewViewToAutoFix();
        return;
    }
    isCapture_ = true;
    if (isFourToThree_) {
        changePreviewViewToFullWindow();
    } else {
        changePreviewViewToAutoFix();
    }
}

void ZYRPreviewController::applyImageSize(const std::uint8_t* bytes, int length) {
    if (!bytes || length < 2) return;
    isFourToThree_ = bytes[1] == 0;
}

void ZYRPreviewController::receivePreviewerEven(const fnd::Notification& note) {
    const auto* v = note.objectAs<fnd::Value>();
    if (!v || !v->isInteger()) return;
    const std::uint64_t event = v->toUInt(~0ull);
    std::weak_ptr<ZYRPreviewController> weak = weakOf(*this);
    dispatch::asyncMain([weak, event] {
        auto self = weak.lock();
        if (!self) return;
        auto notice = self->noImageView();
        if (!notice) return;
        if (event == VideoPreviewerEventNoImage) {
            notice->setHidden(false);
        } else if (event == VideoPreviewerEventHasImage || event == VideoPreviewerEventResumeReady) {
            notice->setHidden(true);
        }
    });
}
