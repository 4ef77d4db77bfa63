#pragma once
// What the template chooser decides, without UI code: the length texts, the
// list's rows (one per template, then "None"), which row's music a play
// button starts or stops, the strip's items (the none card first) and its
// bottom line.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZYRVETemplateModel;

namespace ZYRVETemplateSelectText {
inline constexpr const char* kNoneRowKey = "None";
inline constexpr const char* kNoneCardKey = "ve_template_none_name";
inline constexpr const char* kConfirmKey = "ve_template_confirm";
inline constexpr const char* kCancelKey = "ve_template_cancel";
inline constexpr const char* kTitleKey = "ve_template_title";
inline constexpr const char* kApplyKey = "ve_template_apply";
inline constexpr const char* kPlayImage = "ve_play_blue.png";
inline constexpr const char* kPauseImage = "ve_pause_blue.png";
inline constexpr const char* kNoneImage = "ve_template_none.png";

// Seconds as "mm:ss" ("m:ss" from 100 minutes on). The length is rounded to
// whole seconds before the minutes are taken, so 59.6 s reads "01:00";
// anything not a finite positive number reads "00:00".
std::string timeDurationToString(double seconds);
// The music's length: end minus start of its clip (0 without one).
double musicLength(const ZYRVETemplateModel* model);
// "<name>  (<played>/<length>)".
std::string bottomLine(const ZYRVETemplateModel& model, double playedSeconds);
}  // namespace ZYRVETemplateSelectText

// The list screen: rows and the play buttons' preview.
class ZYRVETemplateSelectModel {
public:
    using Templates = std::vector<std::shared_ptr<ZYRVETemplateModel>>;

    explicit ZYRVETemplateSelectModel(Templates templates = {}) : templates_(std::move(templates)) {}
    const Templates& templates() const { return templates_; }

    int rowCount() const { return static_cast<int>(templates_.size()) + 1; }
    int noneRow() const { return static_cast<int>(templates_.size()); }
    bool isTemplateRow(int row) const { return row >= 0 && row < noneRow(); }
    // Null for the none row and rows outside the list.
    std::shared_ptr<ZYRVETemplateModel> templateAtRow(int row) const;
    std::string rowTitle(int row) const;
    std::string rowDetail(int row) const;
    // The music of a row as a file path ("" for none).
    std::string musicPathAtRow(int row) const;

    // What a press on a row's play button does: stop the row that plays
    // (when one does), then play the pressed row unless it was that one.
    // Tags outside the template rows do nothing.
    struct Press {
        std::optional<int> stop;
        std::optional<int> play;
    };
    Press pressPlayButton(int tag) const;
    std::optional<int> playingRow() const { return playingRow_; }
    void setPlayingRow(std::optional<int> row) { playingRow_ = row; }

private:
    Templates templates_;
    std::optional<int> playingRow_;
};

// The strip: item 0 is the none card, item i + 1 shows card i.
namespace ZYRVETemplateCoverFlowItems {
inline int itemCount(std::size_t cards) { return static_cast<int>(cards) + 1; }
inline int cardOfItem(int item) { return item - 1; }
// The item of a template (0 for none); nullopt when the strip has no such item.
std::optional<int> itemOfTemplate(const ZYRVETemplateModel* model, std::size_t cards);
}  // namespace ZYRVETemplateCoverFlowItems
