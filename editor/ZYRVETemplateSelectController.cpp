/*
 * Runs a modal table of templates in which one row's music can be previewed at a time. The model
 * decides which rows exist and what a button press means; the controller turns that into cells,
 * button states and an audio player. player_ and the model's playing row describe the same
 * preview, so stopPreview and audioPlayerDidFinishPlaying clear both. The answer leaves by one of
 * two routes: returnWithSelected sets contentSelected_ before it dismisses and reports from the
 * completion, while viewDidDisappear reports a cancel if that flag is still false.
 */
#include "editor/ZYRVETemplateSelectController.h"

#include "audio/Audio.h"
#include "av/Asset.h"
#include "editor/ZYRVETemplateLoader.h"
#include "editor/ZYRVETemplateModel.h"
#include "fnd/ThreadCheck.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/TableViewCell.h"

// The model keeps its own list from here on, so the row numbers stay valid for the controller's
// whole life.
ZYRVETemplateSelectController::ZYRVETemplateSelectController()
    : model_(ZYRVETemplateLoader::defaultLoader()->getTemplates()) {
    setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    initWithDefaultNib();
}

ZYRVETemplateSelectController::~ZYRVETemplateSelectController() {
    // Ends only the sound. Resetting the buttons as stopPreview does would go through the table,
    // which is of no use to a controller being destroyed.
    if (player_) player_->stop();
}

void ZYRVETemplateSelectController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("templateTable", templateTable_);
    outlets.outlet("playPauseButton", playPauseButton_);
    outlets.action("confirmAction:", [this](ui::Control&, const ui::Event*) { confirmAction(); });
    outlets.action("cancelAction:", [this](ui::Control&, const ui::Event*) { cancelAction(); });
}

void ZYRVETemplateSelectController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    auto table = templateTable();
    if (!table) return;
    // The table gets shared pointers to this object, so the controller must already be owned by
    // one when its view loads.
    auto me = std::static_pointer_cast<ZYRVETemplateSelectController>(self());
    table->setDataSource(me);
    table->setDelegate(me);
    table->reloadData();
    // The rows must be loaded before one can be selected. With three templates the none row is row
    // 3, so confirming without touching the list answers with no template.
    table->selectRowAtIndexPath(ui::IndexPath::forRow(model_.noneRow(), 0), false, ui::TableViewScrollPosition::None);
    // Called directly so that the buttons match the initial selection whether or not selecting
    // from code reaches the delegate methods.
    refreshAccessories();
}

void ZYRVETemplateSelectController::viewWillDisappear(bool animated) {
    ZYRViewController::viewWillDisappear(animated);
    stopPreview();
}

void ZYRVETemplateSelectController::viewDidDisappear(bool animated) {
    // Relies on returnWithSelected having set contentSelected_ before the dismissal began; set any
    // later, a confirmed choice would also be reported as a cancel.
    ZYRViewController::viewDidDisappear(animated);
    // Cancelled, or the popover closed: anything but a confirmed choice.
    if (contentSelected_) return;
    if (auto d = templateDelegate_.lock()) d->templateDidCanceled();
}

// ---- The rows

int ZYRVETemplateSelectController::tableViewNumberOfRowsInSection(ui::TableView&, int) { return model_.rowCount(); }

std::shared_ptr<ui::TableViewCell> ZYRVETemplateSelectController::tableViewCellForRowAtIndexPath(ui::TableView& tv,
                                                                                               const ui::IndexPath& ip) {
    auto cell = tv.dequeueReusableCell(kCellIdentifier);
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, kCellIdentifier);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);
        cell->setBackgroundColor(ui::Color::clear());
        cell->textLabel()->setTextColor(ui::Color::white());
        if (auto detail = cell->detailTextLabel()) detail->setTextColor(ui::Color(1, 1, 1, 0.6));
    }
    const int row = ip.row;
    cell->textLabel()->setText(model_.rowTitle(row));
    if (auto detail = cell->detailTextLabel()) detail->setText(model_.rowDetail(row));
    auto button = buttonOfCell(*cell);
    if (!button) {
        // The cell shows its accessory as it lays out: the button hides inside a holder.
        auto holder = std::make_shared<ui::View>(ui::Rect(0, 0, kButtonSide, kButtonSide));
        button = makeButtonForRow(row);
        holder->addSubview(button);
        cell->setAccessoryView(holder);
    }
    // Set on each pass, not just for a new cell: a reused cell still carries the tag, image state
    // and visibility of the row it showed before.
    button->setTag(row);
    button->setSelected(model_.playingRow() == row);
    const auto selected = tv.indexPathForSelectedRow();
    button->setHidden(!model_.isTemplateRow(row) || !selected || selected->row != row);
    return cell;
}

void ZYRVETemplateSelectController::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    refreshAccessories();
}

void ZYRVETemplateSelectController::tableViewDidDeselectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    refreshAccessories();
}

// Only the selected row shows its play button.
void ZYRVETemplateSelectController::refreshAccessories() {
    // Touches only the rows on screen. A row that scrolls in later gets the same visibility rule
    // from tableViewCellForRowAtIndexPath, so the two conditions must stay alike.
    auto table = templateTable();
    if (!table) return;
    const auto selected = table->indexPathForSelectedRow();
    for (const auto& ip : table->indexPathsForVisibleRows())
        if (auto b = buttonOfRow(ip.row)) b->setHidden(!model_.isTemplateRow(ip.row) || !selected || selected->row != ip.row);
}

std::shared_ptr<ui::Button> ZYRVETemplateSelectController::buttonOfRow(int row) const {
    auto table = templateTable();
    if (!table) return nullptr;
    auto cell = table->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
    return cell ? buttonOfCell(*cell) : nullptr;
}

// Depends on the button being the holder's first subview, as tableViewCellForRowAtIndexPath builds
// it. Null tells that method to make the accessory for a new cell.
std::shared_ptr<ui::Button> ZYRVETemplateSelectController::buttonOfCell(const ui::TableViewCell& cell) {
    const auto& holder = cell.accessoryView();
    if (!holder || holder->subviews().empty()) return nullptr;
    return std::dynamic_pointer_cast<ui::Button>(holder->subviews().front());
}

std::shared_ptr<ui::Button> ZYRVETemplateSelectController::makeButtonForRow(int row) {
    auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, kButtonSide, kButtonSide), ui::ButtonType::Custom);
    button->setImage(ui::Image::named(ZYRVETemplateSelectText::kPlayImage), ui::ControlStateNormal);
    button->setImage(ui::Image::named(ZYRVETemplateSelectText::kPauseImage), ui::ControlStateSelected);
    // The tag is how playButtonAction learns the row, since the handler receives only the button.
    // It is rewritten whenever the cell is reused.
    button->setTag(row);
    // Captured weakly so that a button's handler does not keep the controller alive; a press after
    // the controller is gone does nothing.
    std::weak_ptr<ui::ViewController> weakSelf = self();
    button->addTarget(this, "playButtonAction:", [weakSelf](ui::Control& sender, const ui::Event*) {
        auto me = std::static_pointer_cast<ZYRVETemplateSelectController>(weakSelf.lock());
        if (auto b = dynamic_cast<ui::Button*>(&sender); me && b) me->playButtonAction(*b);
    }, ui::ControlEventTouchUpInside);
    return button;
}

// ---- The preview

std::optional<ui::IndexPath> ZYRVETemplateSelectController::currentPlayingIndexPath() const {
    if (!model_.playingRow()) return std::nullopt;
    return ui::IndexPath::forRow(*model_.playingRow(), 0);
}

void ZYRVETemplateSelectController::setStopButtonForIndexPath(const ui::IndexPath& ip) {
    if (auto b = buttonOfRow(ip.row)) b->setSelected(false);
}

void ZYRVETemplateSelectController::playButtonAction(ui::Button& button) {
    ZYR_ASSERT_MAIN_THREAD();
    // The model only decides here and changes nothing; this method applies the result. With row 1
    // playing, a press on row 2 gives stop 1 and play 2, while a press on row 1 gives stop 1
    // alone.
    const auto press = model_.pressPlayButton(static_cast<int>(button.tag()));
    if (press.stop) {
        setStopButtonForIndexPath(ui::IndexPath::forRow(*press.stop, 0));
        model_.setPlayingRow(std::nullopt);
        if (player_) player_->stop();
        player_.reset();
    }
    if (!press.play) return;
    const auto t = model_.templateAtRow(*press.play);
    // A template without a clip or source ends the press in silence: any earlier preview has
    // stopped by now and no row is marked as playing.
    if (!t || !t->sorceClip() || !t->sorceClip()->sourceObject()) return;
    if (!playAudio(t->sorceClip()->sourceObject()->veAccessUrl())) return;
    // Marked only once playback has started, so a failed start leaves the play image showing and
    // no playing row in the model.
    button.setSelected(true);
    model_.setPlayingRow(*press.play);
}

bool ZYRVETemplateSelectController::playAudio(const std::string& url) {
    ZYR_ASSERT_MAIN_THREAD();
    // Stops an earlier player even when the caller did not, so two previews never sound together
    // through player_.
    if (player_) player_->stop();
    player_ = audio::Player::create(av::filePathOfURL(url));
    if (!player_) return false;
    std::weak_ptr<ui::ViewController> weakSelf = self();
    // The handler is stored in the player itself, so a shared pointer to that player inside it
    // would form a cycle and keep it alive.
    std::weak_ptr<audio::Player> playing = player_;
    player_->setDidFinish([weakSelf, playing] {
        auto me = std::static_pointer_cast<ZYRVETemplateSelectController>(weakSelf.lock());
        // A finish queued for a player already replaced is not this one's.
        if (me && me->player_ && playing.lock() == me->player_) me->audioPlayerDidFinishPlaying(true);
    });
    if (!player_->play()) {
        // Dropped so that a non-null player_ is one whose play() succeeded.
        player_.reset();
        return false;
    }
    return true;
}

void ZYRVETemplateSelectController::audioPlayerDidFinishPlaying(bool) {
    player_.reset();
    // The button is reset before the playing row is cleared, because currentPlayingIndexPath reads
    // the row from the model. A row scrolled off screen has no button to reset and is drawn from
    // the model when it returns.
    if (auto ip = currentPlayingIndexPath()) setStopButtonForIndexPath(*ip);
    model_.setPlayingRow(std::nullopt);
}

void ZYRVETemplateSelectController::stopPreview() {
    if (player_) player_->stop();
    player_.reset();
    // Same order as in audioPlayerDidFinishPlaying: the row is needed to find the button, so it is
    // cleared last. With nothing playing, the whole method has no effect.
    if (auto ip = currentPlayingIndexPath()) setStopButtonForIndexPath(*ip);
    model_.setPlayingRow(std::nullopt);
}

// ---- The answer

void ZYRVETemplateSelectController::confirmAction() {
    auto table = templateTable();
    const auto selected = table ? table->indexPathForSelectedRow() : std::nullopt;
    // The none row, no selection and a missing table all give null here. That still counts as a
    // confirmed answer, not as a cancel.
    returnWithSelected(selected ? model_.templateAtRow(selected->row) : nullptr);
}

// Tells the delegate nothing itself: contentSelected_ stays false, so viewDidDisappear reports the
// cancel.
void ZYRVETemplateSelectController::cancelAction() { dismiss(true); }

void ZYRVETemplateSelectController::returnWithSelected(std::shared_ptr<ZYRVETemplateModel> model) {
    contentSelected_ = true;
    std::weak_ptr<ui::ViewController> weakSelf = self();
    // The delegate hears the choice only when the dismissal completes, so it can present another
    // screen from its callback. The lambda holds the template itself but the controller only
    // weakly.
    dismiss(true, [weakSelf, model] {
        auto me = std::static_pointer_cast<ZYRVETemplateSelectController>(weakSelf.lock());
        if (!me) return;
        if (auto d = me->templateDelegate_.lock()) d->templateDidSelectedTemplate(model);
    });
}
