#pragma once
// The edit-profile row of the profile table (not on the pad): one rounded
// button whose tap runs editButtonPressed. Main thread.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRTableViewCell.h"

namespace ui {
class Button;
}

class ZYREditProfileTableViewCell final : public ZYRTableViewCell {
public:
    static constexpr const char* kLayoutName = "ZYREditProfileTableViewCell";
    using ZYRTableViewCell::ZYRTableViewCell;
    std::string className() const override { return "ZYREditProfileTableViewCell"; }
    // Registers the class for its layout (once).
    static void registerClass();
    void registerOutlets(ui::OutletRegistry& registry) override;
    // Corner radius 5 and the localised title.
    void awakeFromNib() override;
    // Runs editButtonPressed when set.
    void editButtonAction();

    std::function<void()> editButtonPressed;
    std::shared_ptr<ui::Button> editButton() const { return editButton_.lock(); }

private:
    std::weak_ptr<ui::Button> editButton_;
};
