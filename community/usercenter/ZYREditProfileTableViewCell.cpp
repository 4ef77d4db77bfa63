/*
 * Ties a table cell's single button to a stored block: the layout's action reaches
 * editButtonAction, which calls whatever the owner has set.
 */
#include "community/usercenter/ZYREditProfileTableViewCell.h"

#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/Layer.h"
#include "ui/Strings.h"

// The contains test lets this be called repeatedly without registering the name twice.
void ZYREditProfileTableViewCell::registerClass() {
    auto& registry = ui::ClassRegistry::shared();
    if (!registry.contains("ZYREditProfileTableViewCell"))
        registry.registerClass<ZYREditProfileTableViewCell>("ZYREditProfileTableViewCell");
}

void ZYREditProfileTableViewCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("editButton", editButton_);
    r.action("editButtonAction:", [this](ui::Control&, const ui::Event*) { editButtonAction(); });
}

void ZYREditProfileTableViewCell::awakeFromNib() {
    auto button = editButton_.lock();
    if (!button) return;
    button->layer()->setCornerRadius(5);
    // The clip makes the rounded corners apply to the button's content as well as its background.
    button->setClipsToBounds(true);
    button->setTitle(ui::localizedString("myInfo_button_editProfile"));
}

void ZYREditProfileTableViewCell::editButtonAction() {
    if (!editButtonPressed) return;
    // A copy: the block may reload the table that reuses this cell.
    auto pressed = editButtonPressed;
    pressed();
}
