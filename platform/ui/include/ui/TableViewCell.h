#pragma once
// A row of a table: a content view, the labels and image of its style, an
// accessory, backgrounds for the normal and the selected state, selection and
// highlight, a separator, and the swipe-to-delete state.

#include <memory>
#include <string>

#include "ui/Color.h"
#include "ui/LayoutResource.h"
#include "ui/View.h"

namespace ui {

class Label;
class ImageView;

enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };
enum class TableViewCellAccessoryType { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2,
                                        Checkmark = 3, DetailButton = 4 };
enum class TableViewCellEditingStyle { None = 0, Delete = 1, Insert = 2 };

class TableViewCell : public View, public LayoutConfigurable, public LayoutOwner {
public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});
    ~TableViewCell() override;
    std::string className() const override { return "TableViewCell"; }
    static const LayoutPropertyTable& layoutProperties();

    TableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseId_; }
    void setReuseIdentifier(std::string id) { reuseId_ = std::move(id); }

    // Subviews of a cell go into its content view.
    const std::shared_ptr<View>& contentView();
    // The views a layout put on the cell itself go into its content view, sized
    // to the cell first so that they keep their frames (call after decoding).
    void moveSubviewsIntoContentView();
    // Created on first use; the detail label exists for the styles that show one.
    const std::shared_ptr<Label>& textLabel();
    std::shared_ptr<Label> detailTextLabel();
    const std::shared_ptr<ImageView>& imageView();
    bool hasTextLabel() const { return textLabel_ != nullptr; }

    TableViewCellAccessoryType accessoryType() const { return accessory_; }
    void setAccessoryType(TableViewCellAccessoryType a);
    const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> v);

    const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> v);
    // Shown while selected or highlighted (a grey fill by default).
    std::shared_ptr<View> selectedBackgroundView();
    void setSelectedBackgroundView(std::shared_ptr<View> v);
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle s) { selectionStyle_ = s; updateSelectionViews(); }

    bool isSelected() const { return selected_; }
    void setSelected(bool s) { setSelected(s, false); }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h) { setHighlighted(h, false); }
    virtual void setHighlighted(bool highlighted, bool animated);

    // Editing mode and the swipe-to-delete state.
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);
    bool showingDeleteConfirmation() const { return showingDelete_; }
    // Moved sideways by the table while its row actions are shown.
    double actionsOffset() const { return actionsOffset_; }

    // The bottom hairline; the table sets its colour, inset and visibility.
    EdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(EdgeInsets i) { separatorInset_ = i; setNeedsLayout(); }
    const std::shared_ptr<View>& separatorView() const { return separator_; }

    int indentationLevel() const { return indentationLevel_; }
    void setIndentationLevel(int l) { indentationLevel_ = l; setNeedsLayout(); }
    double indentationWidth() const { return indentationWidth_; }
    void setIndentationWidth(double w) { indentationWidth_ = w; setNeedsLayout(); }

    // Called before a reused cell is handed out again.
    virtual void prepareForReuse();
    // A cell made from a layout resource: LayoutOwner::registerOutlets names
    // its outlets, LayoutConfigurable::awakeFromLayout runs once they are set.

    void layoutSubviews() override;
    void didMoveToSuperview() override;

    // ---- The table's side
    void setShowingDeleteConfirmation(bool s, double offset);
    void setSeparator(bool visible, Color color, double thickness);

private:
    friend class TableView;
    int registration_ = -1;  // the table's registration that made it (-1: made by the data source)
    void ensureViews();
    void updateSelectionViews();
    std::shared_ptr<View> makeAccessoryView() const;

    TableViewCellStyle style_;
    std::string reuseId_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_, detailLabel_;
    std::shared_ptr<ImageView> imageView_;
    TableViewCellAccessoryType accessory_ = TableViewCellAccessoryType::None;
    std::shared_ptr<View> accessoryView_, builtInAccessory_;
    std::shared_ptr<View> backgroundView_, selectedBackgroundView_;
    std::shared_ptr<View> separator_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
    bool selected_ = false, highlighted_ = false, editing_ = false, showingDelete_ = false;
    double actionsOffset_ = 0;
    EdgeInsets separatorInset_{0, 15, 0, 0};
    int indentationLevel_ = 0;
    double indentationWidth_ = 10;
};

using TableViewCellPtr = std::shared_ptr<TableViewCell>;

}  // namespace ui
