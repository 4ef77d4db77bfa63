#pragma once
// The alert of the following (dynamic) home point: a number field with its
// unit ("M" or "ft" by the unit setting) and the buttons cancel (index 0)
// and ok (index 1). The host reads `textField()` when a button reports.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRTextField.h"

class ZYRDynamicHomePointAlertView : public ZYRAlertView {
public:
    std::string className() const override { return "ZYRDynamicHomePointAlertView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void viewDidInit() override;

    static std::shared_ptr<ZYRDynamicHomePointAlertView> initWithDelegate(std::weak_ptr<ZYRAlertViewDelegate> delegate);

    std::shared_ptr<ZYRTextField> textField() const { return textField_.lock(); }
    std::shared_ptr<ZYRLabel> unitLabel() const { return unitLabel_.lock(); }

private:
    std::weak_ptr<ZYRTextField> textField_;
    std::weak_ptr<ZYRLabel> unitLabel_;
};
