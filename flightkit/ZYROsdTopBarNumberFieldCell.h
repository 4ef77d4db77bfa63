#pragma once
// What the two number-field rows share: a bordered field whose border turns
// blue while it is edited and white again after, and the two blocks that
// pass on the entered string and the field's events.

#include <functional>
#include <memory>
#include <string>

#include "flightkit/ZYROsdTopBarCell.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRTextField.h"

class ZYROsdTopBarNumberFieldCell : public ZYROsdTopBarCell {
public:
    using ZYROsdTopBarCell::ZYROsdTopBarCell;
    // The field's border, font and input type, then initObject.
    void awakeFromNib() override;

    std::shared_ptr<ZYRLabel> inputIntroLabel() const { return inputIntroLabel_.lock(); }
    std::shared_ptr<ZYRTextField> inputField() const { return inputField_.lock(); }

    // Called with the string of a valid entry ended by the return key.
    void setInputString(std::function<void(const std::string&)> block) { inputString_ = std::move(block); }
    // Called with the cell and the field's event (0 began, 1 accepted, 2 rejected, 3 ended).
    void setNotifyEvent(std::function<void(ui::TableViewCell& cell, unsigned event)> block) {
        notifyEvent_ = std::move(block);
    }

protected:
    void registerFieldOutlets(ui::OutletRegistry& r);
    // Installs the field's two blocks, both holding the cell weakly.
    void initObject();

private:
    std::weak_ptr<ZYRLabel> inputIntroLabel_;
    std::weak_ptr<ZYRTextField> inputField_;
    std::function<void(const std::string&)> inputString_;
    std::function<void(ui::TableViewCell&, unsigned)> notifyEvent_;
};
