#pragma once
// The rows of the upload information panel, each from a layout resource of
// its class's name: a titled field (title or tags), the description, the
// two privacy buttons and the film's picture. A field's and the text view's
// border is grey (54) and turns 0/217/255 while editing; each cell reports
// its edits to its (weak) delegate, the panel. Main thread.

#include <memory>
#include <string>

#include "ui/TableViewCell.h"
#include "ui/TextField.h"
#include "ui/TextView.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

class ZYRPhotoInfoTableViewCell;
class ZYRPhotoInfoDescriptionTableViewCell;
class ZYRPhotoInfoPrivacySelectTableViewCell;

class ZYRPhotoInfoTableViewCellDelegate {
public:
    virtual ~ZYRPhotoInfoTableViewCellDelegate() = default;
    virtual void contentTextFieldBeginEditInTableViewCell(ZYRPhotoInfoTableViewCell& cell) = 0;
    virtual void contentTextFieldFinishEditInTableViewCell(ZYRPhotoInfoTableViewCell& cell, const std::string& text,
                                                          unsigned contentType) = 0;
};

class ZYRPhotoInfoDescriptionTableViewCellDelegate {
public:
    virtual ~ZYRPhotoInfoDescriptionTableViewCellDelegate() = default;
    virtual void contentTextViewBeginEditInTableViewCell(ZYRPhotoInfoDescriptionTableViewCell& cell) = 0;
    virtual void contentTextViewFinishEditInTableViewCell(ZYRPhotoInfoDescriptionTableViewCell& cell,
                                                         const std::string& text) = 0;
};

class ZYRPhotoInfoPrivacySelectTableViewCellDelegate {
public:
    virtual ~ZYRPhotoInfoPrivacySelectTableViewCellDelegate() = default;
    virtual void buttonSelectStateInTableViewCell(unsigned state, ZYRPhotoInfoPrivacySelectTableViewCell& cell) = 0;
};

// The borders of the fields and the text view.
inline constexpr ui::Color kZYRPhotoInfoBorderColor = ui::Color::rgb(54, 54, 54);
inline constexpr ui::Color kZYRPhotoInfoEditingBorderColor = ui::Color::rgb(0, 217, 255);
// The mark of the chosen privacy button.
inline constexpr const char* kZYRPhotoInfoPrivacyMarkImage = "osd_setting_parameterUnitSelect_icon.png";

// Moves a layout's views into the cell's content view (the base of the four).
class ZYRPhotoInfoBaseCell : public ui::TableViewCell {
public:
    using ui::TableViewCell::TableViewCell;
    void didDecodeFromLayout() override;
    void awakeFromLayout() override;
    virtual void awakeFromNib() {}
};

class ZYRPhotoInfoTableViewCell final : public ZYRPhotoInfoBaseCell, public ui::TextFieldDelegate {
public:
    using ZYRPhotoInfoBaseCell::ZYRPhotoInfoBaseCell;
    std::string className() const override { return "ZYRPhotoInfoTableViewCell"; }
    void registerOutlets(ui::OutletRegistry& registry) override;
    void awakeFromNib() override;

    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::TextField> contentTextField() const { return contentTextField_.lock(); }
    // 0 title, 1 tags.
    unsigned contentType() const { return contentType_; }
    void setContentType(unsigned type) { contentType_ = type; }
    void setDelegate(std::weak_ptr<ZYRPhotoInfoTableViewCellDelegate> d) { delegate_ = std::move(d); }

    void textFieldDidBeginEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

private:
    std::weak_ptr<ui::Label> titleLabel_;
    std::weak_ptr<ui::TextField> contentTextField_;
    unsigned contentType_ = 0;
    std::weak_ptr<ZYRPhotoInfoTableViewCellDelegate> delegate_;
};

class ZYRPhotoInfoDescriptionTableViewCell final : public ZYRPhotoInfoBaseCell, public ui::TextViewDelegate {
public:
    using ZYRPhotoInfoBaseCell::ZYRPhotoInfoBaseCell;
    std::string className() const override { return "ZYRPhotoInfoDescriptionTableViewCell"; }
    void registerOutlets(ui::OutletRegistry& registry) override;
    void awakeFromNib() override;

    std::shared_ptr<ui::Label> descriptionLabel() const { return descriptionLabel_.lock(); }
    std::shared_ptr<ui::TextView> contentTextView() const { return contentTextView_.lock(); }
    void setDelegate(std::weak_ptr<ZYRPhotoInfoDescriptionTableViewCellDelegate> d) { delegate_ = std::move(d); }

    void textViewDidBeginEditing(ui::TextView& view) override;
    void textViewDidEndEditing(ui::TextView& view) override;
    // A line break reports the text and ends editing instead of being typed.
    bool textViewShouldChangeText(ui::TextView& view, ui::TextRange range, const std::string& replacement) override;

private:
    std::weak_ptr<ui::Label> descriptionLabel_;
    std::weak_ptr<ui::TextView> contentTextView_;
    std::weak_ptr<ZYRPhotoInfoDescriptionTableViewCellDelegate> delegate_;
};

class ZYRPhotoInfoPrivacySelectTableViewCell final : public ZYRPhotoInfoBaseCell {
public:
    using ZYRPhotoInfoBaseCell::ZYRPhotoInfoBaseCell;
    std::string className() const override { return "ZYRPhotoInfoPrivacySelectTableViewCell"; }
    void registerOutlets(ui::OutletRegistry& registry) override;

    std::shared_ptr<ui::Button> publicButtonItem() const { return publicButtonItem_.lock(); }
    std::shared_ptr<ui::Button> privateButtonItem() const { return privateButtonItem_.lock(); }
    // 0 public, 1 private.
    unsigned privacyState() const { return privacyState_; }
    void setDelegate(std::weak_ptr<ZYRPhotoInfoPrivacySelectTableViewCellDelegate> d) { delegate_ = std::move(d); }
    void publicButtonAction();
    void privateButtonAction();

private:
    void choose(unsigned state, const char* event);
    std::weak_ptr<ui::Button> publicButtonItem_, privateButtonItem_;
    unsigned privacyState_ = 0;
    std::weak_ptr<ZYRPhotoInfoPrivacySelectTableViewCellDelegate> delegate_;
};

class ZYRPhotoInfoImageTableViewCell final : public ZYRPhotoInfoBaseCell {
public:
    using ZYRPhotoInfoBaseCell::ZYRPhotoInfoBaseCell;
    std::string className() const override { return "ZYRPhotoInfoImageTableViewCell"; }
};

// Registers the four classes for their layouts (idempotent).
void ZYRRegisterPhotoInfoCellClasses();
