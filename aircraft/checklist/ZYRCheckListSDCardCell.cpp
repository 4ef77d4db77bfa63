/*
 * Runs the card row's status area: the format button with the free-space text beside it.
 * awakeFromNib styles the layout's own views, or on the iPad replaces them with code-built ones.
 * These are stored in the same weak members, so later calls reach either set through the same
 * accessors. updateNormalStatusViewWithText then decides whether the button shows, and on the pad
 * also fits the area to the text. A tap ends in the block that the row's owner has set.
 */
#include "aircraft/checklist/ZYRCheckListSDCardCell.h"

#include "ZYRMidware/ZYRTool/ZYRLocaleTool.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ui/Control.h"
#include "ui/Image.h"
#include "ui/Strings.h"

namespace {
constexpr const char* kFormatBackground = "whitebutton_bgImage.png";
constexpr const char* kFormatTitleKey = "check_list_sdCard_format";
// The pad's status area, and the widths that fit the Japanese title.
constexpr ui::Rect kPadStatusFrame{480, 9, 157, 25};
// The capacity label starts 10 points after the button's right edge in both cases: 120 to 130 in
// Japanese, 80 to 90 otherwise. Change a button width and its label offset together.
constexpr double kPadButtonWidthJapanese = 120, kPadButtonWidth = 80, kPadButtonHeight = 25;
constexpr double kPadCapacityXJapanese = 130, kPadCapacityX = 90;
constexpr double kPadCapacityY = 12, kPadCapacityWidth = 74, kPadCapacityHeight = 21;
constexpr double kPadButtonFontSize = 18, kButtonFontSize = 14, kPadCapacityFontSize = 17;
}  // namespace

void ZYRCheckListSDCardCell::registerOutlets(ui::OutletRegistry& r) {
    ZYRTableViewCell::registerOutlets(r);
    r.outlet("iconImageView", iconImageView_);
    r.outlet("titleLabel", titleLabel_);
    r.outlet("seperatorLineView", seperatorLineView_);
    r.outlet("sdStatusLabel", sdStatusLabel_);
    r.outlet("sdCardCapacity", sdCardCapacity_);
    r.outlet("formatButton", formatButton_);
    r.outlet("normalStatusView", normalStatusView_);
    r.outlet("rightPaddingView", rightPaddingView_);
    // The handler captures a bare this, so it must not run after the cell is gone.
    r.action("formatSDCardButtonAction:", [this](ui::Control&, const ui::Event*) { formatSDCardButtonAction(); });
}

void ZYRCheckListSDCardCell::awakeFromNib() {
    if (UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad) {
        buildPadStatusArea();
    } else if (auto button = formatButton()) {
        // Starts hidden; a non-empty text in updateNormalStatusViewWithText brings it out.
        button->setHidden(true);
        button->setTitle(ui::localizedString(kFormatTitleKey));
        button->setBackgroundImage(ui::Image::named(kFormatBackground));
        button->titleLabel()->setFont(ui::Font::systemFont(kButtonFontSize));
    }
    // Reached in both branches: after buildPadStatusArea the accessor already returns the
    // code-built button.
    if (auto button = formatButton()) button->setBackgroundColor(ui::Color::clear());
}

void ZYRCheckListSDCardCell::buildPadStatusArea() {
    // Turns on the frame arithmetic in updateNormalStatusViewWithText; without it the layout's own
    // frames stay untouched.
    padLayout_ = true;
    const bool japanese = currentLanguage() == ZYRLanguageJapanese;
    // The layout's own views of the area give way to the code-built ones.
    for (const auto& old : {std::shared_ptr<ui::View>(normalStatusView()), std::shared_ptr<ui::View>(formatButton()),
                            std::shared_ptr<ui::View>(sdCardCapacity())})
        if (old) old->removeFromSuperview();
    auto area = std::make_shared<ui::View>(kPadStatusFrame);
    area->setBackgroundColor(ui::Color::clear());
    auto button = std::make_shared<ui::Button>(
        ui::Rect(0, 0, japanese ? kPadButtonWidthJapanese : kPadButtonWidth, kPadButtonHeight));
    button->setTitle(ui::localizedString(kFormatTitleKey));
    button->setTitleColor(ui::Color::black());
    button->titleLabel()->setFont(ui::Font::systemFont(kPadButtonFontSize));
    button->setBackgroundImage(ui::Image::named(kFormatBackground));
    button->addTarget(this, "formatSDCardButtonAction:",
                      [this](ui::Control&, const ui::Event*) { formatSDCardButtonAction(); }, ui::ControlEventTouchUpInside);
    button->setHidden(true);
    area->addSubview(button);
    auto capacity = std::make_shared<ui::Label>(
        ui::Rect(japanese ? kPadCapacityXJapanese : kPadCapacityX, kPadCapacityY, kPadCapacityWidth, kPadCapacityHeight));
    capacity->setText("");
    capacity->setFont(ui::Font::named("AvantGardeCE-Demi", kPadCapacityFontSize));
    capacity->setTextAlignment(ui::TextAlignment::Right);
    area->addSubview(capacity);
    // The members below are weak, so the view tree has to own the area before the local pointers
    // go; otherwise the accessors would return null.
    contentView()->addSubview(area);
    normalStatusView_ = area;
    formatButton_ = button;
    sdCardCapacity_ = capacity;
}

void ZYRCheckListSDCardCell::formatSDCardButtonAction() {
    // Without a block a tap does nothing; calling an empty std::function would throw.
    if (formatSDCardBlock_) formatSDCardBlock_();
}

ui::Size ZYRCheckListSDCardCell::sizeOfString(const std::string& text, const ui::Font& font) {
    return font.sizeOfText(text);
}

void ZYRCheckListSDCardCell::updateNormalStatusViewWithText(const std::string& text) {
    auto button = formatButton();
    // An empty text returns before the label or any frame is touched.
    if (text.empty()) {
        if (button) button->setHidden(true);
        return;
    }
    auto capacity = sdCardCapacity();
    if (padLayout_ && capacity) {
        const ui::Size size = sizeOfString(text, capacity->font());
        auto area = normalStatusView();
        auto padding = rightPaddingView();
        if (area) {
            const double width = (button ? button->frame().width() : 0) + size.width;
            // The right edge stays put and the area grows to the left. Without a padding view, an
            // area at x 480 and 157 wide ends at 637; an 80-wide button and a 60-wide text give it
            // width 140 and x 497. With one, the padding's left edge is the limit, which needs
            // both views to share a parent.
            const double right = padding ? padding->frame().x() : area->frame().x() + area->frame().width();
            area->setFrame(ui::Rect(right - width, area->frame().y(), width, area->frame().height()));
        }
        if (button) button->setFrame(ui::Rect(0, 0, button->frame().width(), button->frame().height()));
        // Keeps the x that was chosen for the button's width and takes the size from the measured
        // text.
        capacity->setFrame(ui::Rect(capacity->frame().x(), 0, size.width, size.height));
    }
    if (capacity) capacity->setText(text);
    if (button) button->setHidden(false);
}
