/*
 * Shows a table form for one photo: picture, title, description, tag and privacy. What the user
 * enters goes straight into the upload record owned by the shared client, so the panel keeps no
 * copy of the texts. viewDidInit has to run first, because it makes the header image view that
 * both the album update and the first row use. Cells report the start of an edit, which scrolls
 * their row into place, and its end, which stores the text. Cancel and done are only passed on to
 * the delegate.
 */
#include "community/sharing/ZYRAlbumSyncPhotoInfoView.h"

#include "community/sharing/ZYRYoukuAPIClient.h"
#include "fnd/NotificationCenter.h"
#include "ui/Color.h"
#include "ui/ImageView.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"

namespace syncPhotoInfo {

// Indexed by table row: picture, title, description, tag, privacy. The order must match the switch
// that builds the cells.
constexpr double kRowHeights[5] = {242, 90, 174, 90, 44};
// How far above its row the table's offset goes for each input.
constexpr double kTitleLift = 135, kTagLift = 174, kDescriptionLift = 90;
// These texts are more than captions: adjustForKeyboard compares a cell's label with them to tell
// the title row from the tag row. Setting a label from any other string would stop its row from
// being lifted.
constexpr const char* kTitleText = "Title";
constexpr const char* kTagText = "Tag";

// Looks the record up on each call and dereferences it unchecked, so the client must already have
// an upload model.
ZYRUploadYoukuModel& record() { return *ZYRYoukuAPIClient::sharedClient()->uploadYoukuModel(); }

}  // namespace syncPhotoInfo

void ZYRAlbumSyncPhotoInfoView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("contentView", contentView_);
    r.outlet("topBarView", topBarView_);
    r.outlet("photoInfoTableView", photoInfoTableView_);
    r.action("cancelButtonAction:", [this](ui::Control&, const ui::Event*) { cancelButtonAction(); });
    r.action("doneButtonAction:", [this](ui::Control&, const ui::Event*) { doneButtonAction(); });
}

void ZYRAlbumSyncPhotoInfoView::viewDidInit() {
    std::weak_ptr<ZYRAlbumSyncPhotoInfoView> weak = me();
    auto& center = fnd::NotificationCenter::defaultCenter();
    // The panel owns the observations, so a strong capture in the closures would form a cycle and
    // keep it alive. The weak pointer also makes a late notification do nothing.
    keyboardObservations_.push_back(center.addObserver(ui::kKeyboardWillShowNotification, [weak](const fnd::Notification&) {
        if (auto panel = weak.lock()) panel->adjustForKeyboard();
    }));
    keyboardObservations_.push_back(center.addObserver(ui::kKeyboardWillHideNotification, [weak](const fnd::Notification&) {
        auto panel = weak.lock();
        if (!panel) return;
        if (auto table = panel->photoInfoTableView()) table->setContentOffset(panel->previousContentOffset_, true);
    }));
    ZYRRegisterPhotoInfoCellClasses();
    if (auto table = photoInfoTableView()) {
        table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(me()));
        table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(me()));
        table->setBackgroundColor(ui::Color::clear());
        // The identifiers registered here are the ones tableViewCellForRowAtIndexPath dequeues; a
        // new kind of row needs its layout added here too.
        table->registerLayout("ZYRPhotoInfoTableViewCell", kFieldCellIdentifier);
        table->registerLayout("ZYRPhotoInfoDescriptionTableViewCell", kDescriptionCellIdentifier);
        table->registerLayout("ZYRPhotoInfoPrivacySelectTableViewCell", kPrivacyCellIdentifier);
        table->registerLayout("ZYRPhotoInfoImageTableViewCell", kImageCellIdentifier);
        table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    }
    headerImageView_ = std::make_shared<ui::ImageView>();
    headerImageView_->setFrame({0, 0, bounds().width(), kHeaderImageHeight});
    headerImageView_->setContentMode(ui::ContentMode::Redraw);
}

// A null model leaves the earlier picture and file URL in place. Otherwise the URL is written to
// the shared record at once, without waiting for done.
void ZYRAlbumSyncPhotoInfoView::updateContentWithAlbumModel(const ZYRAlbumModelPtr& model) {
    if (!model) return;
    headerImageView_->setImage(model->thumbnailImage());
    syncPhotoInfo::record().setFileUrl(model->contentUrl());
}

void ZYRAlbumSyncPhotoInfoView::cancelButtonAction() {
    if (auto d = delegate_.lock()) d->cancelButtonActionInZYRAlbumSyncPhotoInfoView(*this);
}

void ZYRAlbumSyncPhotoInfoView::doneButtonAction() {
    if (auto d = delegate_.lock()) d->doneButtonActionInZYRAlbumSyncPhotoInfoView(*this);
}

void ZYRAlbumSyncPhotoInfoView::dismissKeyboard() {
    // The local copy keeps the cell alive while its input gives up focus, whatever the resulting
    // callbacks do to the member.
    auto cell = currentTableViewCell_;
    if (auto* field = dynamic_cast<ZYRPhotoInfoTableViewCell*>(cell.get())) {
        if (auto f = field->contentTextField(); f && f->isFirstResponder()) f->resignFirstResponder();
    } else if (auto* description = dynamic_cast<ZYRPhotoInfoDescriptionTableViewCell*>(cell.get())) {
        if (auto v = description->contentTextView(); v && v->isFirstResponder()) v->resignFirstResponder();
    }
}

std::shared_ptr<ui::TableViewCell> ZYRAlbumSyncPhotoInfoView::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                            const ui::IndexPath& ip) {
    std::shared_ptr<ui::TableViewCell> cell;
    switch (ip.row) {
        case 0:
            cell = table.dequeueReusableCell(kImageCellIdentifier, ip);
            // There is one header image view for the whole panel, while cells are reused, so it is
            // taken out of its former cell before it joins this one.
            if (headerImageView_->superviewPtr()) headerImageView_->removeFromSuperview();
            cell->contentView()->addSubview(headerImageView_);
            break;
        case 1:
        case 3: {
            cell = table.dequeueReusableCell(kFieldCellIdentifier, ip);
            if (auto* field = dynamic_cast<ZYRPhotoInfoTableViewCell*>(cell.get())) {
                if (auto label = field->titleLabel())
                    label->setText(ip.row == 1 ? syncPhotoInfo::kTitleText : syncPhotoInfo::kTagText);
                // The content type comes back with the finished text and decides where it is
                // stored: 0 for the title, 1 for the tag.
                field->setContentType(ip.row == 1 ? 0 : 1);
                field->setDelegate(std::static_pointer_cast<ZYRPhotoInfoTableViewCellDelegate>(me()));
            }
            break;
        }
        case 2:
            cell = table.dequeueReusableCell(kDescriptionCellIdentifier, ip);
            if (auto* description = dynamic_cast<ZYRPhotoInfoDescriptionTableViewCell*>(cell.get()))
                description->setDelegate(std::static_pointer_cast<ZYRPhotoInfoDescriptionTableViewCellDelegate>(me()));
            break;
        // Row 4 lands here, as would any row beyond it.
        default:
            cell = table.dequeueReusableCell(kPrivacyCellIdentifier, ip);
            if (auto* privacy = dynamic_cast<ZYRPhotoInfoPrivacySelectTableViewCell*>(cell.get()))
                privacy->setDelegate(std::static_pointer_cast<ZYRPhotoInfoPrivacySelectTableViewCellDelegate>(me()));
            cell->setBackgroundColor(ui::Color::black());
            break;
    }
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
}

double ZYRAlbumSyncPhotoInfoView::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    return ip.row >= 0 && ip.row < 5 ? syncPhotoInfo::kRowHeights[ip.row] : 44;
}

void ZYRAlbumSyncPhotoInfoView::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
}

void ZYRAlbumSyncPhotoInfoView::beganEditing(ui::TableViewCell& cell) {
    // Kept after editing ends, so it names the last edited cell, not necessarily one with focus.
    // shared_from_this needs the cell to be held by a shared_ptr.
    currentTableViewCell_ = std::static_pointer_cast<ui::TableViewCell>(cell.shared_from_this());
    adjustForKeyboard();
}

void ZYRAlbumSyncPhotoInfoView::adjustForKeyboard() {
    auto table = photoInfoTableView();
    if (!table) return;
    // Stored before the cell check, so that hiding the keyboard has an offset to return to even
    // when no cell was edited.
    previousContentOffset_ = table->contentOffset();
    const auto& cell = currentTableViewCell_;
    if (!cell) return;
    // A negative lift means the row was not recognised, and the table then stays where it is.
    double lift = -1;
    if (auto* field = dynamic_cast<ZYRPhotoInfoTableViewCell*>(cell.get())) {
        const auto label = field->titleLabel();
        const std::string text = label ? label->text() : std::string();
        if (text == syncPhotoInfo::kTitleText) lift = syncPhotoInfo::kTitleLift;
        else if (text == syncPhotoInfo::kTagText) lift = syncPhotoInfo::kTagLift;
    } else if (dynamic_cast<ZYRPhotoInfoDescriptionTableViewCell*>(cell.get())) {
        lift = syncPhotoInfo::kDescriptionLift;
    }
    if (lift < 0) return;
    // With nothing above the first row, the tag row starts at 242 + 90 + 174 = 506, so its offset
    // is 506 - 174 = 332; the title row gives 242 - 135 = 107.
    table->setContentOffset({0, cell->frame().minY() - lift}, true);
}

void ZYRAlbumSyncPhotoInfoView::contentTextFieldBeginEditInTableViewCell(ZYRPhotoInfoTableViewCell& cell) {
    beganEditing(cell);
}

void ZYRAlbumSyncPhotoInfoView::contentTextFieldFinishEditInTableViewCell(ZYRPhotoInfoTableViewCell&, const std::string& text,
                                                                         unsigned contentType) {
    // Text with any other content type is dropped.
    if (contentType == 0) syncPhotoInfo::record().setTitle(text);
    else if (contentType == 1) syncPhotoInfo::record().setTag(text);
}

void ZYRAlbumSyncPhotoInfoView::contentTextViewBeginEditInTableViewCell(ZYRPhotoInfoDescriptionTableViewCell& cell) {
    beganEditing(cell);
}

void ZYRAlbumSyncPhotoInfoView::contentTextViewFinishEditInTableViewCell(ZYRPhotoInfoDescriptionTableViewCell&,
                                                                        const std::string& text) {
    syncPhotoInfo::record().setTheDescription(text);
}

void ZYRAlbumSyncPhotoInfoView::buttonSelectStateInTableViewCell(unsigned state, ZYRPhotoInfoPrivacySelectTableViewCell&) {
    // A state other than 0 or 1 leaves the record's earlier privacy value unchanged.
    if (state == 0) syncPhotoInfo::record().setPublicType("all");
    else if (state == 1) syncPhotoInfo::record().setPublicType("friend");
}
