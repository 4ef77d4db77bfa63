#pragma once
// One waypoint of the ground station's strip: its number on a button and the
// selection mark beside it. Laid out by "ZYRAnnotationCollectionViewCell".

#include <cstdint>
#include <memory>

#include "ui/Button.h"
#include "ui/CollectionViewCell.h"

inline constexpr const char* kZYRAnnotationCollectionViewCell = "ZYRAnnotationCollectionViewCell";
inline constexpr const char* kZYRAnnotationCheckmarkImage = "gs_annotation_indicator_checkmark";
inline constexpr const char* kZYRAnnotationEditedImage = "gs_annotation_indicator_edited";

class ZYRAnnotationCollectionViewCell;

class ZYRAnnotationCollectionViewCellDelegate {
public:
    virtual ~ZYRAnnotationCollectionViewCellDelegate() = default;
    virtual void annotationCollectionViewCellDidClicked(ZYRAnnotationCollectionViewCell& cell) = 0;
};

class ZYRAnnotationCollectionViewCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;
    std::string className() const override { return kZYRAnnotationCollectionViewCell; }
    void registerOutlets(ui::OutletRegistry& r) override;
    // The layout's views move into the content view, which would otherwise lie over them.
    void awakeFromLayout() override;

    // 1 the check mark, 2 the edited mark, anything else none.
    void setIndicatorType(std::uint32_t type);
    std::uint32_t indicatorType() const { return indicatorType_; }
    // The button's action: toggles the mark and tells the delegate.
    void selectAnnotation();

    std::shared_ptr<ui::Button> annotationButton() const { return annotationButton_.lock(); }
    std::shared_ptr<ui::Button> selectionIndicatorButton() const { return selectionIndicatorButton_.lock(); }
    void setDelegate(std::weak_ptr<ZYRAnnotationCollectionViewCellDelegate> d) { delegate_ = std::move(d); }

private:
    std::weak_ptr<ui::Button> annotationButton_, selectionIndicatorButton_;
    std::weak_ptr<ZYRAnnotationCollectionViewCellDelegate> delegate_;
    std::uint32_t indicatorType_ = 0;
};
