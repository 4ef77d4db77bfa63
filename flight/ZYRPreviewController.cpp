#include "flight/ZYRPreviewController.h"

#include "flight/ZYRNoImageView.h"
#include "video/MovieGLViewHost.h"
#include "video/VideoPreviewer.h"

class ZYRPreviewMovieHost : public MovieGLViewHost {
public:
    VideoSize hostSize() const override { return {}; }
};

ZYRPreviewController::ZYRPreviewController() { initWithDefaultNib(); }
ZYRPreviewController::~ZYRPreviewController() = default;
void ZYRPreviewController::registerOutlets(ui::OutletRegistry& outlets) { outlets.outlet("noImageView", noImageView_); }
void ZYRPreviewController::viewDidLoad() {}
void ZYRPreviewController::viewWillAppear(bool) {}
void ZYRPreviewController::viewWillDisappear(bool) {}
void ZYRPreviewController::setPreviewer(std::shared_ptr<VideoPreviewer> previewer) { previewer_ = std::move(previewer); }
const std::shared_ptr<VideoPreviewer>& ZYRPreviewController::previewer() const { return previewer_; }
void ZYRPreviewController::changePreviewViewToAutoFix() {}
void ZYRPreviewController::changePreviewViewToFullWindow() {}
void ZYRPreviewController::receivePreviewerEven(const fnd::Notification&) {}
void ZYRPreviewController::applyWorkMode(int) {}
void ZYRPreviewController::applyImageSize(const std::uint8_t*, int) {}
void ZYRPreviewController::attachPreviewer() {}
