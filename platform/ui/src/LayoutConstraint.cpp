// Equality constraints, solved per axis in the superview's layout pass.
#include "ui/LayoutConstraint.h"

#include <cmath>
#include <map>
#include <optional>

#include "ui/View.h"

namespace ui {

std::shared_ptr<LayoutConstraint> LayoutConstraint::make(const std::shared_ptr<View>& item1, LayoutAttribute attr1,
                                                         const std::shared_ptr<View>& item2, LayoutAttribute attr2,
                                                         double multiplier, double constant) {
    auto c = std::make_shared<LayoutConstraint>();
    c->first_ = item1;
    c->second_ = item2;
    c->attr1_ = attr1;
    c->attr2_ = attr2;
    c->multiplier_ = multiplier;
    c->constant_ = constant;
    return c;
}

void LayoutConstraint::setConstant(double c) {
    if (constant_ == c) return;
    constant_ = c;
    if (owner_) {
        owner_->setNeedsLayout();
        if (auto s = owner_->superview()) s->setNeedsLayout();
    }
}

void LayoutConstraint::setActive(bool a) {
    active_ = a;
    if (owner_) {
        owner_->setNeedsLayout();
        if (auto s = owner_->superview()) s->setNeedsLayout();
    }
}

namespace {

bool horizontal(LayoutAttribute a) {
    return a == LayoutAttribute::Left || a == LayoutAttribute::Right || a == LayoutAttribute::Leading ||
           a == LayoutAttribute::Trailing || a == LayoutAttribute::Width || a == LayoutAttribute::CenterX;
}

LayoutAttribute canonical(LayoutAttribute a) {
    if (a == LayoutAttribute::Leading) return LayoutAttribute::Left;
    if (a == LayoutAttribute::Trailing) return LayoutAttribute::Right;
    return a;
}

double valueOf(const Rect& f, LayoutAttribute a) {
    switch (canonical(a)) {
        case LayoutAttribute::Left: return f.minX();
        case LayoutAttribute::Right: return f.maxX();
        case LayoutAttribute::Top: return f.minY();
        case LayoutAttribute::Bottom: return f.maxY();
        case LayoutAttribute::Width: return f.width();
        case LayoutAttribute::Height: return f.height();
        case LayoutAttribute::CenterX: return f.midX();
        case LayoutAttribute::CenterY: return f.midY();
        default: return 0;
    }
}

}  // namespace

void View::solveConstraints() {
    // Gather every constraint that places a subview laid out by constraints.
    std::vector<std::shared_ptr<LayoutConstraint>> all = constraints_;
    for (auto& s : subviews_)
        for (auto& c : s->constraints_) all.push_back(c);
    if (all.empty()) return;
    auto frameIn = [&](const View* v) -> Rect {
        if (v == this) return {0, 0, bounds().width(), bounds().height()};
        if (v->superviewPtr() == this) return v->frame();
        return convertRectFrom(v->bounds(), v);
    };
    // Two rounds so that a sibling placed later can be referenced.
    for (int round = 0; round < 2; ++round) {
        for (auto& s : subviews_) {
            if (s->translatesAutoresizingMaskIntoConstraints() && s->constraints_.empty()) continue;
            std::map<LayoutAttribute, double> values;
            bool any = false;
            for (auto& c : all) {
                if (!c->isActive()) continue;
                auto a = c->firstItem();
                auto b = c->secondItem();
                if (a.get() == s.get() && (!b || b.get() != s.get())) {
                    double v = c->constant();
                    if (b && c->secondAttribute() != LayoutAttribute::NotAnAttribute)
                        v += valueOf(frameIn(b.get()), c->secondAttribute()) * c->multiplier();
                    values[canonical(c->firstAttribute())] = v;
                    any = true;
                } else if (b.get() == s.get() && a && a.get() != s.get() && c->multiplier() != 0) {
                    double v = (valueOf(frameIn(a.get()), c->firstAttribute()) - c->constant()) / c->multiplier();
                    values[canonical(c->secondAttribute())] = v;
                    any = true;
                }
            }
            if (!any) continue;
            Rect f = s->frame();
            Size intrinsic = s->intrinsicContentSize();
            auto solve = [&](LayoutAttribute lo, LayoutAttribute hi, LayoutAttribute size, LayoutAttribute mid,
                             double& pos, double& len, double intrinsicLen) {
                auto get = [&](LayoutAttribute k) -> std::optional<double> {
                    auto it = values.find(k);
                    if (it == values.end()) return std::nullopt;
                    return it->second;
                };
                auto L = get(lo), H = get(hi), S = get(size), M = get(mid);
                if (!S && !(L && H) && !(M && (L || H)) && intrinsicLen >= 0) S = intrinsicLen;
                if (L && H) { pos = *L; len = *H - *L; }
                else if (L && S) { pos = *L; len = *S; }
                else if (H && S) { len = *S; pos = *H - *S; }
                else if (M && S) { len = *S; pos = *M - *S / 2; }
                else if (M && L) { pos = *L; len = 2 * (*M - *L); }
                else if (M && H) { len = 2 * (*H - *M); pos = *H - len; }
                else if (L) pos = *L;
                else if (H) pos = *H - len;
                else if (M) pos = *M - len / 2;
                else if (S) len = *S;
                len = std::max(0.0, len);
            };
            double x = f.x(), y = f.y(), w = f.width(), h = f.height();
            solve(LayoutAttribute::Left, LayoutAttribute::Right, LayoutAttribute::Width, LayoutAttribute::CenterX, x, w,
                  intrinsic.width);
            solve(LayoutAttribute::Top, LayoutAttribute::Bottom, LayoutAttribute::Height, LayoutAttribute::CenterY, y,
                  h, intrinsic.height);
            (void)horizontal;
            Rect nf{x, y, w, h};
            if (nf != f) s->setFrame(nf);
        }
    }
}

}  // namespace ui
