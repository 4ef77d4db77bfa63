/*
 * Holds the template chooser's decisions as plain functions over a list of templates and one
 * optional playing row. Row lookups go through templateAtRow, whose null result stands for the
 * none row, and the titles, details and music paths follow from it. pressPlayButton only computes
 * what should happen; the caller carries it out and records the outcome with setPlayingRow.
 */
#include "editor/ZYRVETemplateSelectModel.h"

#include <cmath>

#include "av/Asset.h"
#include "editor/ZYRVETemplateModel.h"
#include "fnd/Format.h"
#include "ui/Strings.h"

namespace ZYRVETemplateSelectText {

// 125.4 rounds to 125, giving 2 minutes and 5 seconds, "02:05"; 6000 gives "100:00". The cap also
// keeps the cast to an integer in range, since converting a too large double is undefined.
std::string timeDurationToString(double seconds) {
    // Whole seconds first: minutes and seconds then never read "00:60".
    const double whole = std::isfinite(seconds) && seconds > 0 ? std::round(seconds) : 0.0;
    // Past a 32-bit count of minutes the text says nothing more.
    const long long total = static_cast<long long>(std::fmin(whole, 60.0 * 2147483647.0));
    const long long minutes = total / 60;
    const long long rest = total % 60;
    return minutes < 100 ? fnd::format("%02d:%02d", minutes, rest) : fnd::format("%d:%02d", minutes, rest);
}

// The difference is not clamped: an end before the start gives a negative length, which
// timeDurationToString shows as "00:00".
double musicLength(const ZYRVETemplateModel* model) {
    if (!model || !model->sorceClip()) return 0;
    return model->sorceClip()->clipEndTime() - model->sorceClip()->clipStartTime();
}

std::string bottomLine(const ZYRVETemplateModel& model, double playedSeconds) {
    return model.templateName() + "  (" + timeDurationToString(playedSeconds) + "/" +
           timeDurationToString(musicLength(&model)) + ")";
}

}  // namespace ZYRVETemplateSelectText

std::shared_ptr<ZYRVETemplateModel> ZYRVETemplateSelectModel::templateAtRow(int row) const {
    return isTemplateRow(row) ? templates_[static_cast<std::size_t>(row)] : nullptr;
}

// Any row without a template takes the none title, rows outside the list included.
std::string ZYRVETemplateSelectModel::rowTitle(int row) const {
    if (auto t = templateAtRow(row)) return t->templateName();
    return ui::localizedString(ZYRVETemplateSelectText::kNoneRowKey);
}

std::string ZYRVETemplateSelectModel::rowDetail(int row) const {
    auto t = templateAtRow(row);
    return t ? ZYRVETemplateSelectText::timeDurationToString(ZYRVETemplateSelectText::musicLength(t.get())) : std::string();
}

std::string ZYRVETemplateSelectModel::musicPathAtRow(int row) const {
    auto t = templateAtRow(row);
    if (!t || !t->sorceClip() || !t->sorceClip()->sourceObject()) return {};
    return av::filePathOfURL(t->sorceClip()->sourceObject()->veAccessUrl());
}

// An empty playingRow_ differs from every tag, so a press in silence gives play alone. The stop
// row may equal the tag; play is then left empty, which makes a second press a pure stop.
ZYRVETemplateSelectModel::Press ZYRVETemplateSelectModel::pressPlayButton(int tag) const {
    Press press;
    if (!isTemplateRow(tag)) return press;
    press.stop = playingRow_;
    if (playingRow_ != tag) press.play = tag;
    return press;
}

namespace ZYRVETemplateCoverFlowItems {

std::optional<int> itemOfTemplate(const ZYRVETemplateModel* model, std::size_t cards) {
    // Widened before adding 1 so that the sum cannot overflow an int. With 4 cards there are 5
    // items: template index 3 gives item 4, while index 4 gives 5 and is refused.
    const long long item = model ? static_cast<long long>(model->templateIndex()) + 1 : 0;
    if (item < 0 || item >= itemCount(cards)) return std::nullopt;
    return static_cast<int>(item);
}

}  // namespace ZYRVETemplateCoverFlowItems
