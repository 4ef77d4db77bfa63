/*
 * Fills and sizes the profile table and passes taps and scroll direction on to its owner.
 * viewDidInit registers the classes and cell layouts and makes the view the table's data source
 * and delegate; from then on the table pulls rows from the userProfile_ and editMode_ held here.
 * Storing a profile draws nothing, so profileUpdated has to follow. Edit requests go to the weakly
 * held edit delegate, which is first asked whether it answers them.
 */
#include "community/usercenter/ZYRProfileDetailView.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "community/usercenter/ZYREditProfileTableViewCell.h"
#include "community/usercenter/ZYRProfileTableViewCell.h"
#include "fnd/ThreadCheck.h"
#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/Gestures.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/Strings.h"

// A field called "abc" gives "profile_abc.png", so the image resources must follow the names
// getName returns. An index without a name takes the fallback and does not throw.
std::string ZYRProfileDetailView::iconImageName(int fieldIndex) {
    return "profile_" + ZYRProfileModel::getName(fieldIndex).value_or("") + ".png";
}

int ZYRProfileDetailView::rowCount(bool pad) { return pad ? kFieldRowCount : kFieldRowCount + 1; }

// The rows add up to 4 * 46 = 184 points on the pad and 4 * 35 + 60 = 200 elsewhere.
double ZYRProfileDetailView::rowHeight(int row, bool pad) {
    if (pad) return kPadRowHeight;
    return row == kEditRow ? kEditRowHeight : kFieldRowHeight;
}

// Asked anew for each row count and height, while viewDidInit applies its scroll settings just
// once.
bool ZYRProfileDetailView::isPad() { return UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad; }

void ZYRProfileDetailView::registerClasses() {
    auto& registry = ui::ClassRegistry::shared();
    // Each new view comes through here from viewDidInit; the check keeps a second view from
    // registering the class again.
    if (!registry.contains("ZYRProfileDetailView"))
        registry.registerClass<ZYRProfileDetailView>("ZYRProfileDetailView");
    ZYRProfileTableViewCell::registerClass();
    ZYREditProfileTableViewCell::registerClass();
}

void ZYRProfileDetailView::registerOutlets(ui::OutletRegistry& r) {
    // The view owns contentView_ but holds the label, table and button weakly, so the other
    // methods lock these and allow for null.
    r.outlet("contentView", contentView_);
    r.outlet("titleLabel", titleLabel_);
    r.outlet("profileDetailTable", profileDetailTable_);
    r.outlet("editProfileButton", editProfileButton_);
    r.action("editProfileAction:", [this](ui::Control&, const ui::Event*) { editProfileAction(); });
}

void ZYRProfileDetailView::viewDidInit() {
    registerClasses();
    if (auto button = editProfileButton_.lock()) {
        button->layer()->setCornerRadius(5);
        button->setClipsToBounds(true);
        button->setTitle(ui::localizedString("myInfo_button_editProfile"));
    }
    setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    if (contentView_) contentView_->setFrame(bounds());
    if (auto label = titleLabel_.lock()) label->setText(ui::localizedString("myInfo_myProfileLabel"));
    auto table = profileDetailTable_.lock();
    // The rest concerns the table alone; setup that must also happen without a table belongs above
    // this line.
    if (!table) return;
    if (!isPad()) {
        table->setScrollEnabled(true);
        table->setContentSize({frame().size.width, table->frame().size.height});
        table->setBounces(true);
    } else {
        table->setBounces(false);
    }
    // Comes before the data source is set, because tableViewCellForRowAtIndexPath dequeues by
    // these two names.
    ZYRTableKit::registerZYRCellClasses(*table, {ZYRProfileTableViewCell::kLayoutName,
                                                 ZYREditProfileTableViewCell::kLayoutName});
    // The table gets weak references: this view owns its content, and a strong reference back from
    // the table would keep both alive for good.
    auto me = std::static_pointer_cast<ZYRProfileDetailView>(self());
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(me));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(me));
}

// Reloading makes tableViewCellForRowAtIndexPath hand the current userProfile_ to the cells again.
// They keep it weakly, so this view's shared_ptr is what holds the profile for them.
void ZYRProfileDetailView::profileUpdated() {
    ZYR_ASSERT_MAIN_THREAD();
    if (auto table = profileDetailTable_.lock()) table->reloadData();
}

void ZYRProfileDetailView::setEditMode(bool on) {
    if (on == editMode_) return;
    editMode_ = on;
    if (auto button = editProfileButton_.lock()) button->setHidden(on);
    auto table = profileDetailTable_.lock();
    if (!table) return;
    // Reaches just the cells on screen; the others pick up editMode_ when they are next dequeued.
    // The cast skips the edit-profile row.
    for (const auto& cell : table->visibleCells())
        if (auto field = std::dynamic_pointer_cast<ZYRProfileTableViewCell>(cell)) field->setEditEnable(on);
}

// Shared by the button's action and the edit-profile row's callback, so both ways in reach the
// delegate alike.
void ZYRProfileDetailView::editProfileAction() {
    auto d = editDelegate_.lock();
    if (d && d->respondsToEditButtonAction()) d->editButtonAction();
}

int ZYRProfileDetailView::tableViewNumberOfRowsInSection(ui::TableView&, int) { return rowCount(isPad()); }

std::shared_ptr<ui::TableViewCell> ZYRProfileDetailView::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                      const ui::IndexPath& ip) {
    if (ip.row >= kFieldRowCount) {
        auto plain = table.dequeueReusableCell(ZYREditProfileTableViewCell::kLayoutName, ip);
        plain->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        if (auto cell = std::dynamic_pointer_cast<ZYREditProfileTableViewCell>(plain)) {
            // The table can hold the cell and the cell holds this callback, so capturing the view
            // strongly would form a cycle. Dequeuing sets the callback again, which keeps a reused
            // cell pointed at this view.
            std::weak_ptr<ZYRProfileDetailView> weak = std::static_pointer_cast<ZYRProfileDetailView>(self());
            cell->editButtonPressed = [weak] {
                if (auto me = weak.lock()) me->editProfileAction();
            };
        }
        return plain;
    }
    auto plain = table.dequeueReusableCell(ZYRProfileTableViewCell::kLayoutName, ip);
    plain->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto cell = std::dynamic_pointer_cast<ZYRProfileTableViewCell>(plain);
    if (!cell) return plain;
    // Rows from 4 up have returned above and a negative row is read as 0, so the index stays
    // within 0 to 3; row 2, for example, gives the gender key.
    const int field = kRowFields[ip.row < 0 ? 0 : ip.row];
    if (auto icon = cell->iconImageView()) icon->setImage(ui::Image::named(iconImageName(field)));
    if (auto title = cell->titleLabel()) title->setText(ZYRProfileModel::getLocalizedName(field));
    // The index first: the profile refreshes the value.
    cell->setContentIndex(field);
    // Refreshes the text even if the profile is the same object as before, so a reused cell does
    // not keep the value of its former row.
    cell->setUserProfile(userProfile_);
    cell->setEditEnable(editMode_);
    cell->setAutoresizingMask(ui::FlexibleWidth);
    cell->contentView()->setAutoresizingMask(ui::FlexibleWidth);
    // Stretches the cell to the table's width and keeps its height. The cell's setFrame moves the
    // value field to the new right edge, and the content view comes last because it copies the
    // cell's new bounds.
    auto f = cell->frame();
    f.size.width = table.bounds().size.width;
    cell->setFrame(f);
    cell->contentView()->setFrame(cell->bounds());
    return plain;
}

double ZYRProfileDetailView::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    return rowHeight(ip.row, isPad());
}

// Passes the index path on unchanged, the edit-profile row's included, so the delegate has to tell
// row 4 from the field rows.
void ZYRProfileDetailView::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    auto d = editDelegate_.lock();
    if (d && d->respondsToCellNeedEditAt()) d->cellNeedEditAt(ip, table);
}

void ZYRProfileDetailView::scrollViewDidScroll(ui::ScrollView& scroll) {
    const auto& pan = scroll.panGestureRecognizer();
    if (!pan) return;
    // A negative y means the finger moves up. Zero changes nothing, so a pause keeps the last
    // direction: -120, 0 leaves true, and a following 40 makes it false.
    const double vy = pan->velocityInView(scroll.superview().get()).y;
    if (vy < 0) isScrollUp_ = true;
    else if (vy > 0) isScrollUp_ = false;
}

void ZYRProfileDetailView::scrollViewDidEndDragging(ui::ScrollView&, bool) {
    if (scrollTabelViewCompletion) {
        // Calls a copy, so the callback may replace or clear the member while it is still running.
        auto completion = scrollTabelViewCompletion;
        completion(isScrollUp_);
    }
}
