/*
 * Connects the strip cell's two buttons from the layout and keeps the mark's image in step with
 * indicatorType_. A tap flips the mark and then reports to the delegate.
 */
#include "map/groundstation/ZYRAnnotationCollectionViewCell.h"

#include "ui/Image.h"
#include "ui/LayoutResource.h"

void ZYRAnnotationCollectionViewCell::registerOutlets(ui::OutletRegistry& r) {
    ui::CollectionViewCell::registerOutlets(r);
    r.outlet("annotationButton", annotationButton_);
    r.outlet("selectionIndicatorButton", selectionIndicatorButton_);
    r.action("selectAnnotation:", [this](ui::Control&, const ui::Event*) { selectAnnotation(); });
}

void ZYRAnnotationCollectionViewCell::awakeFromLayout() {
    ui::CollectionViewCell::awakeFromLayout();
    moveSubviewsIntoContentView();
}

void ZYRAnnotationCollectionViewCell::setIndicatorType(std::uint32_t type) {
    if (auto mark = selectionIndicatorButton()) {
        const char* name = type == 1 ? kZYRAnnotationCheckmarkImage : type == 2 ? kZYRAnnotationEditedImage : nullptr;
        mark->setBackgroundImage(name ? ui::Image::named(name) : nullptr);
    }
    // Recorded even when the button is gone, so indicatorType() returns the last type asked for.
    indicatorType_ = type;
}

void ZYRAnnotationCollectionViewCell::selectAnnotation() {
    if (auto mark = selectionIndicatorButton()) {
        mark->setHidden(!mark->isHidden());
        // Runs after the flip, so a mark just shown gets type 1 and one just hidden gets 0; the
        // delegate below already sees the new state.
        setIndicatorType(mark->isHidden() ? 0 : 1);
    }
    if (auto d = delegate_.lock()) d->annotationCollectionViewCellDidClicked(*this);
}
