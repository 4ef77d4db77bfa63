/*
 * Keeps an ordered list of segments, each with its own content, enabled flag and width, and draws
 * and hit-tests them as one control. The tracking overrides take the touch, while highlighted_
 * holds the pressed segment apart from selected_, so a press can be shown before the selection
 * changes. Segments are addressed by their index in the list, which shifts when one is inserted or
 * removed before them. Fonts and colours are kept per control state for the whole control, not per
 * segment.
 */
#pragma once
// Segments of titles or images; one selected (or none, or momentary). A touch
// selects the segment under it when it lifts inside; the selection change
// sends value-changed.

#include <optional>
#include <string>
#include <vector>

#include "ui/Control.h"
#include "ui/Font.h"
#include "ui/Image.h"

namespace ui {

class SegmentedControl : public Control {
public:
    // Lies below every valid index, so one int can hold either an index or none.
    static constexpr int kNoSegment = -1;
    struct Item {
        std::optional<std::string> title;
        ImagePtr image;
    };

    SegmentedControl();
    explicit SegmentedControl(const std::vector<Item>& items);
    explicit SegmentedControl(const std::vector<std::string>& titles);
    std::string className() const override { return "SegmentedControl"; }
    static const LayoutPropertyTable& layoutProperties();

    int numberOfSegments() const { return int(segments_.size()); }
    void insertSegmentWithTitle(const std::string& title, int index, bool animated = false);
    void insertSegmentWithImage(ImagePtr image, int index, bool animated = false);
    void removeSegment(int index, bool animated = false);
    void removeAllSegments();
    void setTitle(std::optional<std::string> title, int segment);
    std::optional<std::string> titleForSegment(int segment) const;
    void setImage(ImagePtr image, int segment);
    ImagePtr imageForSegment(int segment) const;
    void setEnabledForSegment(bool enabled, int segment);
    bool isEnabledForSegment(int segment) const;
    // 0: automatic.
    void setWidth(double width, int segment);
    double widthForSegment(int segment) const;

    int selectedSegmentIndex() const { return selected_; }
    // Programmatic: no event.
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return momentary_; }
    // Only stores the flag: a selection already made stays, and no redraw is requested.
    void setMomentary(bool m) { momentary_ = m; }
    bool apportionsSegmentWidthsByContent() const { return byContent_; }
    void setApportionsSegmentWidthsByContent(bool b) { byContent_ = b; setNeedsDisplay(); }

    // Font and colour of the titles per state (normal, selected, highlighted, disabled).
    void setTitleFont(const Font& font, unsigned state = ControlStateNormal);
    Font titleFontForState(unsigned state) const;
    void setTitleColor(std::optional<Color> color, unsigned state = ControlStateNormal);
    std::optional<Color> titleColorForState(unsigned state) const;

    // The segment under a point of the control; kNoSegment outside.
    int segmentAtPoint(Point p) const;
    Rect rectForSegment(int segment) const;
    // The segment being pressed (kNoSegment when none).
    int highlightedSegment() const { return highlighted_; }

    bool beginTracking(const Touch& touch, const Event* event) override;
    bool continueTracking(const Touch& touch, const Event* event) override;
    void endTracking(const Touch* touch, const Event* event) override;
    void cancelTracking(const Event* event) override;
    Size sizeThatFits(Size size) const override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool drawsContent() const override { return true; }

private:
    struct Segment {
        Item item;
        bool enabled = true;
        double width = 0;
    };
    // Returned by value and not kept in a field, so there are no stored results to refresh when a
    // title, an image or the bounds change.
    std::vector<double> segmentWidths() const;
    double contentWidth(const Segment& s) const;
    std::vector<Segment> segments_;
    int selected_ = kNoSegment;
    int highlighted_ = kNoSegment;
    bool momentary_ = false;
    bool byContent_ = false;
    std::vector<std::pair<unsigned, Font>> fonts_;
    // Holds plain colours, so an empty optional given to setTitleColor cannot be kept as an entry;
    // a state without a colour of its own has no pair here.
    std::vector<std::pair<unsigned, Color>> colors_;
};

}  // namespace ui
