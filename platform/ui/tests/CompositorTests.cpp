#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ui/Canvas.h"
#include "ui/Compositor.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/testing/ScreenTest.h"
#include "ui/View.h"
#include "ui/Window.h"

using namespace ui;

namespace {

class Pixels : public ui::testing::ScreenTest {
protected:
    static bool near(Color a, Color b, double eps = 0.03) { return colorDistance(a, b) <= eps; }
    // What the last frame left equals a full redraw.
    void expectSameAsFullRedraw() {
        auto& comp = window().compositor();
        const auto partial = comp.image();
        comp.invalidate();
        render();
        EXPECT_EQ(partial->rgbaBytes(), comp.image()->rgbaBytes());
    }
    // The map's home line: a long thin rasterized layer at an angle, its border filling it, in a plain holder.
    static std::shared_ptr<View> lineHolder(Rect frame, Point position, double angle) {
        auto holder = std::make_shared<View>(frame);
        auto line = std::make_shared<Layer>();
        line->setBounds({0, 0, 560, 4});
        line->setPosition(position);
        line->setBorderColor(Color::rgb(255, 168, 0));
        line->setBorderWidth(2);
        line->setShouldRasterize(true);
        line->setAffineTransform(AffineTransform::rotation(angle));
        holder->layer()->addSublayer(line);
        return holder;
    }
};

TEST_F(Pixels, BackgroundCornerRadiusBorderAndOpacity) {
    auto v = std::make_shared<View>(Rect{100, 100, 100, 60});
    v->setBackgroundColor(Color::red());
    v->layer()->setCornerRadius(20);
    v->layer()->setBorderWidth(4);
    v->layer()->setBorderColor(Color::blue());
    auto root = std::make_shared<View>(window().bounds());
    root->setBackgroundColor(Color::white());
    root->addSubview(v);
    showView(root);
    EXPECT_TRUE(near(pixelAt({150, 130}), Color::red()));
    EXPECT_TRUE(near(pixelAt({101, 101}), Color::white()));  // outside the rounded corner
    EXPECT_TRUE(near(pixelAt({150, 101}), Color::blue()));   // border on the top edge
    v->setAlpha(0.5);
    Color half = pixelAt({150, 130});
    EXPECT_NEAR(half.g, 0.5, 0.03);
    EXPECT_NEAR(half.r, 1.0, 0.03);
}

TEST_F(Pixels, ShadowFallsBelowAndMaskClips) {
    auto root = std::make_shared<View>(window().bounds());
    root->setBackgroundColor(Color::white());
    auto card = std::make_shared<View>(Rect{100, 100, 100, 50});
    card->setBackgroundColor(Color::white());
    card->layer()->setShadowOpacity(0.37);
    card->layer()->setShadowOffset({0, 5});
    card->layer()->setShadowRadius(5);
    root->addSubview(card);
    showView(root);
    Color below = pixelAt({150, 153});
    Color above = pixelAt({150, 97});
    EXPECT_LT(below.r, 0.95);
    EXPECT_GT(above.r, below.r);
    // A circular mask on a square.
    auto sq = std::make_shared<View>(Rect{300, 100, 100, 100});
    sq->setBackgroundColor(Color::green());
    auto mask = ShapeLayer::make();
    mask->setFrame({0, 0, 100, 100});
    mask->setPath(Path::ellipse({0, 0, 100, 100}));
    sq->layer()->setMask(mask);
    root->addSubview(sq);
    EXPECT_TRUE(near(pixelAt({350, 150}), Color::green()));
    EXPECT_TRUE(near(pixelAt({302, 102}), Color::white()));
}

TEST_F(Pixels, ShapeGradientAndContents) {
    auto root = std::make_shared<View>(window().bounds());
    root->setBackgroundColor(Color::black());
    showView(root);
    auto shape = ShapeLayer::make();
    shape->setFrame({10, 10, 100, 100});
    Path tri;
    tri.moveTo({0, 0});
    tri.lineTo({100, 0});
    tri.lineTo({0, 100});
    tri.close();
    shape->setPath(tri);
    shape->setFillColor(Color::yellow());
    root->layer()->addSublayer(shape);
    EXPECT_TRUE(near(pixelAt({20, 20}), Color::yellow()));
    EXPECT_TRUE(near(pixelAt({100, 100}), Color::black()));
    auto grad = GradientLayer::make();
    grad->setFrame({200, 10, 100, 100});
    grad->setColors({Color::red(), Color::blue()});
    root->layer()->addSublayer(grad);
    Color top = pixelAt({250, 11}), bottom = pixelAt({250, 108});
    EXPECT_GT(top.r, 0.9);
    EXPECT_GT(bottom.b, 0.9);
    // Contents from an outside renderer: a new image per frame.
    auto ext = Layer::make();
    ext->setFrame({400, 10, 64, 32});
    root->layer()->addSublayer(ext);
    std::vector<std::uint8_t> rgba(16 * 8 * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 255, rgba[i + 3] = 255;
    ext->setContents(Image::fromRGBA(rgba.data(), 16, 8));
    EXPECT_TRUE(near(pixelAt({430, 25}), Color::red()));
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 0, rgba[i + 1] = 255;
    ext->setContents(Image::fromRGBA(rgba.data(), 16, 8));
    EXPECT_TRUE(near(pixelAt({430, 25}), Color::green()));
}

TEST_F(Pixels, PerspectiveRotationNarrowsTheLayer) {
    auto root = std::make_shared<View>(window().bounds());
    root->setBackgroundColor(Color::black());
    auto card = std::make_shared<View>(Rect{200, 100, 200, 100});
    card->setBackgroundColor(Color::white());
    root->addSubview(card);
    showView(root);
    Transform3D t;
    t.m34 = -1.0 / 1000;
    t = Transform3D::rotation(M_PI / 3, 0, 1, 0).concat(t);
    card->layer()->setTransform(t);
    // Turned 60 degrees about y: about half as wide, centred.
    EXPECT_TRUE(near(pixelAt({300, 150}), Color::white()));
    EXPECT_TRUE(near(pixelAt({205, 150}), Color::black()));
    EXPECT_TRUE(near(pixelAt({395, 150}), Color::black()));
    // Hit testing follows the projection.
    EXPECT_EQ(window().hitTest({300, 150}, nullptr), card);
    EXPECT_NE(window().hitTest({205, 150}, nullptr), card);
}

TEST_F(Pixels, PartialRedrawCoversOnlyTheChangeAndMatchesFull) {
    auto root = std::make_shared<View>(window().bounds());
    root->setBackgroundColor(Color::gray(0.2));
    for (int i = 0; i < 20; ++i) {
        auto v = std::make_shared<View>(Rect{10.0 + (i % 5) * 130, 10.0 + (i / 5) * 90, 120, 80});
        v->setBackgroundColor(Color::hsb(i / 20.0, 0.7, 0.9));
        v->layer()->setCornerRadius(8);
        root->addSubview(v);
    }
    showView(root);
    render();
    auto& comp = window().compositor();
    EXPECT_TRUE(comp.render(*window().layer(), 2).redrawnRect.isNull());  // nothing changed
    root->subviews()[7]->setBackgroundColor(Color::white());
    render();
    RenderStats st = comp.lastStats();
    EXPECT_FALSE(st.fullRedraw);
    EXPECT_LE(st.redrawnArea, 125.0 * 85.0);
    EXPECT_GE(st.redrawnArea, 120.0 * 80.0);
    auto partial = comp.image();
    comp.invalidate();
    render();
    auto full = comp.image();
    ASSERT_EQ(partial->pixelWidth(), full->pixelWidth());
    EXPECT_EQ(partial->rgbaBytes(), full->rgbaBytes());
    // Moving a view damages where it was and where it is.
    root->subviews()[0]->setCenter({400, 300});
    render();
    EXPECT_LE(comp.lastStats().redrawnArea, 2 * 125.0 * 85.0);
    auto moved = comp.image();
    comp.invalidate();
    render();
    EXPECT_EQ(moved->rgbaBytes(), comp.image()->rgbaBytes());
}

// A long thin line at an angle (the map's home line): a new one in a plain holder
// view redraws strips along the old and new line, not their boxes, and the
// pixels match a full redraw.
TEST_F(Pixels, ALineAtAnAngleDamagesStripsAlongItself) {
    auto root = std::make_shared<View>(window().bounds());
    root->setBackgroundColor(Color::gray(0.2));
    showView(root);
    auto first = lineHolder({0, 0, 400, 400}, {200, 200}, 0.78);
    root->addSubview(first);
    render();
    auto& comp = window().compositor();
    first->removeFromSuperview();
    root->addSubview(lineHolder({0, 0, 400, 400}, {200, 200}, 0.80));
    render();
    EXPECT_FALSE(comp.lastStats().fullRedraw);
    EXPECT_LT(comp.lastStats().redrawnArea, 0.25 * 400 * 400);
    auto partial = comp.image();
    comp.invalidate();
    render();
    EXPECT_EQ(partial->rgbaBytes(), comp.image()->rgbaBytes());
}

// The home line moving over the map: its strips make a damage of many rects, drawn through
// stretched and one-to-one images and fills, inside holders that clip on whole pixels and off
// them; every frame matches a full redraw (which a part of a stretched image resampled on its own
// did not always).
TEST_F(Pixels, ALineMovingOverImagesAndFillsMatchesAFullRedraw) {
    auto root = std::make_shared<View>(window().bounds());
    root->setBackgroundColor(Color::gray(0.2));
    const auto gradient = [](Size size) {
        ImageContext ctx(size, 2);
        ctx.canvas().drawLinearGradient(Gradient::make({Color(0, 0, 1, 0.9), Color(1, 1, 0, 0.5), Color(0, 1, 0.5, 1)}),
                                        {0, 0}, {size.width, size.height * 0.7});
        return ctx.takeImage();
    };
    for (Rect holderFrame : {Rect{10, 10, 300, 300}, Rect{320.25, 10.5, 250, 300}}) {
        auto holder = std::make_shared<View>(holderFrame);
        holder->setClipsToBounds(true);
        auto stretched = Layer::make();
        stretched->setFrame({-20, 30, 180, 180});  // 100 points of pixels shown larger, as the map's tiles are
        stretched->setContents(gradient({100, 100}));
        auto part = Layer::make();  // a quarter of a tile shown as a whole one (a lower zoom's tile)
        part->setFrame({60, 200, 150, 150});
        part->setContents(gradient({100, 100}));
        part->setContentsRect({0.5, 0, 0.5, 0.5});
        auto exact = Layer::make();
        exact->setFrame({150, 20, 128, 128});
        exact->setContents(gradient({128, 128}));
        auto fill = std::make_shared<View>(Rect{40, 190, 220, 70});
        fill->setBackgroundColor(Color(1, 0, 0, 0.6));
        holder->layer()->addSublayer(stretched);
        holder->layer()->addSublayer(part);
        holder->layer()->addSublayer(exact);
        holder->addSubview(fill);
        root->addSubview(holder);
    }
    showView(root);
    auto& comp = window().compositor();
    // Stretched images are kept resampled from their second frame on: from there every frame matches.
    for (int i = 0; i < 2; ++i) {
        comp.invalidate();
        render();
    }
    std::shared_ptr<View> lineView;
    for (double angle : {0.45, 0.47, 0.52, 2.6}) {
        if (lineView) lineView->removeFromSuperview();
        lineView = lineHolder({0, 0, 600, 400}, {300, 160}, angle);
        root->addSubview(lineView);
        render();
        SCOPED_TRACE(angle);
        if (angle != 0.45) {
            EXPECT_FALSE(comp.lastStats().fullRedraw);
        }
        expectSameAsFullRedraw();
    }
}

// A new image that differs from the old in a part redraws that part only, unless the layer changed
// otherwise too; the pixels match a full redraw.
TEST_F(Pixels, AContentsChangeInAPartRedrawsThatPart) {
    auto root = std::make_shared<View>(window().bounds());
    root->setBackgroundColor(Color::gray(0.2));
    showView(root);
    ImageContext ctx({200, 200}, 2);
    ctx.canvas().drawLinearGradient(Gradient::make({Color(0, 0, 1, 0.8), Color(1, 1, 0, 0.4)}), {0, 0}, {200, 200});
    const auto before = ctx.takeImage();
    auto tile = Layer::make();
    tile->setFrame({50.5, 40, 201, 200});  // a little stretched, as the map's tiles are
    tile->setContents(before);
    root->layer()->addSublayer(tile);
    auto above = std::make_shared<View>(Rect{60, 60, 40, 40});
    above->setBackgroundColor(Color(1, 0, 0, 0.5));
    root->addSubview(above);
    render();
    auto& comp = window().compositor();
    ImageContext patch({10, 10}, 2);
    patch.canvas().fillRect({0, 0, 10, 10}, Color(0, 1, 0, 0.7));
    const auto changed = [&](const std::shared_ptr<Image>& from) { return from->replacingPixels(*patch.takeImage(), 30, 36); };
    const auto after = changed(before);
    tile->setContents(after, Rect{15, 18, 10, 10}.insetBy(-1, -1));
    render();
    EXPECT_FALSE(comp.lastStats().fullRedraw);
    EXPECT_LE(comp.lastStats().redrawnArea, 14.0 * 14.0);
    EXPECT_GE(comp.lastStats().redrawnArea, 10.0 * 10.0);
    expectSameAsFullRedraw();
    // Moved as well: where it was and where it is.
    tile->setContents(before, {15, 18, 10, 10});
    tile->setPosition({tile->position().x + 3, tile->position().y});
    render();
    EXPECT_GE(comp.lastStats().redrawnArea, 200.0 * 200.0);
    expectSameAsFullRedraw();
}

// A frame measures again only what changed and what is below it: a moved holder's child that did not
// change is damaged at its new place, and a change of the child alone redraws the child.
TEST_F(Pixels, AMovedHolderTakesItsUnchangedChildAlong) {
    auto root = std::make_shared<View>(window().bounds());
    root->setBackgroundColor(Color::gray(0.2));
    auto holder = std::make_shared<View>(Rect{100, 100, 50, 50});
    holder->setBackgroundColor(Color::white());
    auto child = std::make_shared<View>(Rect{60, 60, 30, 30});  // outside the holder's bounds
    child->setBackgroundColor(Color(0, 0.5, 1, 1));
    holder->addSubview(child);
    auto other = std::make_shared<View>(Rect{400, 100, 50, 50});
    other->setBackgroundColor(Color::black());
    root->addSubview(holder);
    root->addSubview(other);
    showView(root);
    render();
    auto& comp = window().compositor();
    holder->setCenter({holder->center().x + 40, holder->center().y + 25});
    render();
    EXPECT_FALSE(comp.lastStats().fullRedraw);
    expectSameAsFullRedraw();
    child->setBackgroundColor(Color(1, 0.5, 0, 1));
    render();
    EXPECT_LE(comp.lastStats().redrawnArea, 34.0 * 34.0);
    expectSameAsFullRedraw();
    other->setCenter({other->center().x, other->center().y + 100});
    render();
    EXPECT_LE(comp.lastStats().redrawnArea, 2 * 54.0 * 54.0);
    expectSameAsFullRedraw();
}

TEST_F(Pixels, ManySmallChangesInTwoCornersRedrawTwoBoxes) {
    // A row of small views at the top left and one at the bottom right, all
    // changed at once (a top bar's and an instrument's read-outs): two boxes,
    // not the box spanning the screen.
    auto root = std::make_shared<View>(window().bounds());
    root->setBackgroundColor(Color::gray(0.2));
    std::vector<std::shared_ptr<View>> marks;
    for (int i = 0; i < 12; ++i)
        for (Point origin : {Point{10, 10}, Point{window().bounds().width() - 200, window().bounds().height() - 20}}) {
            auto v = std::make_shared<View>(Rect{origin.x + i * 15, origin.y, 10, 10});
            v->setBackgroundColor(Color::white());
            root->addSubview(v);
            marks.push_back(v);
        }
    showView(root);
    render();
    auto& comp = window().compositor();
    for (auto& v : marks) v->setBackgroundColor(Color::black());
    render();
    RenderStats st = comp.lastStats();
    EXPECT_FALSE(st.fullRedraw);
    EXPECT_LE(st.redrawnArea, 2 * 185.0 * 14.0);
    auto partial = comp.image();
    comp.invalidate();
    render();
    EXPECT_EQ(partial->rgbaBytes(), comp.image()->rgbaBytes());
}

class Drawn : public View {
public:
    using View::View;
    bool drawsContent() const override { return true; }
    int draws = 0;
    void drawRect(Canvas& c, const Rect& r) override {
        ++draws;
        c.setFillColor(Color::blue());
        c.fillEllipse(r);
        c.drawText("Hg", {0, 0}, Font::systemFont(17), Color::white());
    }
};

TEST_F(Pixels, DrawRectCachedUntilNeedsDisplay) {
    auto v = std::make_shared<Drawn>(Rect{50, 50, 80, 80});
    showView(v);
    render();
    render();
    EXPECT_EQ(v->draws, 1);
    EXPECT_TRUE(near(pixelAt({90, 90}), Color::blue()));
    EXPECT_FALSE(near(pixelAt({51, 51}), Color::blue()));
    v->setNeedsDisplay();
    render();
    EXPECT_EQ(v->draws, 2);
    v->setCenter({200, 200});  // moving does not redraw
    render();
    EXPECT_EQ(v->draws, 2);
}

TEST_F(Pixels, AHiddenViewIsDrawnWhenItIsShown) {
    auto holder = std::make_shared<View>(Rect{40, 40, 120, 120});
    auto v = std::make_shared<Drawn>(Rect{10, 10, 80, 80});
    holder->addSubview(v);
    holder->setHidden(true);
    showView(holder);
    render();
    v->setNeedsDisplay();
    v->setFrame({10, 10, 90, 90});
    render();
    EXPECT_EQ(v->draws, 0);
    holder->setHidden(false);
    render();
    EXPECT_EQ(v->draws, 1);
    EXPECT_TRUE(near(pixelAt({95, 95}), Color::blue()));
}

// A view hidden, or taken off the window and kept (a page a screen lays again later): for a moment it
// keeps what it drew, for good it gives it back, and shown again it draws it again, the same pixels.
TEST_F(Pixels, AViewHiddenOrTakenOffForGoodGivesBackItsPixels) {
    struct Way {
        const char* name;
        std::function<void(const std::shared_ptr<View>&)> off, on;
    };
    std::shared_ptr<View> window;
    const Way ways[] = {
        {"hidden", [](const std::shared_ptr<View>& v) { v->setHidden(true); },
         [](const std::shared_ptr<View>& v) { v->setHidden(false); }},
        {"taken off", [](const std::shared_ptr<View>& v) { v->removeFromSuperview(); },
         [&](const std::shared_ptr<View>& v) { window->addSubview(v); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        auto holder = std::make_shared<View>(Rect{40, 40, 120, 120});
        auto v = std::make_shared<Drawn>(Rect{10, 10, 80, 80});
        holder->addSubview(v);
        showView(holder);
        render();
        window = holder->superview();
        ASSERT_TRUE(window);
        const auto before = this->window().compositor().image()->rgbaBytes();
        ASSERT_EQ(v->draws, 1);
        const auto offAndBack = [&](double seconds) {
            way.off(holder);
            render();
            step(seconds);
            render();
            way.on(holder);
            render();
        };
        offAndBack(0.5);
        EXPECT_EQ(v->draws, 1);
        offAndBack(2);
        EXPECT_EQ(v->draws, 2);
        EXPECT_EQ(before, this->window().compositor().image()->rgbaBytes());
        step(2);  // shown, it keeps them
        render();
        EXPECT_EQ(v->draws, 2);
    }
}

// An image view with nothing to show has no backing of its own; shown an image (or its highlighted
// one) it draws it, and once the image goes away it shows nothing again.
TEST_F(Pixels, AnImageViewDrawsOnlyWhileItHasAnImage) {
    auto v = std::make_shared<ImageView>(Rect{40, 40, 100, 100});
    showView(v);
    render();
    EXPECT_FALSE(v->drawsContent());
    v->setImage(Image::solid(Color::red(), {100, 100}, 2));
    render();
    EXPECT_TRUE(near(pixelAt({90, 90}), Color::red()));
    v->setImage(nullptr);
    render();
    EXPECT_FALSE(v->drawsContent());
    EXPECT_FALSE(near(pixelAt({90, 90}), Color::red()));
    v->setHighlightedImage(Image::solid(Color::blue(), {100, 100}, 2));
    v->setHighlighted(true);
    render();
    EXPECT_TRUE(near(pixelAt({90, 90}), Color::blue()));
    v->setHighlighted(false);
    render();
    EXPECT_FALSE(near(pixelAt({90, 90}), Color::blue()));
}

TEST(Text, MeasurementMatchesWhatIsDrawn) {
    Font f = Font::systemFont(17);
    ASSERT_FALSE(f.isNull());
    EXPECT_GT(f.lineHeight(), 17);
    EXPECT_LT(f.descender(), 0);
    Size s = f.sizeOfText("Battery 85%");
    ImageContext ctx({200, 40}, 2);
    ctx.canvas().drawText("Battery 85%", {0, 0}, f, Color::black());
    auto img = ctx.makeImage();
    // Ink stays inside the measured box and reaches near its right edge.
    int maxX = 0;
    for (int y = 0; y < img->pixelHeight(); ++y)
        for (int x = 0; x < img->pixelWidth(); ++x)
            if (img->pixel(x, y).a > 0.2) maxX = std::max(maxX, x);
    EXPECT_LE(maxX / 2.0, s.width + 1);
    EXPECT_GE(maxX / 2.0, s.width - 4);
    // Wrapping and truncation.
    auto lines = f.layoutLines("one two three four five six", 60, LineBreakMode::WordWrap, 0);
    EXPECT_GT(lines.size(), 2u);
    auto tail = f.layoutLines("one two three four five six", 60, LineBreakMode::TruncateTail, 1);
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_LE(f.widthOfText(tail[0]), 60.5);
    EXPECT_NE(tail[0].find("\xE2\x80\xA6"), std::string::npos);
    EXPECT_TRUE(Font::named("NoSuchFontAnywhere", 12).isNull());
    EXPECT_FALSE(Font::named("DejaVuSans-Bold", 12).isNull());
}

TEST(Images, NinePatchKeepsCaps) {
    ImageContext ctx({20, 20}, 1);
    ctx.canvas().fillRect({0, 0, 20, 20}, Color::red());
    ctx.canvas().fillRect({5, 5, 10, 10}, Color::green());
    auto img = ctx.makeImage()->resizable({5, 5, 5, 5});
    ImageContext out({100, 40}, 1);
    out.canvas().drawImage(*img, Rect{0, 0, 100, 40});
    auto r = out.makeImage();
    EXPECT_GT(r->pixel(2, 20).r, 0.9);   // left cap stays red, 5 px wide
    EXPECT_GT(r->pixel(50, 20).g, 0.9);  // centre stretched green
    EXPECT_GT(r->pixel(97, 20).r, 0.9);
    auto png = r->pngData();
    auto back = Image::fromData(png.data(), png.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 100);
    EXPECT_FALSE(Image::fromData(png.data(), 10));  // truncated bytes
}

}  // namespace

#include <thread>

#include "ui/ExternalContentLayer.h"

namespace {

TEST_F(Pixels, ExternalFramesFromAnotherThreadKeepTheNewest) {
    auto root = std::make_shared<View>(window().bounds());
    showView(root);
    auto video = ExternalContentLayer::make();
    video->setFrame({0, 0, 160, 90});
    root->layer()->addSublayer(video);
    std::thread producer([&] {
        for (int i = 0; i < 3; ++i)
            video->submitFrame(Image::solid(i == 2 ? Color::green() : Color::red(), {16, 9}, 1));
    });
    producer.join();
    fnd::testing::pumpMain();
    EXPECT_EQ(video->framesShown(), 1u);
    EXPECT_EQ(video->framesDropped(), 2u);
    EXPECT_TRUE(near(pixelAt({80, 45}), Color::green()));
}

// A live picture wrapped without a copy: drawn with its colours, its owner
// held while the layer shows it and let go once a newer one replaced it.
TEST_F(Pixels, AWrappedPictureIsHeldOnlyWhileShown) {
    auto root = std::make_shared<View>(window().bounds());
    showView(root);
    auto video = ExternalContentLayer::make();
    video->setFrame({0, 0, 160, 90});
    root->layer()->addSublayer(video);
    auto pixels = std::make_shared<std::vector<std::uint32_t>>(16 * 9, 0xff0000ffu);  // opaque blue
    video->submitFrame(Image::wrapARGB32Premultiplied(pixels, pixels->data(), 16, 9, 0, 1));
    fnd::testing::pumpMain();
    render();
    EXPECT_TRUE(near(pixelAt({80, 45}), Color::blue()));
    EXPECT_GT(pixels.use_count(), 1);
    video->submitFrame(Image::solid(Color::green(), {16, 9}, 1));
    fnd::testing::pumpMain();
    render();
    EXPECT_TRUE(near(pixelAt({80, 45}), Color::green()));
    EXPECT_EQ(pixels.use_count(), 1);
    EXPECT_FALSE(Image::wrapARGB32Premultiplied(nullptr, pixels->data(), 16, 9));
}

// The flight screen's shape: a live picture, shown stretched, under panels (translucent ones holding
// text and badges, one with a shadow, one moving on the clock) and a grid in the live view above it.
// A new picture alone draws only what lies under it; every frame matches a full redraw, and what
// changes above the picture shows in the frames of pictures after it. An opaque picture, which keeps
// nothing composed below it, gives the same frames, over the whole window or fitted into it with a
// fraction of a pixel beside it.
TEST_F(Pixels, ANewPictureAloneDrawsOnlyWhatLiesUnderIt) {
    const Rect b = window().bounds();
    auto& comp = window().compositor();
    const auto run = [&](bool opaque, Rect videoFrame) {
        std::vector<decltype(comp.image()->rgbaBytes())> frames;
        auto root = std::make_shared<View>(b);
        root->setBackgroundColor(Color::black());
        auto live = std::make_shared<View>(b);
        live->setBackgroundColor(Color::gray(0.1));
        auto video = ExternalContentLayer::make();
        video->setFrame(videoFrame);
        video->setOpaque(opaque);
        live->layer()->addSublayer(video);
        // Over the whole picture, without a path until a grid is switched on.
        auto lines = ShapeLayer::make();
        lines->setFrame(b);
        lines->setStrokeColor(Color::white());
        lines->setLineWidth(1);
        live->layer()->addSublayer(lines);
        auto grid = std::make_shared<View>(Rect{b.width() / 3, 0, 1, b.height()});
        grid->setBackgroundColor(Color(1, 1, 1, 0.4));
        live->addSubview(grid);
        root->addSubview(live);
        auto bar = std::make_shared<View>(Rect{0, 0, b.width(), 32});
        bar->setBackgroundColor(Color(0, 0, 0, 0.45));
        auto label = std::make_shared<Label>(Rect{12, 6, 220, 20});
        label->setText("GPS 11  H 30.0 m");
        label->setTextColor(Color::white());
        bar->addSubview(label);
        auto card = std::make_shared<View>(Rect{20, 60, 180, 110});
        card->setBackgroundColor(Color(1, 1, 1, 0.3));
        card->layer()->setCornerRadius(10);
        card->layer()->setShadowOpacity(0.6);
        card->layer()->setShadowRadius(4);
        auto badge = std::make_shared<View>(Rect{30, 20, 70, 30});
        badge->setBackgroundColor(Color(0, 0.5, 1, 0.6));
        card->addSubview(badge);
        auto mover = std::make_shared<View>(Rect{300, 200, 40, 40});
        mover->setBackgroundColor(Color(1, 0, 0, 0.7));
        for (auto& v : {bar, card, mover}) root->addSubview(v);
        showView(root);
        const auto picture = [](int k) {
            ImageContext ctx({320, 180}, 1);
            ctx.canvas().drawLinearGradient(Gradient::make({Color(0, 0.2 * k, 1, 1), Color(1, 1, 0.1 * k, 1)}),
                                            {0, 0}, {320, 180});
            return ctx.takeImage();
        };
        const auto newPicture = [&](int k) {
            video->submitFrame(picture(k));
            fnd::testing::pumpMain();
            render();
            frames.push_back(comp.image()->rgbaBytes());
        };
        newPicture(0);
        comp.invalidate();
        render();
        const int allLayers = comp.lastStats().layersDrawn;
        // The panels, their label and badge and the grid are six of them.
        const auto drewOnlyUnderThePicture = [&] { EXPECT_LE(comp.lastStats().layersDrawn, allLayers - 6); };
        for (int k = 1; k <= 6; ++k) {
            SCOPED_TRACE(k);
            if (k == 3) label->setText("GPS 12  H 31.5 m");  // above the picture: drawn again there
            if (k == 4) badge->setCenter({100, 60});
            if (k == 5) View::animate(1.0, [&] { mover->setCenter({500, 300}); });
            if (k >= 5) step(0.25);
            newPicture(k);
            if (k < 3) drewOnlyUnderThePicture();
            expectSameAsFullRedraw();
            if (k == 3) {
                newPicture(k + 10);  // the new text stays over the next picture
                drewOnlyUnderThePicture();
                expectSameAsFullRedraw();
            }
        }
        // Only the panels' part of what lies above is blended over a new picture; a grid switched on
        // is blended over all of it, and gone again when switched off.
        const double window = b.width() * b.height();
        EXPECT_LT(comp.lastStats().aboveBlendedArea, window / 3);
        Path diagonal;
        diagonal.moveTo({0, 0});
        diagonal.lineTo({b.width(), b.height()});
        lines->setPath(diagonal);
        newPicture(7);
        expectSameAsFullRedraw();
        newPicture(8);
        EXPECT_GT(comp.lastStats().aboveBlendedArea, window * 0.9);
        lines->setPath(std::nullopt);
        newPicture(9);
        expectSameAsFullRedraw();
        newPicture(10);
        EXPECT_LT(comp.lastStats().aboveBlendedArea, window / 3);
        // In a group of its own the picture is drawn with everything else again (an opaque one's
        // full redraw above left out what it hides).
        live->setAlpha(0.8);
        newPicture(20);
        if (opaque) EXPECT_GE(comp.lastStats().layersDrawn, allLayers);
        else EXPECT_EQ(comp.lastStats().layersDrawn, allLayers);
        expectSameAsFullRedraw();
        video->removeFromSuperlayer();
        render();
        expectSameAsFullRedraw();
        return frames;
    };
    const Rect fitted{0.25, 0, b.width() - 0.5, b.height()};
    for (const Rect& frame : {b, fitted}) {
        SCOPED_TRACE(frame.x());
        const auto kept = run(false, frame);
        const auto opaque = run(true, frame);
        ASSERT_EQ(kept.size(), opaque.size());
        for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_TRUE(kept[i] == opaque[i]) << "frame " << i;
    }
}

}  // namespace

namespace {

TEST_F(Pixels, RasterizedSubtreeFollowsChangesInside) {
    auto root = std::make_shared<View>(window().bounds());
    root->setBackgroundColor(Color::black());
    auto group = std::make_shared<View>(Rect{50, 50, 100, 100});
    auto inner = std::make_shared<View>(Rect{10, 10, 40, 40});
    inner->setBackgroundColor(Color::red());
    group->addSubview(inner);
    group->layer()->setShouldRasterize(true);
    root->addSubview(group);
    showView(root);
    EXPECT_TRUE(near(pixelAt({80, 80}), Color::red()));
    inner->setBackgroundColor(Color::green());
    EXPECT_TRUE(near(pixelAt({80, 80}), Color::green()));
    group->setCenter({300, 200});  // moved as a whole
    EXPECT_TRUE(near(pixelAt({280, 180}), Color::green()));
    EXPECT_TRUE(near(pixelAt({80, 80}), Color::black()));
    group->setAlpha(0.5);
    EXPECT_NEAR(pixelAt({280, 180}).g, 0.5, 0.03);
}

TEST_F(Pixels, RasterizedShapeFollowsItsPathAndDash) {
    auto root = std::make_shared<View>(window().bounds());
    root->setBackgroundColor(Color::black());
    auto shape = ShapeLayer::make();
    shape->setFrame({0, 0, 200, 200});
    shape->setFillColor(Color::red());
    shape->setPath(Path::rect({10, 10, 40, 40}));
    shape->setShouldRasterize(true);
    root->layer()->addSublayer(shape);
    showView(root);
    EXPECT_TRUE(near(pixelAt({30, 30}), Color::red()));
    // The shape moves inside its own layer: the rasterized copy must follow.
    shape->setPath(Path::rect({100, 100, 40, 40}));
    EXPECT_TRUE(near(pixelAt({30, 30}), Color::black()));
    EXPECT_TRUE(near(pixelAt({120, 120}), Color::red()));
    shape->setFillColor(Color::clear());
    shape->setStrokeColor(Color::green());
    shape->setLineWidth(6);
    Path stroke;
    stroke.moveTo({20, 20});
    stroke.lineTo({180, 20});
    shape->setPath(stroke);
    EXPECT_TRUE(near(pixelAt({35, 20}), Color::green()));
    shape->setLineDashPattern({10, 10});
    EXPECT_TRUE(near(pixelAt({25, 20}), Color::green()));
    EXPECT_TRUE(near(pixelAt({35, 20}), Color::black()));
}

TEST_F(Pixels, SingleSidedLayerTurnedAwayIsNotDrawn) {
    auto root = std::make_shared<View>(window().bounds());
    root->setBackgroundColor(Color::black());
    auto card = std::make_shared<View>(Rect{100, 100, 100, 100});
    card->setBackgroundColor(Color::white());
    root->addSubview(card);
    showView(root);
    card->layer()->setTransform(Transform3D::rotation(M_PI * 0.9, 0, 1, 0));
    EXPECT_TRUE(near(pixelAt({150, 150}), Color::white()));
    card->layer()->setDoubleSided(false);
    EXPECT_TRUE(near(pixelAt({150, 150}), Color::black()));
}

}  // namespace
