// The advanced exposure panel from its layout, on the manual clock, with
// lists of the test's own: set-up, the exposure modes, ISO and its repeat,
// the shutter picker and its bounds, EV steps, video limits, the dial
// highlight and touches outside the panel.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/Audio.h"
#include "analytics/Analytics.h"
#include "camera/ZYRCameraClasses.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraPhotoStyleView.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraWhiteBalanceView.h"
#include "camera/advanced/ZYRCameraAdvancedView.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "fnd/PropertyList.h"
#include "protocol/commands/NSString+ZYRPack.h"
#include "camera/tests/ZYRCameraMoreRowOf.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/testing/ScreenTest.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"

namespace {

// One entry of the test's shutter list: the speed, whether it is a fraction of a second, and its
// label. List order matters, because the tests below name entries by index: 0 is 1/1000, 3 is
// 1/125 and 5 is 1/30.
struct Shutter {
    std::uint16_t value;
    bool fraction;
    const char* name;
};
// 1/1000 ... 1/30, then 1 s and 2 s.
const std::vector<Shutter> kShutters = {{1000, true, "1/1000"}, {500, true, "1/500"}, {250, true, "1/250"},
                                        {125, true, "1/125"},   {60, true, "1/60"},   {30, true, "1/30"},
                                        {1, false, "1\""},      {2, false, "2\""}};
// The list stores speeds as packed numbers while the camera reports raw records, so both sides
// have to go through the same packing before a lookup can match. The third argument of make is 0
// here and in the records the tests send.
std::uint32_t packed(const Shutter& s) { return numberWithShutterSpeed(ShutterSpeedValue::make(s.value, s.fraction, 0)); }

// Builds the settings text that SetUp parses into the panel. The values and valueNames of a
// parameter are parallel arrays, so both strings grow in the same loop and must stay equal in
// length.
std::string fixtureJson() {
    std::string shutterValues, shutterNames, evValues, evNames;
    for (const Shutter& s : kShutters) {
        shutterValues += (shutterValues.empty() ? "" : ",") + std::to_string(packed(s));
        // The labels for whole seconds contain a double quote, which would end the JSON string
        // early, so those entries get x instead. The first std::string wrapper is needed because
        // two plain literals cannot be joined with +.
        shutterNames += std::string(shutterNames.empty() ? "" : ",") + "\"" + (s.fraction ? s.name : "x") + "\"";
    }
    // EV indexes 7..25: list index 9 is the device's 16, 0 EV.
    for (int i = 0; i < 19; ++i) {
        evValues += (i ? "," : "") + std::to_string(i + 7);
        // The name counts from the middle of the list: index 8 is device value 15 and reads ev-1,
        // index 9 is 16 and reads ev0, index 18 is 25 and reads ev9.
        evNames += std::string(i ? "," : "") + "\"ev" + std::to_string(i - 9) + "\"";
    }
    // ISO device values run one ahead of the list index, so index 3 is sent as 4 and shown as 800.
    // The more list is left empty here; AdvancedMore loads a filled one.
    return R"({"Camera_ISO": {"name": "Camera_ISO", "values": [1, 2, 3, 4, 5, 6],
                              "valueNames": ["100", "200", "400", "800", "1600", "3200"]},
              "Camera_ShutterSpeed": {"name": "Camera_ShutterSpeed", "values": [)" +
           shutterValues + R"(], "valueNames": [)" + shutterNames + R"(]},
              "Camera_ExposureCompensation": {"name": "Camera_ExposureCompensation", "values": [)" +
           evValues + R"(], "valueNames": [)" + evNames + R"(]},
              "more": []})";
}

// Writes each delegate call down as a short string. Comparing the whole vector then checks the
// kind of call, its arguments, the order and the absence of extra calls in one go.
struct Recorder : ZYRCameraAdvancedViewDelegate {
    std::vector<std::string> calls;
    void advancedViewSelectISO(ZYRCameraAdvancedView&, std::uint8_t iso) override { calls.push_back("iso " + std::to_string(iso)); }
    void advancedViewSelectEV(ZYRCameraAdvancedView&, std::uint8_t ev) override { calls.push_back("ev " + std::to_string(ev)); }
    // Reads as hasValue, the speed and an f for fractions: 1/125 s gives "shutter 1 125f", while 2
    // s would give "shutter 1 2".
    void advancedViewSelectShutter(ZYRCameraAdvancedView&, const CameraShutterSpeedSetting& s) override {
        calls.push_back("shutter " + std::to_string(s.hasValue) + " " + std::to_string(s.speed.value()) +
                        (s.speed.isFraction() ? "f" : ""));
    }
    void advancedViewSelectExposureMode(ZYRCameraAdvancedView&, int mode) override {
        calls.push_back("mode " + std::to_string(mode));
    }
    // The parameter's own name leads the string, so calls for contrast, saturation or video format
    // stay distinguishable although they share this method.
    void advancedViewSelectParam(ZYRCameraAdvancedView&, const std::string& name, const fnd::Value& n) override {
        calls.push_back(name + " " + std::to_string(n.toInt()));
    }
    void advancedViewSelectCustomWhiteBalance(ZYRCameraAdvancedView&, const CameraWhiteBalance& wb) override {
        calls.push_back("wb " + std::to_string(wb.mode) + " " + std::to_string(wb.colorTemperature));
    }
    void advancedViewShowExtraMenuView(ZYRCameraAdvancedView&, bool show) override {
        calls.push_back(show ? "extra on" : "extra off");
    }
    // Hands over the calls so far and leaves the list empty, so the next check sees just what
    // happened since. Tests that read calls directly leave the list as it is.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

// Counts how often a sound file was played since SetUp cleared the log. A replay can be logged as
// restart instead of start, so both kinds count. The total is cumulative within a test.
int clicks(const std::string& file) {
    const auto events = audio::nullEvents();
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const audio::Event& e) {
        return e.file == file && (e.kind == "start" || e.kind == "restart");
    }));
}

// Gives each test a panel already loaded with the lists above and a recorder as its delegate. The
// panel is placed but not shown; tests that need it on screen call show().
class AdvancedView : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Registered before the panel is created, since the layout builds its views from these
        // classes.
        ZYRRegisterCameraClasses();
        ZYRFPVModelManager::resetAllFlag();
        panel = ZYRView::create<ZYRCameraAdvancedView>();
        // Without a panel the rest of SetUp would dereference null. A fatal failure here also
        // makes the framework skip the test body, and the layout error says why creation failed.
        ASSERT_NE(panel, nullptr) << ZYRView::lastLayoutError();
        // The centre: the hidden panel's frame carries its slide.
        panel->setCenter({510, 190});
        showView(panel);
        panel->initDict(*fnd::json::parse(fixtureJson()));
        // The delegate comes after initDict, so anything sent while the lists load would not reach
        // the recorder.
        panel->setDelegate(recorder);
        layout();
        // Comes last, so sounds logged during set-up do not enter the counts that clicks()
        // returns.
        audio::clearNullEvents();
    }
    // Shown and expanded, as the framework does for modes 2 and 4.
    void show() {
        panel->setIsShow(true);
        panel->setIsExpanded(true);
        settle();
    }
    // Press and release are separate so that a test can let clock time pass in between, which is
    // what tells a tap from a hold.
    void tapDown(const ui::View& v) { touchDown(centerOf(v)); }
    void tapUp(const ui::View& v) { touchUp(centerOf(v)); }

    std::shared_ptr<ZYRCameraAdvancedView> panel;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(AdvancedView, StartsHiddenExpandedInTheAutomaticLayout) {
    // A second panel that has had no initDict call: this shows the state straight from the layout,
    // with N/A as the ISO text and the slider in the middle, rather than the one SetUp prepared.
    auto fresh = ZYRView::create<ZYRCameraAdvancedView>();
    showView(fresh);
    settle();
    EXPECT_TRUE(fresh->isHidden()) << "nothing of the panel shows until the framework calls it";
    EXPECT_FALSE(fresh->isShow());
    // Hiding re-reads the framework's record, whose side element is not the panel's.
    EXPECT_FALSE(fresh->isExpanded());
    EXPECT_FALSE(fresh->isShowMore());
    EXPECT_FALSE(fresh->isShowMoreExtra());
    EXPECT_TRUE(fresh->moreExtraContainerView()->isHidden());
    EXPECT_EQ(fresh->exposureMode(), 1);
    EXPECT_EQ(fresh->cameraControlElement(), kZYRCameraControlElementAdvanced);
    EXPECT_EQ(fresh->expandedElement(), kZYRExpandedElementAdvanced);
    EXPECT_FALSE(fresh->isoSlider()->isUserInteractionEnabled());
    EXPECT_EQ(fresh->isoValueLabel()->text(), "N/A");
    EXPECT_DOUBLE_EQ(fresh->isoSlider()->value(), 0.5);
    ASSERT_NE(fresh->shutterPickerView(), nullptr);
    EXPECT_EQ(fresh->shutterPickerView()->superview(), fresh->shutterPickerContainer());
    EXPECT_EQ(fresh->manualLabel()->text(), "Manual");
}

TEST_F(AdvancedView, ExposureModesLayOutTheControlsAndOnlyTwoAndFourExpand) {
    // Collapsed first, so that the expansion seen next can be put down to the mode change.
    panel->setIsExpanded(false);
    panel->setExposureMode(2);  // from 1: expands
    EXPECT_TRUE(panel->isExpanded());
    EXPECT_FALSE(panel->evAddButton()->isHidden());
    EXPECT_FALSE(panel->isManualSwitchOn());
    // Collapsed again: going from 2 to 4 stays between two modes that both allow expansion, and
    // must not reopen a panel that was closed in the meantime.
    panel->setIsExpanded(false);
    panel->setExposureMode(4);  // from 2: stays collapsed
    EXPECT_FALSE(panel->isExpanded());
    settle();
    EXPECT_TRUE(panel->isoSlider()->isUserInteractionEnabled());
    EXPECT_TRUE(panel->evAddButton()->isHidden());
    EXPECT_TRUE(panel->evSubButton()->isHidden());
    EXPECT_TRUE(panel->evResetButton()->isHidden());
    EXPECT_TRUE(panel->isManualSwitchOn());
    EXPECT_TRUE(panel->manualSwitch()->isOn());
    EXPECT_EQ(panel->evValueLabel()->text(), "0") << "mode 4 shows the camera's real EV";
    panel->setExposureMode(6);  // changes nothing
    EXPECT_EQ(panel->exposureMode(), 4);
    EXPECT_TRUE(panel->isManualSwitchOn());
    // Covers every mode change above. If setExposureMode reported to the delegate, a mode received
    // from the camera would be sent straight back to it.
    EXPECT_TRUE(recorder->take().empty()) << "the camera's mode coming back sends nothing";
}

TEST_F(AdvancedView, TheManualSwitchAsksForModeFourOrTwo) {
    analytics::RecordingSink sink;
    show();
    // The panel is still in mode 1 here, so the switch is off and the tap asks for manual, mode 4.
    tap(*panel->manualSwitch());
    EXPECT_EQ(recorder->take(), (std::vector<std::string>{"mode 4"}));
    // Plays the camera's answer to the request. The switch is now on because of the mode, so the
    // next tap asks for mode 2.
    panel->setExposureMode(4);
    tap(*panel->manualSwitch());
    EXPECT_EQ(recorder->take(), (std::vector<std::string>{"mode 2"}));
    // Guards the indexing below. The first and last events are compared rather than the full list,
    // so further events in between are allowed.
    ASSERT_GE(sink.events().size(), 2u);
    EXPECT_EQ(sink.events()[0].name, "FPV_LeftBarView_CameraAdvancedView_Button_ManualSwitchON");
    EXPECT_EQ(sink.events().back().name, "FPV_LeftBarView_CameraAdvancedView_Button_ManualSwitchOFF");
}

TEST_F(AdvancedView, ShutterBoundsArePackedBeforeTheyAreLookedUp) {
    auto picker = panel->shutterPickerView();
    // The camera reports raw records: 1/500 and 1/60 lie at list indexes 1 and 4.
    panel->upDateShutterBounds(ShutterSpeedValue::make(500, true, 0), ShutterSpeedValue::make(60, true, 0));
    EXPECT_EQ(picker->lowerBound(), 1);
    EXPECT_EQ(picker->higherBound(), 4);
    // With bounds 1 to 4, index 0 (1/1000) is too fast and index 3 (1/125) lies inside.
    EXPECT_TRUE(picker->isOutOfBound(0));
    EXPECT_FALSE(picker->isOutOfBound(3));
    // One bound not in the list clears both.
    panel->upDateShutterBounds(ShutterSpeedValue::make(500, true, 0), ShutterSpeedValue::make(8000, true, 0));
    // 1/500 is in the list but 1/8000 is not. Keeping the half that was found would leave a range
    // with one stale end, so both go back to 0.
    EXPECT_EQ(picker->lowerBound(), 0);
    EXPECT_EQ(picker->higherBound(), 0);
}

TEST_F(AdvancedView, TheShutterPickerSendsTheRecordAndTheCameraValueMovesIt) {
    analytics::RecordingSink sink;
    auto picker = panel->shutterPickerView();
    EXPECT_EQ(panel->numberOfItemsInPickerView(*picker), kShutters.size());
    // The panel is the picker's data source as well as its delegate; these calls are made by hand
    // in place of the picker.
    EXPECT_EQ(panel->pickerViewTitleForItem(*picker, 2), "1/250");
    panel->pickerViewDidSelectItem(*picker, 3);
    EXPECT_EQ(recorder->take(), (std::vector<std::string>{"shutter 1 125f"}));
    panel->pickerViewDidSelectItem(*picker, 3);  // the current item again
    panel->pickerViewDidSelectItem(*picker, 40);  // past the list
    EXPECT_TRUE(recorder->take().empty());
    // Each of the three selections is logged, although just the first one changed anything and
    // reached the delegate.
    EXPECT_EQ(sink.events().size(), 3u);
    EXPECT_EQ(sink.events()[0].name, "FPV_LeftBarView_CameraAdvancedView_Picker_ShutterValue");

    panel->updateShutter(ShutterSpeedValue::make(30, true, 0));
    EXPECT_EQ(panel->shutterObject()->curValue(), 5u);
    EXPECT_EQ(panel->shutterDisplayLabel()->text(), "1/30");
    panel->updateShutter(ShutterSpeedValue::make(7, true, 0));  // not listed: unchanged
    EXPECT_EQ(panel->shutterObject()->curValue(), 5u);

    // While the picker is held, the camera's value does not move it; the repeat reads it.
    panel->pickerViewBeginSelect(*picker);
    // The new value is held back from the label but not lost: once the hold ends,
    // updateShutterSlider brings it in and the label goes from 1/30 to 1/1000.
    panel->updateShutter(ShutterSpeedValue::make(1000, true, 0));
    EXPECT_EQ(panel->shutterDisplayLabel()->text(), "1/30");
    panel->pickerVieweEndSelect(*picker);
    panel->updateShutterSlider();
    EXPECT_EQ(panel->shutterDisplayLabel()->text(), "1/1000");
}

TEST_F(AdvancedView, TheIsoSliderRepeatsEveryThreeTenthsAndCommitsOnRelease) {
    analytics::RecordingSink sink;
    show();
    panel->setExposureMode(4);
    settle();
    auto slider = panel->isoSlider();
    auto iso = panel->isoObject();
    ASSERT_EQ(iso->curValue(), 0u);
    panel->sliderDown(*slider);
    // Asking the object for the position of an index keeps the test free of the slider's scale.
    // Index 3 is device value 4, labelled 800.
    slider->setValue(iso->percentForIndex(3));
    // Called by hand in place of the slider's change event. It updates the label and clicks at
    // once, but sends nothing; sending is left to the repeat.
    panel->isoChange();
    EXPECT_EQ(panel->isoValueLabel()->text(), "800");
    EXPECT_EQ(clicks("click.mp3"), 1);
    // 0.29 s and then 0.02 s more bracket the first repeat at 0.3 s: silent just before it, one
    // command just after.
    step(0.29);
    EXPECT_TRUE(recorder->calls.empty());
    step(0.02);
    EXPECT_EQ(recorder->take(), (std::vector<std::string>{"iso 4"}));
    // Brings the clock to 0.61 s, past the second repeat at 0.6 s. The value has already been
    // sent, so the repeat stays quiet.
    step(0.3);  // unchanged: nothing more
    EXPECT_TRUE(recorder->calls.empty());
    // isoChange is not called this time, so the command below shows that sliderUp reads the slider
    // itself and does not wait for the next repeat.
    slider->setValue(iso->percentForIndex(2));
    panel->sliderUp(*slider);
    EXPECT_EQ(recorder->take(), (std::vector<std::string>{"iso 3"}));
    EXPECT_FALSE(panel->isRepeating());
    // Long enough for three more repeats, had the timer survived the release.
    step(1.0);
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(panel->isoDisplayLabel()->text(), "400");

    // The camera's value moves the slider; the label follows the thumb.
    panel->updateISO(6);
    EXPECT_EQ(iso->curValue(), 5u) << "outside video the last ISO is above the limit";
    EXPECT_NEAR(panel->isoValueLabel()->center().x, UISliderZYRUIKit::centerByThumb(*slider).x, 1e-6);
    std::vector<std::string> names;
    for (const auto& e : sink.events()) names.push_back(e.name);
    // One event per gesture step: the repeats and the value coming from the camera are not logged.
    EXPECT_EQ(names, (std::vector<std::string>{"FPV_LeftBarView_CameraAdvancedView_Button_SliderDown",
                                               "FPV_LeftBarView_CameraAdvancedView_Button_ISOChange",
                                               "FPV_LeftBarView_CameraAdvancedView_Button_SliderUp"}));
}

TEST_F(AdvancedView, AutomaticModesShowTheRealIso) {
    panel->setExposureMode(2);
    CaptureRealOsd real{};
    real.iso = 400;
    real.exposureCompensation = 16;
    panel->updateRealOsd(real);
    settle();
    EXPECT_EQ(panel->isoValueLabel()->text(), "400");
    // The position matches the ISO divided by the highest one on offer, not the list index: 400 /
    // 1600 is 0.25. In video 3200 becomes available, so the same ISO moves to 400 / 3200, or
    // 0.125.
    EXPECT_DOUBLE_EQ(panel->isoSlider()->value(), 0.25);
    panel->setIsVideoRecord(true);
    settle();
    EXPECT_DOUBLE_EQ(panel->isoSlider()->value(), 0.125);
    // Mode 4 takes its EV text from the camera's real values received above, here 16, and not from
    // the EV list.
    panel->setExposureMode(4);
    EXPECT_EQ(panel->evValueLabel()->text(), stringWithExposureCompensation(16));
}

TEST_F(AdvancedView, EvStepsOnTapAndRepeatsWhileHeld) {
    show();
    panel->setExposureMode(2);
    settle();
    auto ev = panel->evObject();
    // The list has 19 entries and 19 / 2 is 9 in integer division, which is the entry for 0 EV.
    ASSERT_EQ(ev->curValue(), 9u) << "the list starts at valueNum / 2";
    EXPECT_TRUE(panel->evResetButton()->isHidden());
    // A tap shorter than 0.3 s steps once, on release.
    tapDown(*panel->evSubButton());
    step(0.2);
    EXPECT_TRUE(recorder->calls.empty());
    tapUp(*panel->evSubButton());
    // One step down from index 9 is index 8, device value 15, so the delegate gets 15 while the
    // label shows the list's name for it.
    EXPECT_EQ(recorder->take(), (std::vector<std::string>{"ev 15"}));
    EXPECT_EQ(panel->evValueLabel()->text(), "ev-1");
    EXPECT_EQ(clicks("click.mp3"), 1);
    settle();
    // Reset appears once the EV has left the middle of the list.
    EXPECT_FALSE(panel->evResetButton()->isHidden());
    // A 1 s hold steps at 0.3, 0.6 and 0.9 s, and not again on release.
    tapDown(*panel->evAddButton());
    step(1.0);
    tapUp(*panel->evAddButton());
    // Starting from index 8, the three repeats reach 9, 10 and 11, which are device values 16, 17
    // and 18. A fourth entry would mean that the release had stepped as well.
    EXPECT_EQ(recorder->take(), (std::vector<std::string>{"ev 16", "ev 17", "ev 18"}));
    step(1.0);
    EXPECT_TRUE(recorder->calls.empty());
    // Reset goes back to index 9 with the other click; at 9 it does nothing.
    tap(*panel->evResetButton());
    EXPECT_EQ(recorder->take(), (std::vector<std::string>{"ev 16"}));
    EXPECT_EQ(clicks("click.wav"), 1);
    panel->evResetAction();
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(clicks("click.wav"), 1);
}

TEST_F(AdvancedView, EvHeldAtTheEndOfTheListDoesNothingUntilRelease) {
    panel->setExposureMode(2);
    // 18 is the last of the 19 indexes, so there is no step up from here.
    panel->evObject()->setCurValue(18);
    // Clicks are compared with this earlier count, because a step that goes nowhere must also stay
    // silent.
    const int before = clicks("click.mp3");
    panel->evAddButtonDown();
    step(1.0);
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(clicks("click.mp3"), before);
    panel->evAddAction();  // touch-up: still nothing to step
    EXPECT_TRUE(recorder->calls.empty());
    // Dragging off the button stops the repeat without a step.
    panel->evSubButtonDown();
    panel->evSubCancel();
    step(1.0);
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(panel->evObject()->curValue(), 18u);
}

TEST_F(AdvancedView, VideoOffersTheLastIsoAndTheFormatsShutterLimit) {
    auto iso = panel->isoObject();
    auto shutter = panel->shutterObject();
    panel->setIsVideoRecord(false);
    // maxValueNum is the highest index that may be chosen, not a count: of the six ISO entries,
    // video offers up to index 5 and the other modes stop at 4, which is 1600.
    EXPECT_EQ(iso->maxValueNum(), 4);
    panel->setIsVideoRecord(true);
    EXPECT_EQ(iso->maxValueNum(), 5);
    EXPECT_EQ(shutter->maxValueNum(), 7) << "without a video format the shutter limit stays";
    // Index 5 is allowed in video alone, so leaving video has to bring it down or the selection
    // would lie past the limit.
    iso->setCurValue(5);
    panel->setIsVideoRecord(false);
    EXPECT_EQ(iso->maxValueNum(), 4);
    EXPECT_EQ(iso->curValue(), 4u) << "leaving video pulls the index back to the new limit";

    // In video mode the format's limit applies; leaving video lifts it again.
    fnd::Data format{0, 0, 0, 0, 0};
    panel->updateVideoFormat(format);
    EXPECT_EQ(shutter->maxValueNum(), 7) << "outside video the format is only kept";
    panel->setIsVideoRecord(true);
    // The expected limit is computed by the object itself, so the test checks that the panel
    // applies it and not which shutter speed belongs to the format.
    const int limit = shutter->maxValueNumWithVideoFormat(format);
    EXPECT_EQ(shutter->maxValueNum(), limit);
    // The limit is an index and the picker wants a count, hence the one more: a limit of 7 means
    // all 8 entries.
    EXPECT_EQ(panel->numberOfItemsInPickerView(*panel->shutterPickerView()), static_cast<unsigned>(limit + 1));
    panel->setIsVideoRecord(false);
    EXPECT_EQ(shutter->maxValueNum(), 7);
}

TEST_F(AdvancedView, IndexesPastTheListReadAsNoValue) {
    panel->setExposureMode(4);
    // 40 is past the end of all three lists, which have 6, 8 and 19 entries. The object keeps such
    // an index, so everything that reads a name or value has to check the range first.
    panel->isoObject()->setCurValue(40);
    panel->updateISOSlider();
    EXPECT_EQ(panel->isoValueLabel()->text(), "");
    panel->shutterObject()->setCurValue(40);
    panel->updateShutterSlider();
    EXPECT_EQ(panel->shutterDisplayLabel()->text(), "");
    panel->evObject()->setCurValue(40);
    // Going from mode 4 to 2 makes the EV label read from the list again, this time with the bad
    // index.
    panel->setExposureMode(2);
    EXPECT_EQ(panel->evValueLabel()->text(), "");
    // A step from there sends nothing and no repeat reads past the list.
    panel->evAddButtonDown();
    panel->evAddAction();
    panel->evSubButtonDown();
    panel->evSubAction();
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(AdvancedView, TheDialHighlightsIsoOrEv) {
    auto isoLabel = panel->isoValueLabel();
    auto evLabel = panel->evValueLabel();
    // The parameter picks the label: 0 is ISO, 2 is EV, and 1 highlights neither.
    panel->changeRemoteControlParam(0);
    EXPECT_EQ(panel->currentLabel(), isoLabel);
    EXPECT_EQ(isoLabel->textColor(), UIColorZYRUIKit::zyrBrilliantBlueColor());
    // The highlighted label grows for 0.3 s up to 1.2 times its size and takes the same time to
    // shrink back.
    step(0.3);
    EXPECT_NEAR(isoLabel->transform().a, 1.2, 1e-3);
    step(0.3);
    EXPECT_NEAR(isoLabel->transform().a, 1.0, 1e-3);
    panel->changeRemoteControlParam(2);
    EXPECT_EQ(panel->currentLabel(), evLabel);
    // Moving the highlight must restore the previous label's colour, or two labels would look
    // selected.
    EXPECT_EQ(isoLabel->textColor(), ui::Color::white());
    EXPECT_EQ(evLabel->textColor(), UIColorZYRUIKit::zyrBrilliantBlueColor());
    panel->changeRemoteControlParam(1);
    EXPECT_EQ(panel->currentLabel(), nullptr);
    EXPECT_EQ(evLabel->textColor(), ui::Color::white());
    settle();
}

TEST_F(AdvancedView, CollapsedTheMiniTabOutsideTheBoundsTakesTheTouch) {
    show();
    panel->setIsShowMore(true);
    panel->leftSwipeAction();  // with the more list out: collapses
    settle();
    EXPECT_FALSE(panel->isExpanded());
    EXPECT_FALSE(panel->isShowMore());
    // With no width left, the mini tab lies outside the panel's bounds, where ordinary hit testing
    // would not look. The tap below works because the panel's own hitTest offers the touch to the
    // tab.
    EXPECT_EQ(panel->bounds().size.width, 0);
    EXPECT_FALSE(panel->miniView()->isHidden());
    tap(*panel->miniView());
    settle();
    EXPECT_TRUE(panel->isExpanded());
    // Centred at x 510, a panel 220 wide reaches from 400 to 620, so the point at 390 checked
    // below lies 10 to the left of it.
    EXPECT_EQ(panel->bounds().size.width, 220);
    EXPECT_TRUE(panel->miniView()->isHidden());
    // Expanded, a touch beside the panel is not its own.
    EXPECT_EQ(panel->hitTest(panel->convertPointFrom({390, 150}, nullptr), nullptr), nullptr);
}


// ---- The more list and its value views, from the shipped settings file

class AdvancedMore : public AdvancedView {
protected:
    // Loads the panel a second time, replacing the small lists with the shipped ones, and shows
    // it. The delegate is already set by now, so anything sent here would turn up in the first
    // take().
    void SetUp() override {
        AdvancedView::SetUp();
        panel->initDict(ZYRCameraAdvancedSettingDict());
        show();
    }
    // Rows are looked up by parameter name, so the tests do not depend on their order in the
    // settings file.
    unsigned row(const std::string& name) const { return moreRowOf(panel->moreObject(), name); }
    // Reports a press on a row the way the more list would, then lets the panel finish moving
    // before the test looks at it.
    void press(const std::string& name) {
        panel->advancedMoreViewPressButtonWithIndex(*panel->moreView(), row(name));
        settle();
    }
};

TEST_F(AdvancedMore, EveryRowHasItsViewAndTheSpecialNamesTheirKinds) {
    // Value views and list rows run parallel, one view per row, so a row's index also finds its
    // view.
    ASSERT_EQ(panel->moreExtraViewArray().size(), panel->moreObject().size());
    EXPECT_EQ(panel->moreView()->objectArray().size(), panel->moreObject().size());
    EXPECT_NE(std::dynamic_pointer_cast<ZYRCameraAdvancedMoreExtraWhiteBalanceView>(panel->moreExtraView(kParam_Camera_WhiteBalance)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ZYRCameraAdvancedMoreExtraPhotoStyleView>(panel->moreExtraView(kParam_Camera_PictureStyle)), nullptr);
    // Here the digital filter is a plain grid (the FN panel shows pictures).
    EXPECT_EQ(panel->moreExtraView(kParam_Camera_DigitalFilter)->className(), "ZYRCameraAdvancedMoreExtraView");
    // The views are all created up front inside the container and kept hidden; opening a row
    // unhides its view rather than building one.
    for (const auto& v : panel->moreExtraViewArray()) {
        EXPECT_TRUE(v->isHidden());
        EXPECT_EQ(v->superview(), panel->moreExtraContainerView());
    }
    EXPECT_EQ(panel->moreObject()[row(kParam_Camera_VideoFormat)]->curValueGroup(), 1u);
}

TEST_F(AdvancedMore, ARowOpensItsValueViewAndPressedAgainClosesIt) {
    // The button is found by position, as the last subview of the fast view, so another view added
    // after it would break this tap.
    tap(*panel->fastView()->subviews().back());  // the more button
    settle();
    ASSERT_TRUE(panel->isShowMore());
    // The two lists share one space: the more list slides in to y 0 and pushes the fast view out
    // above it.
    EXPECT_EQ(frameByBounds(*panel->moreView()).y(), 0);
    EXPECT_LT(frameByBounds(*panel->fastView()).y(), 0);
    press(kParam_Camera_WhiteBalance);
    EXPECT_TRUE(panel->isShowMoreExtra());
    EXPECT_FALSE(panel->moreExtraContainerView()->isHidden());
    EXPECT_EQ(panel->currentMoreExtraView(), panel->moreExtraView(kParam_Camera_WhiteBalance));
    EXPECT_FALSE(panel->currentMoreExtraView()->isHidden());
    EXPECT_EQ(recorder->take(), (std::vector<std::string>{"extra on"}));
    press(kParam_Camera_PictureStyle);  // another row: the views swap, the panel stays out
    EXPECT_TRUE(panel->moreExtraView(kParam_Camera_WhiteBalance)->isHidden());
    EXPECT_FALSE(panel->moreExtraView(kParam_Camera_PictureStyle)->isHidden());
    EXPECT_TRUE(recorder->take().empty());
    press(kParam_Camera_PictureStyle);
    EXPECT_FALSE(panel->isShowMoreExtra());
    EXPECT_EQ(panel->moreView()->selectedIndex(), kZYRCameraNoSelectionIndex);
    EXPECT_EQ(recorder->take(), (std::vector<std::string>{"extra off"}));
    // The pull-down closes the list; a closed list cannot show a value view.
    panel->advancedMoreViewNeedTurnBack(*panel->moreView());
    settle();
    EXPECT_FALSE(panel->isShowMore());
    EXPECT_EQ(frameByBounds(*panel->fastView()).y(), 0);
    // The list is closed at this point, so the request is refused and the flag stays false.
    panel->setIsShowMoreExtra(true);
    EXPECT_FALSE(panel->isShowMoreExtra());
}

TEST_F(AdvancedMore, ATouchOutsideClosesTheValueViewButOneOnItStays) {
    panel->setIsShowMore(true);
    press(kParam_Camera_VideoFormat);
    ASSERT_TRUE(panel->isShowMoreExtra());
    auto view = panel->moreExtraView(kParam_Camera_VideoFormat);
    ASSERT_FALSE(view->cellArray().empty());
    // A cell of the value view, outside the panel's bounds, takes the touch.
    auto cell = view->cellArray().front();
    const ui::Point onCell = panel->convertPointFrom(centerOf(*cell), nullptr);
    // Makes sure that the cell really lies left of the panel's bounds. Otherwise ordinary hit
    // testing would find it and the check below would prove nothing.
    ASSERT_LT(onCell.x, 0);
    auto hit = panel->hitTest(onCell, nullptr);
    ASSERT_NE(hit, nullptr);
    // The touch may land on a label or picture inside the cell, so a descendant counts as well.
    EXPECT_TRUE(hit == cell || hit->isDescendantOf(cell.get()));
    EXPECT_TRUE(panel->isShowMoreExtra());
    // Elsewhere on the live picture: closed, and the touch is not the panel's.
    EXPECT_EQ(panel->hitTest(panel->convertPointFrom({20, 360}, nullptr), nullptr), nullptr);
    EXPECT_FALSE(panel->isShowMoreExtra());
    // The on comes from opening the row and the off from the touch on the picture; the touch on
    // the cell adds nothing.
    EXPECT_EQ(recorder->take(), (std::vector<std::string>{"extra on", "extra off"}));
}

TEST_F(AdvancedMore, ValueChoicesReachTheDelegate) {
    auto wbView = panel->moreExtraView(kParam_Camera_WhiteBalance);
    auto wb = panel->moreObject()[row(kParam_Camera_WhiteBalance)];
    // Keeps the reads of entry 5 here and below within the list.
    ASSERT_GT(wb->valueNum(), 5u);
    ASSERT_EQ(wb->values()[5], 6) << "the custom entry";
    // The custom entry has to carry a colour temperature. None has been chosen yet, so mode 6 goes
    // out with 60, while the ordinary entry on the next line goes out with 0.
    panel->advancedMoreExtraViewObject(*wbView, wb, 5);
    panel->advancedMoreExtraViewObject(*wbView, wb, 0);
    // A temperature picked in the view itself also goes out as mode 6, now with the chosen 45.
    panel->didMoreExtraWhiteBalanceViewSelectWhiteBalanceValue(
        *std::dynamic_pointer_cast<ZYRCameraAdvancedMoreExtraWhiteBalanceView>(wbView), 45);
    auto style = std::dynamic_pointer_cast<ZYRCameraAdvancedMoreExtraPhotoStyleView>(panel->moreExtraView(kParam_Camera_PictureStyle));
    panel->didMoreExtraPhotoStyleViewSelectContrast(*style, -2);
    panel->didMoreExtraPhotoStyleViewSelectSaturation(*style, 3);
    panel->didMoreExtraPhotoStyleViewSelectSharpness(*style, 1);
    auto format = panel->moreObject()[row(kParam_Camera_VideoFormat)];
    panel->advancedMoreExtraViewObject(*panel->moreExtraView(kParam_Camera_VideoFormat), format, 1);
    // valueNum is one past the last index. This call and the one with a null object must be
    // dropped, which is why the expected list ends with the format at index 1.
    panel->advancedMoreExtraViewObject(*panel->moreExtraView(kParam_Camera_VideoFormat), format, format->valueNum());
    panel->advancedMoreExtraViewObject(*panel->moreExtraView(kParam_Camera_VideoFormat), nullptr, 0);
    EXPECT_EQ(recorder->take(),
              (std::vector<std::string>{"wb 6 60", "wb " + std::to_string(wb->values()[0]) + " 0", "wb 6 45",
                                        "Camera_Contrast -2", "Camera_Saturation 3", "Camera_Sharpe 1",
                                        "Camera_VideoFormat " + std::to_string(format->values()[1])}));
}

TEST_F(AdvancedMore, CameraValuesMoveTheMarksAndTheVideoStandardSwapsTheFormats) {
    auto wb = panel->moreObject()[row(kParam_Camera_WhiteBalance)];
    auto wbView = std::dynamic_pointer_cast<ZYRCameraAdvancedMoreExtraWhiteBalanceView>(panel->moreExtraView(kParam_Camera_WhiteBalance));
    // The mode sits in the low byte and the temperature in the high byte: 6 and 45 pack to 45 *
    // 256 + 6 = 11526. Mode 6 is then found at index 5 of the list.
    panel->updateWhiteBalance(static_cast<std::uint16_t>(6 | (45 << 8)));
    EXPECT_EQ(wb->curValue(), 5u);
    EXPECT_EQ(wbView->whiteBalanceValue(), 45);
    EXPECT_EQ(wbView->selectedIndex(), 5);
    panel->updateWhiteBalance(static_cast<std::uint16_t>(6 | (70 << 8)));  // the same mode: temperature not taken
    EXPECT_EQ(wbView->whiteBalanceValue(), 45);
    panel->updateParam("Camera_Nothing", fnd::Value(1));  // ignored

    auto style = std::dynamic_pointer_cast<ZYRCameraAdvancedMoreExtraPhotoStyleView>(panel->moreExtraView(kParam_Camera_PictureStyle));
    panel->updateContrast(-2);
    // 9 is above the range of the style view, which stops at 3, so the value is pulled back to 3
    // rather than dropped.
    panel->updateSaturation(9);
    panel->updateSharpness(1);
    EXPECT_EQ(style->contrast(), -2);
    EXPECT_EQ(style->saturation(), 3);
    EXPECT_EQ(style->sharpness(), 1);

    auto format = panel->moreObject()[row(kParam_Camera_VideoFormat)];
    // The video standard picks which group of formats the row offers: type 1 selects group 2 and
    // type 0 selects group 1, the group it started with.
    panel->setNTSCPALType(1);
    EXPECT_EQ(format->curValueGroup(), 2u);
    panel->setNTSCPALType(0);
    EXPECT_EQ(format->curValueGroup(), 1u);
    EXPECT_EQ(panel->ntscPalType(), 0);
}

}  // namespace
