/*
 * Builds the parts of a share form and moves the focus between its inputs. The bar knows nothing
 * of the inputs: it hands out the index of the tapped segment, which moveFocus turns into a target
 * input, its table row and the first responder. This holds only while the Input values, the order
 * of the Inputs array and the row table agree.
 */
#include "community/sharing/ZYRShareFormParts.h"

#include <cstdio>
#include <vector>

#include "ZYRWidget/AdvanceTextField.h"

#include "ui/BarButtonItem.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/SegmentedControl.h"
#include "ui/Strings.h"
#include "ui/TableView.h"
#include "ui/TextView.h"
#include "ui/Toolbar.h"

namespace ZYRShareFormParts {

std::string fileSizeText(double bytes) {
    static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB"};
    int unit = 0;
    // The bound on `unit` keeps the index inside kUnits, so past "PB" only the number grows. 1536
    // is divided once and gives "1.5KB".
    while (bytes >= 1024 && unit < 5) {
        bytes /= 1024;
        ++unit;
    }
    char number[64];
    std::snprintf(number, sizeof number, "%.1f", bytes);
    return number + std::string(kUnits[unit]);
}

std::shared_ptr<ui::Toolbar> createActionBar(bool previousEnabled, bool nextEnabled,
                                             std::function<void(int segment)> segmentChosen,
                                             std::function<void()> done) {
    auto bar = std::make_shared<ui::Toolbar>();
    bar->setBarStyle(ui::BarStyle::Default);
    bar->setTranslucent(true);
    bar->sizeToFit();
    auto segments = std::make_shared<ui::SegmentedControl>(
        std::vector<std::string>{ui::localizedString("previous"), ui::localizedString("next")});
    segments->setMomentary(true);
    segments->setTintColor(bar->tintColor());
    segments->setEnabledForSegment(previousEnabled, 0);
    segments->setEnabledForSegment(nextEnabled, 1);
    segments->sizeToFit();
    segments->addAction([chosen = std::move(segmentChosen)](ui::Control& control, const ui::Event*) {
        // The cast holds because this action is added to the segmented control alone. Calling an
        // empty std::function would throw, hence the check.
        if (chosen) chosen(static_cast<ui::SegmentedControl&>(control).selectedSegmentIndex());
    }, ui::ControlEventValueChanged);
    auto doneItem = ui::BarButtonItem::titled(ui::localizedString("done"), ui::BarButtonItemStyle::Done);
    doneItem->setAction([finish = std::move(done)](ui::BarButtonItem&) {
        if (finish) finish();
    });
    bar->setItems({std::make_shared<ui::BarButtonItem>(segments), ui::BarButtonItem::flexibleSpace(), doneItem});
    return bar;
}

void moveFocus(ui::TableView& table, const Inputs& inputs, int from, int segment) {
    static const ui::IndexPath kRowOf[3] = {{0, 0}, {0, 1}, {1, 0}};
    const int target = segment == 0 ? from - 1 : from + 1;
    // Previous from the title gives -1 and next from the tags gives 3; both return here, before
    // either array is indexed.
    if (target < kTitle || target > kTags || !inputs[target]) return;
    ui::View* input = inputs[target];
    // A row off screen has no cell yet: its input takes the focus once there.
    const bool shown = input->window() != nullptr;
    table.scrollToRowAtIndexPath(kRowOf[target], ui::TableViewScrollPosition::Middle, shown);
    // Makes the row's cell now, so that the input can be in the window when it is asked to take
    // the focus; the scroll is left unanimated for the same reason.
    if (!shown) table.layoutIfNeeded();
    input->becomeFirstResponder();
}

Header makeHeader(double width, const std::string& imageName, const std::string& text) {
    auto image = ui::Image::named(imageName);
    const ui::Size size = image ? image->size() : ui::Size{0, 0};
    Header header;
    // A picture 80 high gives a header of 135 with the label starting at 100; without a picture
    // the header is 55 high.
    header.view = std::make_shared<ui::View>(ui::Rect{0, 0, width, size.height + 55});
    auto imageView = std::make_shared<ui::ImageView>(image);
    imageView->setFrame({(width - size.width) / 2, 20, size.width, size.height});
    imageView->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
    header.view->addSubview(imageView);
    header.label = std::make_shared<ui::Label>(ui::Rect{0, size.height + 20, width, 40});
    header.label->setBackgroundColor(ui::Color::clear());
    header.label->setTextColor(ui::Color::rgb(58, 71, 95));
    header.label->setShadowColor(ui::Color::white());
    header.label->setShadowOffset({0, 1});
    header.label->setTextAlignment(ui::TextAlignment::Center);
    header.label->setAutoresizingMask(ui::FlexibleWidth);
    header.label->setText(text);
    header.view->addSubview(header.label);
    return header;
}

}  // namespace ZYRShareFormParts

void ZYRShareFormViews::moveFocus(int from, int segment) {
    // The order must match Input; a view not made yet goes in as null and is left alone.
    if (tableView_)
        ZYRShareFormParts::moveFocus(*tableView_, {titleField_.get(), descView_.get(), tagField_.get()}, from, segment);
}
