/*
 * Builds a demo screen in code and runs it as an application. A factory makes the controller; its
 * view is created and coloured first, then filled once with a title, a scrolling column of cards,
 * a gauge, a switch and a slider, all placed by fixed coordinates. The view tree owns these
 * widgets, and the controller keeps just a weak reference to the gauge so that it can start a
 * pulsing animation after the screen has appeared.
 */
#include "ui/sample/SampleScreen.h"

#include <cmath>
#include <string>

#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Canvas.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Switch.h"
#include "ui/View.h"
#include "ui/ViewController.h"

namespace ui::sample {

namespace {

// A round gauge drawn with the canvas; its needle layer spins forever.
class Gauge : public View {
public:
    explicit Gauge(const Rect& frame) : View(frame) {
        needle_ = ShapeLayer::make();
        // The layer covers the whole view, so the path can use the view's own coordinates: in a
        // 160 by 160 gauge the needle runs from (80, 80) up to (80, 12).
        needle_->setFrame(bounds());
        Path p;
        p.moveTo({bounds().midX(), bounds().midY()});
        p.lineTo({bounds().midX(), 12});
        needle_->setPath(p);
        needle_->setStrokeColor(Color::rgb(255, 80, 60));
        needle_->setLineWidth(3);
        needle_->setLineCap("round");
        layer()->addSublayer(needle_);
        // A full turn ends at the angle it began with, and linear timing keeps the speed constant,
        // so no jerk shows where one 3-second turn meets the next.
        auto spin = BasicAnimation::make("transform.rotation.z", 0.0, 2 * M_PI, 3.0, TimingFunction::linear());
        spin->repeatCount = std::numeric_limits<float>::infinity();
        needle_->addAnimation(spin, "spin");
    }
    bool drawsContent() const override { return true; }
    void drawRect(Canvas& c, const Rect& r) override {
        Rect ring = r.insetBy(4, 4);
        c.setFillColor(Color::gray(0.15));
        c.fillEllipse(ring);
        c.setStrokeColor(Color::rgb(0, 190, 255));
        c.setLineWidth(4);
        c.setLineCap(LineCap::Round);
        // The arc sweeps 1.5 pi, three quarters of a circle, and the unit text goes near the
        // bottom of the ring. For a 152-point ring the radius is 70, which keeps the 4-point
        // stroke inside the filled disc of radius 76.
        c.strokePath(Path::arc(ring.center(), ring.width() / 2 - 6, M_PI * 0.75, M_PI * 2.25, true));
        c.drawText("m/s", {ring.midX() - 12, ring.maxY() - 30}, Font::systemFont(11), Color::lightGray());
    }

private:
    std::shared_ptr<ShapeLayer> needle_;
};

class SampleController : public ViewController {
public:
    std::string className() const override { return "SampleController"; }
    void loadView() override {
        // The base call has to come first, because it supplies the view that is coloured next.
        ViewController::loadView();
        view()->setBackgroundColor(Color::gray(0.08));
    }
    void viewDidLoad() override {
        Rect b = view()->bounds();
        auto title = std::make_shared<Label>(Rect{20, 14, 300, 28});
        title->setText("Flight check");
        title->setFont(Font::boldSystemFont(22));
        title->setTextColor(Color::white());
        view()->addSubview(title);

        // Starting at 52 and 64 shorter than the view, the list leaves 12 points free at the
        // bottom; the flexible height lets it follow later size changes.
        auto scroll = std::make_shared<ScrollView>(Rect{20, 52, 360, b.height() - 64});
        scroll->setAutoresizingMask(FlexibleHeight);
        const char* items[] = {"Remote controller", "Aircraft battery", "Gimbal", "Camera card", "Compass",
                               "GPS signal", "Video link", "Flight mode"};
        double y = 0;
        int i = 0;
        for (const char* name : items) {
            auto card = std::make_shared<View>(Rect{0, y, 340, 64});
            card->setBackgroundColor(Color::gray(0.18));
            card->layer()->setCornerRadius(10);
            card->layer()->setShadowOpacity(0.37);
            card->layer()->setShadowOffset({0, 5});
            card->layer()->setShadowRadius(5);
            auto label = std::make_shared<Label>(Rect{14, 10, 220, 22});
            label->setText(name);
            label->setFont(Font::systemFont(16));
            label->setTextColor(Color::white());
            auto state = std::make_shared<Label>(Rect{14, 34, 220, 18});
            // Every third card gets the warning text and colour: indexes 2 and 5, "Gimbal" and
            // "GPS signal".
            state->setText(i % 3 == 2 ? "Check needed" : "Normal");
            state->setFont(Font::systemFont(12));
            state->setTextColor(i % 3 == 2 ? Color::rgb(255, 180, 0) : Color::rgb(80, 220, 120));
            auto button = std::make_shared<Button>(Rect{250, 16, 76, 32}, ButtonType::Custom);
            button->setTitle("Details");
            button->setTitleColor(Color::white());
            button->setBackgroundColor(Color::rgb(0, 122, 255));
            button->layer()->setCornerRadius(6);
            // The action holds the label weakly, so a button that outlives it does nothing when
            // tapped. A tap replaces the text alone; the colour chosen above stays.
            std::weak_ptr<Label> weakState = state;
            button->addAction([weakState](Control&, const Event*) {
                if (auto s = weakState.lock()) s->setText("Checked");
            }, ControlEventTouchUpInside);
            card->addSubview(label);
            card->addSubview(state);
            card->addSubview(button);
            scroll->addSubview(card);
            // Each step is the 64-point card plus a 10-point gap.
            y += 74;
            ++i;
        }
        // After eight cards y is 592, so the content ends 10 points below the last card's edge at
        // 582.
        scroll->setContentSize({340, y});
        view()->addSubview(scroll);

        auto gauge = std::make_shared<Gauge>(Rect{420, 60, 160, 160});
        view()->addSubview(gauge);
        gauge_ = gauge;

        auto sw = std::make_shared<Switch>();
        sw->setFrame({420, 250, 51, 31});
        sw->setOn(true);
        view()->addSubview(sw);
        auto swLabel = std::make_shared<Label>(Rect{480, 254, 160, 24});
        swLabel->setText("Beginner mode");
        swLabel->setTextColor(Color::white());
        view()->addSubview(swLabel);

        auto slider = std::make_shared<Slider>(Rect{420, 300, 200, 30});
        slider->setValue(0.6);
        view()->addSubview(slider);
    }
    void viewDidAppear(bool) override {
        // The gauge breathes: a block animation that repeats and reverses.
        if (auto g = gauge_.lock())
            View::animate(1.2, 0, AnimationRepeat | AnimationAutoreverse | AnimationCurveEaseInOut,
                          [g] { g->setTransform(AffineTransform::scale(1.08, 1.08)); });
    }

private:
    // Empty until viewDidLoad has run; viewDidAppear locks it and skips the animation if the gauge
    // is gone.
    std::weak_ptr<View> gauge_;
};

}  // namespace

std::shared_ptr<ViewController> makeSampleController() { return std::make_shared<SampleController>(); }

int runSample(int argc, char** argv) {
    ApplicationOptions o;
    o.title = "UI sample";
    // The factory itself is passed, not a controller, so none is created before the application
    // asks for one.
    return Application::run(argc, argv, makeSampleController, o);
}

}  // namespace ui::sample
