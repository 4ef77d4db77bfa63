#pragma once
// Reusable views of a collection view: supplementary views (headers,
// footers) and cells with a content view, backgrounds, selection and
// highlight. Layout attributes (frame, 3D transform, alpha, z-index) are
// applied by the collection view.

#include <memory>
#include <string>

#include "ui/LayoutResource.h"
#include "ui/View.h"

namespace ui {

struct CollectionViewLayoutAttributes;

class CollectionReusableView : public View, public LayoutConfigurable, public LayoutOwner {
public:
    CollectionReusableView();
    std::string className() const override { return "CollectionReusableView"; }
    const std::string& reuseIdentifier() const { return reuseId_; }
    void setReuseIdentifier(std::string id) { reuseId_ = std::move(id); }
    virtual void prepareForReuse() {}
    // Frame, transform, alpha, z-index and hidden from the layout.
    virtual void applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes);

private:
    friend class CollectionView;
    int registration_ = -1;  // the registration that made it (-1: made by the data source)
    std::string reuseId_;
};

class CollectionViewCell : public CollectionReusableView {
public:
    CollectionViewCell();
    explicit CollectionViewCell(const Rect& frame) : CollectionViewCell() { setFrame(frame); }
    std::string className() const override { return "CollectionViewCell"; }

    const std::shared_ptr<View>& contentView();
    // The views a layout put on the cell itself go into its content view, sized
    // to the cell first so that they keep their frames (call after decoding).
    void moveSubviewsIntoContentView();
    const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> v);
    const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<View> v);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool s);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool h);

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    void ensureViews();
    void updateBackgrounds();
    std::shared_ptr<View> contentView_, backgroundView_, selectedBackgroundView_;
    bool selected_ = false, highlighted_ = false;
};

using CollectionViewCellPtr = std::shared_ptr<CollectionViewCell>;

}  // namespace ui
