/*
 * Carries the user's edits from the layout-built rows to their delegates. After decoding, the
 * subviews move into the content view; on waking, the two text rows become the delegate of their
 * own field or text view and draw the resting border. Begin and end of editing then switch the
 * border first and tell the delegate second. Both privacy buttons meet in choose, which marks one,
 * stores the state and reports it.
 */
#include "community/sharing/ZYRPhotoInfoTableViewCells.h"

#include <vector>

#include "analytics/Analytics.h"
#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/LayoutResource.h"

namespace photoInfoCells {

void setBorder(ui::View& view, ui::Color color) {
    view.layer()->setBorderWidth(1);
    view.layer()->setBorderColor(color);
}

}  // namespace photoInfoCells

// Each name is checked by itself, so a call made when some classes are already registered adds
// just the rest.
void ZYRRegisterPhotoInfoCellClasses() {
    auto& registry = ui::ClassRegistry::shared();
    if (!registry.contains("ZYRPhotoInfoTableViewCell"))
        registry.registerClass<ZYRPhotoInfoTableViewCell>("ZYRPhotoInfoTableViewCell");
    if (!registry.contains("ZYRPhotoInfoDescriptionTableViewCell"))
        registry.registerClass<ZYRPhotoInfoDescriptionTableViewCell>("ZYRPhotoInfoDescriptionTableViewCell");
    if (!registry.contains("ZYRPhotoInfoPrivacySelectTableViewCell"))
        registry.registerClass<ZYRPhotoInfoPrivacySelectTableViewCell>("ZYRPhotoInfoPrivacySelectTableViewCell");
    if (!registry.contains("ZYRPhotoInfoImageTableViewCell"))
        registry.registerClass<ZYRPhotoInfoImageTableViewCell>("ZYRPhotoInfoImageTableViewCell");
}

void ZYRPhotoInfoBaseCell::didDecodeFromLayout() {
    ui::TableViewCell::didDecodeFromLayout();
    moveSubviewsIntoContentView();
}

void ZYRPhotoInfoBaseCell::awakeFromLayout() {
    // Rows override awakeFromNib rather than this method, so the base class's waking comes first;
    // rows with nothing to set up keep the empty default.
    ui::TableViewCell::awakeFromLayout();
    awakeFromNib();
}

// ---- The titled field

void ZYRPhotoInfoTableViewCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("titleLabel", titleLabel_);
    r.outlet("contentTextField", contentTextField_);
}

void ZYRPhotoInfoTableViewCell::awakeFromNib() {
    if (auto field = contentTextField()) {
        // shared_from_this needs a cell already owned by a shared_ptr, so this can't move into a
        // constructor.
        field->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared_from_this()));
        photoInfoCells::setBorder(*field, kZYRPhotoInfoBorderColor);
    }
}

void ZYRPhotoInfoTableViewCell::textFieldDidBeginEditing(ui::TextField& field) {
    photoInfoCells::setBorder(field, kZYRPhotoInfoEditingBorderColor);
    if (auto d = delegate_.lock()) d->contentTextFieldBeginEditInTableViewCell(*this);
}

void ZYRPhotoInfoTableViewCell::textFieldDidEndEditing(ui::TextField& field) {
    photoInfoCells::setBorder(field, kZYRPhotoInfoBorderColor);
    // The content type goes along because the same class serves two rows: text sent with 1 is the
    // tags, with 0 the title.
    if (auto d = delegate_.lock()) d->contentTextFieldFinishEditInTableViewCell(*this, field.text(), contentType_);
}

bool ZYRPhotoInfoTableViewCell::textFieldShouldReturn(ui::TextField& field) {
    // Keeps the cell alive if the delegate lets go of it during the report.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->contentTextFieldFinishEditInTableViewCell(*this, field.text(), contentType_);
    // If this ends editing, textFieldDidEndEditing reports the same text again, so the delegate
    // must accept a repeated report.
    field.resignFirstResponder();
    return true;
}

// ---- The description

void ZYRPhotoInfoDescriptionTableViewCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("descriptionLabel", descriptionLabel_);
    r.outlet("contentTextView", contentTextView_);
}

void ZYRPhotoInfoDescriptionTableViewCell::awakeFromNib() {
    if (auto view = contentTextView()) {
        view->setDelegate(std::dynamic_pointer_cast<ui::TextViewDelegate>(shared_from_this()));
        photoInfoCells::setBorder(*view, kZYRPhotoInfoBorderColor);
    }
}

void ZYRPhotoInfoDescriptionTableViewCell::textViewDidBeginEditing(ui::TextView& view) {
    photoInfoCells::setBorder(view, kZYRPhotoInfoEditingBorderColor);
    if (auto d = delegate_.lock()) d->contentTextViewBeginEditInTableViewCell(*this);
}

void ZYRPhotoInfoDescriptionTableViewCell::textViewDidEndEditing(ui::TextView& view) {
    photoInfoCells::setBorder(view, kZYRPhotoInfoBorderColor);
    if (auto d = delegate_.lock()) d->contentTextViewFinishEditInTableViewCell(*this, view.text());
}

bool ZYRPhotoInfoDescriptionTableViewCell::textViewShouldChangeText(ui::TextView& view, ui::TextRange,
                                                                    const std::string& replacement) {
    // Just a lone line break ends editing. A pasted "a\nb" is let through with its break, and so
    // is a deletion, whose replacement is empty.
    if (replacement != "\n") return true;
    auto keep = shared_from_this();
    // The change has not been applied yet, so the reported text lacks the typed break; returning
    // false below keeps it out for good.
    if (auto d = delegate_.lock()) d->contentTextViewFinishEditInTableViewCell(*this, view.text());
    view.resignFirstResponder();
    return false;
}

// ---- Privacy

void ZYRPhotoInfoPrivacySelectTableViewCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("publicButtonItem", publicButtonItem_);
    r.outlet("privateButtonItem", privateButtonItem_);
    r.action("publicButtonAction:", [this](ui::Control&, const ui::Event*) { publicButtonAction(); });
    r.action("privateButtonAction:", [this](ui::Control&, const ui::Event*) { privateButtonAction(); });
}

// Runs in full on each tap, so choosing the same button twice logs and reports twice.
void ZYRPhotoInfoPrivacySelectTableViewCell::choose(unsigned state, const char* event) {
    analytics::logEvent(event);
    auto mark = ui::Image::named(kZYRPhotoInfoPrivacyMarkImage);
    // The two lines exclude each other: state 1 clears the public button's image and puts the mark
    // on the private one. A missing button is skipped, and the state is still stored and reported.
    if (auto b = publicButtonItem()) b->setImage(state == 0 ? mark : nullptr);
    if (auto b = privateButtonItem()) b->setImage(state == 1 ? mark : nullptr);
    // Stored before the delegate is told, so a delegate that reads privacyState() from the cell
    // gets the new value.
    privacyState_ = state;
    if (auto d = delegate_.lock()) d->buttonSelectStateInTableViewCell(state, *this);
}

void ZYRPhotoInfoPrivacySelectTableViewCell::publicButtonAction() {
    choose(0, "UserCenter_ZYRPhotoInfoPrivacySelectTableViewCell_publicButtonAction");
}

void ZYRPhotoInfoPrivacySelectTableViewCell::privateButtonAction() {
    choose(1, "UserCenter_ZYRPhotoInfoPrivacySelectTableViewCell_privateButtonAction");
}
