#pragma once
// A row with a title and two exclusive choices (a button and a label each);
// a new choice by the pilot is reported through one block.

#include <cstdint>
#include <functional>
#include <memory>

#include "flightkit/ZYROsdTopBarCell.h"
#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRLabel.h"

inline constexpr const char kZYROsdTopBarSelectCell[] = "ZYROsdTopBarSelectCell";

class ZYROsdTopBarSelectCell : public ZYROsdTopBarCell {
public:
    using ZYROsdTopBarCell::ZYROsdTopBarCell;
    std::string className() const override { return kZYROsdTopBarSelectCell; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void awakeFromNib() override;

    std::shared_ptr<ZYRLabel> title() const { return title_.lock(); }
    std::shared_ptr<ZYRLabel> firstLabel() const { return firstLabel_.lock(); }
    std::shared_ptr<ZYRLabel> secondLabel() const { return secondLabel_.lock(); }
    std::shared_ptr<ZYRButton> firstButton() const { return firstButton_.lock(); }
    std::shared_ptr<ZYRButton> secondButton() const { return secondButton_.lock(); }

    std::uint32_t selectedIndex() const { return selectedIndex_; }
    // 0 or 1 (2 and above are ignored); marks the chosen button; never calls the block.
    void setSelectedIndex(std::uint32_t index);
    void setSelectCompletion(std::function<void(std::uint32_t)> completion) { selectCompletion_ = std::move(completion); }
    // The buttons' actions.
    void firstButtonAction();
    void secondButtonAction();

private:
    void choose(std::uint32_t index);
    std::weak_ptr<ZYRLabel> title_, firstLabel_, secondLabel_;
    std::weak_ptr<ZYRButton> firstButton_, secondButton_;
    std::uint32_t selectedIndex_ = 0;
    std::function<void(std::uint32_t)> selectCompletion_;
};
