#pragma once
// The top bar's camera part: photo count, video time and card state (the
// camera's status push), the formats, exposure values, AE lock and colour
// style (camera parameters), the value the remote controller's dial adjusts
// and its wheel's highlight, the card voices, the camera's mode (handed to
// the hub), the AE lock button and the balloon of a switch to or from the
// advanced exposure. Camera state, not telemetry: it keeps its own sources.
// Decisions: ZYROsdCameraBarModel.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"
#include "flight/ZYROsdCameraBarModel.h"
#include "fnd/Observation.h"

class ZYROsdTopBarView;
class ZYRParamValue;
class ZYRStretchIntroView;
namespace fnd {
struct Notification;
}

class ZYROsdCameraBarController : public ZYRViewController {
public:
    // Writes into `bar` (held weakly) and listens from now on.
    static std::shared_ptr<ZYROsdCameraBarController> create(const std::shared_ptr<ZYROsdTopBarView>& bar);
    std::string className() const override { return "ZYROsdCameraBarController"; }
    void viewDidAppear(bool animated) override;

    // The camera's mode the screen takes (the hub hides its views in playback and download).
    void setCameraWorkModeBlock(std::function<void(int)> block) { cameraWorkModeBlock_ = std::move(block); }
    // The AE lock button: locks or releases when the camera allows it.
    void aelockAction();
    // The balloon under the bar: in, stays, out; an interrupted step ends the chain.
    void showCameraIntroLabelTips(const std::string& text);

    std::shared_ptr<ZYRStretchIntroView> cameraIntroLabelView() const { return cameraIntroLabelView_; }
    const ZYROsdCameraBarModel& model() const { return model_; }

private:
    void listen();
    void onCameraStatus(const ZYRCameraPushStatusInfoStruct& status);
    void onRealOsd(ZYRParamValue& value);
    void onCameraMode(ZYRParamValue& value);
    void onDigitalFilter(ZYRParamValue& value);
    void onDevice(const fnd::Notification& note);

    ZYROsdCameraBarModel model_;
    std::weak_ptr<ZYROsdTopBarView> bar_;
    std::shared_ptr<ZYRStretchIntroView> cameraIntroLabelView_;
    std::function<void(int)> cameraWorkModeBlock_;
    std::vector<fnd::Observation> tokens_;
};
