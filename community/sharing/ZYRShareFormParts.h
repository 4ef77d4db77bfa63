#pragma once
// What the two video sites' share forms share: the views they hold, the bar
// above the keyboard (previous, next and done), the focus moving between
// the three inputs and the header with the site's picture over the film's
// size. Main thread.

#include <array>
#include <functional>
#include <memory>
#include <string>

class AdvanceTextField;
namespace ui {
class Label;
class TableView;
class TextView;
class Toolbar;
class View;
}  // namespace ui

namespace ZYRShareFormParts {

// The inputs in the bars' order: the title (row 0 of section 0), the
// description (row 1 of section 0) and the tags (row 0 of section 1).
enum Input : int { kTitle = 0, kDescription = 1, kTags = 2 };
using Inputs = std::array<ui::View*, 3>;

// "%.1f" of the size and its unit, "B" to "PB": divided by 1024 while at
// least 1024, at most five times.
std::string fileSizeText(double bytes);

// A translucent default-style toolbar sized to fit: a momentary "previous" /
// "next" control, its segments enabled by the flags and each change handed
// to `segmentChosen` with the segment; a flexible space; a Done-style "done".
std::shared_ptr<ui::Toolbar> createActionBar(bool previousEnabled, bool nextEnabled,
                                             std::function<void(int segment)> segmentChosen,
                                             std::function<void()> done);

// Previous (segment 0) or next (1) from the input `from`: its row scrolled
// to the middle and the input made first responder; nothing past the ends.
void moveFocus(ui::TableView& table, const Inputs& inputs, int from, int segment);

// The table's header: the picture centred 20 points from the top and under
// it a centred label 40 high with `text`; as high as the picture plus 55.
struct Header {
    std::shared_ptr<ui::View> view;
    std::shared_ptr<ui::Label> label;
};
Header makeHeader(double width, const std::string& imageName, const std::string& text);

}  // namespace ZYRShareFormParts

// The views of a share form: the table, the three inputs with their bars,
// the description's placeholder and the header's size label.
class ZYRShareFormViews {
public:
    // The views (tests, scripts).
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<AdvanceTextField>& titleField() const { return titleField_; }
    const std::shared_ptr<ui::TextView>& descView() const { return descView_; }
    const std::shared_ptr<ui::Label>& descPlaceHolder() const { return descPlaceHolder_; }
    const std::shared_ptr<AdvanceTextField>& tagField() const { return tagField_; }
    const std::shared_ptr<ui::Label>& headerLabel() const { return headerLabel_; }
    // The accessory bars of the title, the description and the tags.
    const std::shared_ptr<ui::Toolbar>& accessoryBar(int index) const { return bars_[index]; }

protected:
    ~ZYRShareFormViews() = default;
    // Previous (segment 0) or next (1) from the input `from`.
    void moveFocus(int from, int segment);

    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<AdvanceTextField> titleField_, tagField_;
    std::shared_ptr<ui::TextView> descView_;
    std::shared_ptr<ui::Label> descPlaceHolder_, headerLabel_;
    std::shared_ptr<ui::Toolbar> bars_[3];
};
