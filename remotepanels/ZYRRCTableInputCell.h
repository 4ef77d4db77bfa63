#pragma once
// The linking table's name and password row: two captions and two fields,
// each committed only with Return (a name of 1-6 characters, a password of
// exactly 4 digits); an edit ended otherwise shows the controller's value
// again. The editing state survives a table reload (saveFirstResign /
// loadFirstResign). Made by class; main thread.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRTableViewCell.h"
#include "ui/TextField.h"

inline constexpr const char kZYRRCTableInputCell[] = "ZYRRCTableInputCell";
inline constexpr std::size_t kZYRRCNameMaxLength = 6;
inline constexpr std::size_t kZYRRCPasswordLength = 4;

class ZYRRCTableInputCell : public ZYRTableViewCell, public ui::TextFieldDelegate {
public:
    ZYRRCTableInputCell();
    std::string className() const override { return kZYRRCTableInputCell; }

    const std::shared_ptr<ui::TextField>& rcNameField() const { return rcNameField_; }
    const std::shared_ptr<ui::TextField>& rcPasswordField() const { return rcPasswordField_; }
    const std::shared_ptr<ZYRLabel>& rcNameLabel() const { return rcNameLabel_; }
    const std::shared_ptr<ZYRLabel>& rcPasswordLabel() const { return rcPasswordLabel_; }
    // The slave's row shows no password.
    void setPasswordHidden(bool hidden);

    // Horizontal centres of the four views; each re-centres all four.
    void setRcNameLabelOffsetX(double x) { nameLabelX_ = x; placeViews(); }
    void setRcNameFieldOffsetX(double x) { nameFieldX_ = x; placeViews(); }
    void setRcPasswordLabelOffsetX(double x) { passwordLabelX_ = x; placeViews(); }
    void setRcPasswordFieldOffsetX(double x) { passwordFieldX_ = x; placeViews(); }

    // A null block is ignored.
    void addInputNameAction(std::function<void(const std::string&)> action);
    void addInputPasswordAction(std::function<void(const std::string&)> action);

    unsigned curResignType() const { return curResignType_; }
    void saveFirstResign();
    void loadFirstResign();
    // A reload that hands out another cell carries the saved state over.
    void takeSavedResign(const ZYRRCTableInputCell& from);

    void layoutSubviews() override;

    // ui::TextFieldDelegate
    bool textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range, const std::string& text) override;
    void textFieldDidBeginEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;

private:
    void placeViews();
    void setEditingBorder(ui::TextField& field, bool editing);

    std::shared_ptr<ui::TextField> rcNameField_, rcPasswordField_;
    std::shared_ptr<ZYRLabel> rcNameLabel_, rcPasswordLabel_;
    double nameLabelX_ = 52, nameFieldX_ = 114, passwordLabelX_ = 183, passwordFieldX_ = 253;
    std::function<void(const std::string&)> inputNameAction_, inputPasswordAction_;
    bool isReturnPress_ = false;
    unsigned curResignType_ = 0, saveResignType_ = 0;
    std::string tmpName_, tmpPassword_;
    bool wired_ = false;
};
