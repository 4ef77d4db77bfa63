#pragma once
// The kit's animations of views, layers, labels and image views: keyed
// property animations that write the model as they go (a new animation under
// a running key replaces it; the replaced one completes with finished false),
// the show/hide transition of fade, scale and slide bits, flashing, and the
// cross-fades of a label's text and an image view's image. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "ui/Animation.h"
#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/View.h"

// The show and hide bits.
using ZYRPopTransitionType = unsigned;
inline constexpr ZYRPopTransitionType ZYRPopTransitionScale = 0x1;
inline constexpr ZYRPopTransitionType ZYRPopTransitionFade = 0x2;
inline constexpr ZYRPopTransitionType ZYRPopTransitionLeft = 0x4;
inline constexpr ZYRPopTransitionType ZYRPopTransitionRight = 0x8;
inline constexpr ZYRPopTransitionType ZYRPopTransitionUp = 0x10;
inline constexpr ZYRPopTransitionType ZYRPopTransitionDown = 0x20;

// The keys.
inline constexpr const char* kZYRPopKeyAlpha = "view_alpha";
inline constexpr const char* kZYRPopKeyScale = "view_scale";
inline constexpr const char* kZYRPopKeyRotate = "view_rotate";
inline constexpr const char* kZYRPopKeyFrame = "view_frame";
inline constexpr const char* kZYRPopKeyCenter = "view_center";
inline constexpr const char* kZYRPopKeyBounds = "view_bounds";
inline constexpr const char* kZYRPopKeySize = "view_size";
inline constexpr const char* kZYRPopKeyPosition = "view_position";
inline constexpr const char* kZYRPopKeyBorderColor = "view_borderColor";
inline constexpr const char* kZYRPopKeyBgColor = "view_bgColor";
inline constexpr const char* kZYRPopKeyTranslationXY = "view_translationXY";
inline constexpr const char* kZYRPopKeyTextColor = "label_textColor";

inline constexpr double kZYRPopSpringBounciness = 8;
inline constexpr double kZYRPopSpringSpeed = 12;

using ZYRPopCompletion = std::function<void(bool finished)>;

// ---- The engine's two kinds (model-writing)
std::shared_ptr<ui::BasicAnimation> zyrBasicAnimation(const std::string& keyPath, std::optional<ui::AnimValue> from,
                                                      ui::AnimValue to, double duration,
                                                      ui::TimingFunction timing = ui::TimingFunction::easeInEaseOut());
std::shared_ptr<ui::SpringAnimation> zyrSpringAnimation(const std::string& keyPath, std::optional<ui::AnimValue> from,
                                                        ui::AnimValue to, double bounciness = 4, double speed = 12);

// ---- UIView(ZYRPopAnimation)
void springScaleTo(ui::View& view, ui::Size scale, float bounciness, float speed, ZYRPopCompletion completion = {});
void springScaleTo(ui::View& view, ui::Size scale, ZYRPopCompletion completion = {});
void springRotateTo(ui::View& view, float angle, float bounciness, float speed, ZYRPopCompletion completion = {});
void springRotateTo(ui::View& view, float angle, ZYRPopCompletion completion = {});
void animateAlphaTo(ui::View& view, float alpha, float duration, ZYRPopCompletion completion = {});
void animateScaleFrom(ui::View& view, ui::Size from, ui::Size to, float duration, ZYRPopCompletion completion = {});
void animateScaleTo(ui::View& view, ui::Size to, float duration, ZYRPopCompletion completion = {});
void animateRotateTo(ui::View& view, float angle, float duration, ZYRPopCompletion completion = {});
void animateRotateTo(ui::View& view, float angle, float duration, const std::string& timeFunction,
                     ZYRPopCompletion completion = {});
void animateFrameTo(ui::View& view, const ui::Rect& frame, float duration, ZYRPopCompletion completion = {});
void animateCenterTo(ui::View& view, ui::Point center, float duration, ZYRPopCompletion completion = {});
void animateFrameByBoundsTo(ui::View& view, const ui::Rect& r, float duration, ZYRPopCompletion completion = {});
void animateSizeTo(ui::View& view, ui::Size size, float duration, ZYRPopCompletion completion = {});
void animateBorderColorTo(ui::View& view, ui::Color color, float duration, ZYRPopCompletion completion = {});
void animateBgColorTo(ui::View& view, ui::Color color, float duration, ZYRPopCompletion completion = {});
// The completion is not attached (the screens pass none).
void animatePosition(ui::View& view, ui::Point position, float duration, ZYRPopCompletion completion = {});

void setHidden(ui::View& view, bool hidden, ZYRPopTransitionType type);
void setHidden(ui::View& view, bool hidden, ZYRPopTransitionType type, std::function<void()> completion);
void setHidden(ui::View& view, bool hidden, double duration, ZYRPopTransitionType type,
               std::function<void()> completion);

// Stops every running property animation of the view (a label's text colour
// too) and keeps what is on screen; the completions hear finished false.
void stopAllAnimations(ui::View& view);

void startFlashingWithTimerInterval(ui::View& view, double interval);
void stopFlashing(ui::View& view);

// ---- CALayer(ZYRPopAnimation)
void animateRotateTo(ui::Layer& layer, float angle, float duration, ZYRPopCompletion completion = {});
void animateRotateTo(ui::Layer& layer, float angle, float duration, const std::string& timeFunction,
                     ZYRPopCompletion completion = {});

// ---- UILabel(ZYRPopAnimation); a ZYRLabel takes its own form of changeText.
void animateTextColorTo(ui::Label& label, ui::Color color, float duration, ZYRPopCompletion completion = {});
void changeText(ui::Label& label, const std::string& text, unsigned type, float duration);
// The plain label form (ZYRLabel's override builds on it).
void changeTextOfLabel(ui::Label& label, const std::string& text, unsigned type, float duration);

// ---- UIImageView(ZYRPopAnimation)
void changeImage(ui::ImageView& view, ui::ImagePtr image, unsigned type);
