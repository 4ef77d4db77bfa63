#pragma once
// The pilot marker's content: a position dot (`locationImageView`) drawn
// apart when the position is not valid, and a heading arrow (`directionView`)
// turned by the heading as the aircraft marker turns (a pure rotation about
// z, nothing accumulates, positive clockwise). Laid out by
// "ZYRUserLocationView". Main thread only.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "ui/ImageView.h"
#include "ui/View.h"

inline constexpr const char* kZYRUserAnnotationImage = "gs_user_annotation_Image";
inline constexpr const char* kZYRUserAnnotationImageInvalid = "gs_user_annotation_Image_invalidate";

class ZYRUserLocationView : public ZYRView {
public:
    ZYRUserLocationView();
    std::string className() const override { return "ZYRUserLocationView"; }
    void registerOutlets(ui::OutletRegistry& r) override;

    void directionViewRotateWithAngle(float degrees);
    void directionViewRotateWithRads(float rads);
    // YES: the normal dot; NO: the dot of a position that is not valid.
    void setValidate(bool valid);

    std::shared_ptr<ui::View> view() const { return view_.lock(); }
    std::shared_ptr<ui::View> directionView() const { return directionView_.lock(); }
    std::shared_ptr<ui::ImageView> directionImageView() const { return directionImageView_.lock(); }
    std::shared_ptr<ui::ImageView> locationImageView() const { return locationImageView_.lock(); }

private:
    std::weak_ptr<ui::View> view_;
    std::weak_ptr<ui::View> directionView_;
    std::weak_ptr<ui::ImageView> directionImageView_;
    std::weak_ptr<ui::ImageView> locationImageView_;
};
