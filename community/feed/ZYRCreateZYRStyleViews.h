#pragma once
// The three picture slots of one community grid cell, one arrangement per
// layout resource: "ZYRPhotoStyleView1"–"4" for photos, "ZYRVideoStyleView1"–
// "4" for videos, each rooted in the subclass of its own name. A style view
// keeps the record behind each slot and hands a tapped slot to its delegate,
// only when the slot has a record. Taps on photo slots 2 and 3 are logged as
// usage events (slot 1 and video slots are not). Main thread.

#include <array>
#include <memory>
#include <string>

#include "community/feed/ZYRCreateZYRPhotoModel.h"
#include "community/feed/ZYRCreateZYRVideoModel.h"
#include "ui/Image.h"
#include "ui/LayoutResource.h"
#include "ui/View.h"

namespace ui {
class ActivityIndicatorView;
class ImageView;
}  // namespace ui

inline constexpr const char* kZYRPhotoSlot2Event = "UserCenter_ZYRPhotoStyleView_photoImageView2SelectAction";
inline constexpr const char* kZYRPhotoSlot3Event = "UserCenter_ZYRPhotoStyleView_photoImageView3SelectAction";
inline constexpr int kZYRStyleViewSlots = 3;
inline constexpr unsigned kZYRStyleViewTypes = 4;

class ZYRPhotoStyleViewDelegate {
public:
    virtual ~ZYRPhotoStyleViewDelegate() = default;
    virtual void photoImageViewSelectedWithImage(const ui::ImagePtr& image,
                                                 const std::shared_ptr<ZYRCreateZYRPhotoModel>& photoModel) = 0;
};

class ZYRVideoStyleViewDelegate {
public:
    virtual ~ZYRVideoStyleViewDelegate() = default;
    virtual void videoImageViewSelectedWithImage(const ui::ImagePtr& image,
                                                 const std::shared_ptr<ZYRCreateZYRVideoModel>& videoModel) = 0;
};

class ZYRPhotoStyleView : public ui::View, public ui::LayoutOwner, public ui::LayoutConfigurable {
public:
    using ui::View::View;
    std::string className() const override { return "ZYRPhotoStyleView"; }
    // The eight arrangement classes for their layouts (once).
    static void registerClasses();
    // The layout of arrangement `styleViewType` (0..3): "ZYRPhotoStyleView1" …
    static std::string layoutName(unsigned styleViewType);

    void registerOutlets(ui::OutletRegistry& registry) override;
    void awakeFromLayout() override;

    // Slot i (0..2): image views photoImageView1…3, records photoModel1…3.
    std::shared_ptr<ui::ImageView> photoImageView(int slot) const;
    const std::shared_ptr<ZYRCreateZYRPhotoModel>& photoModel(int slot) const;
    void setPhotoModel(int slot, std::shared_ptr<ZYRCreateZYRPhotoModel> model);

    void setDelegate(std::weak_ptr<ZYRPhotoStyleViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ZYRPhotoStyleViewDelegate> delegate() const { return delegate_.lock(); }

    // photoImageView1SelectAction … 3 (slot 0..2).
    void photoImageViewSelectAction(int slot);

private:
    std::array<std::weak_ptr<ui::ImageView>, kZYRStyleViewSlots> imageViews_;
    std::array<std::shared_ptr<ZYRCreateZYRPhotoModel>, kZYRStyleViewSlots> models_;
    std::weak_ptr<ZYRPhotoStyleViewDelegate> delegate_;
};

class ZYRVideoStyleView : public ui::View, public ui::LayoutOwner, public ui::LayoutConfigurable {
public:
    using ui::View::View;
    std::string className() const override { return "ZYRVideoStyleView"; }
    static std::string layoutName(unsigned styleViewType);

    void registerOutlets(ui::OutletRegistry& registry) override;
    void awakeFromLayout() override;

    std::shared_ptr<ui::ImageView> videoImageView(int slot) const;
    std::shared_ptr<ui::ImageView> playButtonImageView(int slot) const;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator(int slot) const;
    const std::shared_ptr<ZYRCreateZYRVideoModel>& videoModel(int slot) const;
    void setVideoModel(int slot, std::shared_ptr<ZYRCreateZYRVideoModel> model);

    void setDelegate(std::weak_ptr<ZYRVideoStyleViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ZYRVideoStyleViewDelegate> delegate() const { return delegate_.lock(); }

    void videoImageViewSelectAction(int slot);

private:
    std::array<std::weak_ptr<ui::ImageView>, kZYRStyleViewSlots> imageViews_, playMarks_;
    std::array<std::weak_ptr<ui::ActivityIndicatorView>, kZYRStyleViewSlots> indicators_;
    std::array<std::shared_ptr<ZYRCreateZYRVideoModel>, kZYRStyleViewSlots> models_;
    std::weak_ptr<ZYRVideoStyleViewDelegate> delegate_;
};

// The arrangements: each adds nothing to its base but the name its layout roots.
class ZYRPhotoStyleView1 final : public ZYRPhotoStyleView {
public:
    std::string className() const override { return "ZYRPhotoStyleView1"; }
};
class ZYRPhotoStyleView2 final : public ZYRPhotoStyleView {
public:
    std::string className() const override { return "ZYRPhotoStyleView2"; }
};
class ZYRPhotoStyleView3 final : public ZYRPhotoStyleView {
public:
    std::string className() const override { return "ZYRPhotoStyleView3"; }
};
class ZYRPhotoStyleView4 final : public ZYRPhotoStyleView {
public:
    std::string className() const override { return "ZYRPhotoStyleView4"; }
};
class ZYRVideoStyleView1 final : public ZYRVideoStyleView {
public:
    std::string className() const override { return "ZYRVideoStyleView1"; }
};
class ZYRVideoStyleView2 final : public ZYRVideoStyleView {
public:
    std::string className() const override { return "ZYRVideoStyleView2"; }
};
class ZYRVideoStyleView3 final : public ZYRVideoStyleView {
public:
    std::string className() const override { return "ZYRVideoStyleView3"; }
};
class ZYRVideoStyleView4 final : public ZYRVideoStyleView {
public:
    std::string className() const override { return "ZYRVideoStyleView4"; }
};
