/*
 * Gives access to a title label and six version labels without filling in any text itself; whoever
 * configures the cell does so through the getters.
 */
#pragma once
// A module's name with up to three name/value pairs of versions.

#include <memory>

#include "flightkit/ZYROsdTopBarCell.h"
#include "ZYRWidget/ZYRLabel.h"

inline constexpr const char kZYROsdTopBarVersionCell[] = "ZYROsdTopBarVersionCell";

class ZYROsdTopBarVersionCell : public ZYROsdTopBarCell {
public:
    using ZYROsdTopBarCell::ZYROsdTopBarCell;
    std::string className() const override { return kZYROsdTopBarVersionCell; }
    void registerOutlets(ui::OutletRegistry& r) override;

    // Each getter locks a weak pointer, so it returns null until the outlet is bound and again
    // once the label is gone: test the result before use.
    std::shared_ptr<ZYRLabel> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ZYRLabel> versionName1() const { return versionName1_.lock(); }
    std::shared_ptr<ZYRLabel> versionValue1() const { return versionValue1_.lock(); }
    std::shared_ptr<ZYRLabel> versionName2() const { return versionName2_.lock(); }
    std::shared_ptr<ZYRLabel> versionValue2() const { return versionValue2_.lock(); }
    std::shared_ptr<ZYRLabel> versionName3() const { return versionName3_.lock(); }
    std::shared_ptr<ZYRLabel> versionValue3() const { return versionValue3_.lock(); }

private:
    // Weak, so the cell does not keep its labels alive; registerOutlets binds these fields by
    // name.
    std::weak_ptr<ZYRLabel> titleLabel_;
    std::weak_ptr<ZYRLabel> versionName1_;
    std::weak_ptr<ZYRLabel> versionValue1_;
    std::weak_ptr<ZYRLabel> versionName2_;
    std::weak_ptr<ZYRLabel> versionValue2_;
    std::weak_ptr<ZYRLabel> versionName3_;
    std::weak_ptr<ZYRLabel> versionValue3_;
};
