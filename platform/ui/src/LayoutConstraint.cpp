// Equality constraints, solved per axis in the superview's layout pass.
#include "ui/LayoutConstraint.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>

#include "ui/Label.h"
#include "ui/View.h"

namespace ui {

// Treats each constraint as an equation, first = second * multiplier + constant, and gets from it
// either frames or a fitting size. Both uses gather the constraints held by a view and its direct
// subviews, and read each equation forwards for the first item or inverted for the second.
// solveConstraints writes frames subview by subview, so later ones read what earlier ones were
// just given. systemLayoutSizeFittingSize writes no frames: it runs fitAxis for the width, then
// for the height, because heights may depend on the widths found. Changing a constant or the
// active flag only requests layout.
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

// A view's layout pass gathers its own constraints and those of its direct subviews, so a change
// can matter to the owner's pass and to its superview's; both are marked. An equal value returns
// early and costs no layout.
void LayoutConstraint::setConstant(double c) {
    if (constant_ == c) return;
    constant_ = c;
    if (owner_) {
        owner_->setNeedsLayout();
        if (auto s = owner_->superview()) s->setNeedsLayout();
    }
}

// An inactive constraint stays in the lists; the solvers skip it by testing isActive() on each
// walk. Setting the same state again still requests layout.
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

// Leading is Left and Trailing is Right whatever the writing direction. Both spellings thus share
// one map key, and a Left and a Leading constraint on one view compete for the same entry.
LayoutAttribute canonical(LayoutAttribute a) {
    if (a == LayoutAttribute::Leading) return LayoutAttribute::Left;
    if (a == LayoutAttribute::Trailing) return LayoutAttribute::Right;
    return a;
}

// Attributes without a geometric value give 0, so a caller for whom 0 would be a wrong answer has
// to test for NotAnAttribute first.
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

// ---- Fitting sizes: one axis at a time, the receiver's length on it unknown
// (or given), the subviews placed from its near edge outwards.

enum class Edge { None, Lo, Hi, Len, Mid };

// None means the attribute does not belong to the axis being fitted. fitAxis drops a constraint
// when either side gives None, so one that ties a width to a height plays no part in fitting.
Edge edgeOf(LayoutAttribute a, bool vertical) {
    switch (canonical(a)) {
        case LayoutAttribute::Left: return vertical ? Edge::None : Edge::Lo;
        case LayoutAttribute::Right: return vertical ? Edge::None : Edge::Hi;
        case LayoutAttribute::Width: return vertical ? Edge::None : Edge::Len;
        case LayoutAttribute::CenterX: return vertical ? Edge::None : Edge::Mid;
        case LayoutAttribute::Top: return vertical ? Edge::Lo : Edge::None;
        case LayoutAttribute::Bottom: return vertical ? Edge::Hi : Edge::None;
        case LayoutAttribute::Height: return vertical ? Edge::Len : Edge::None;
        case LayoutAttribute::CenterY: return vertical ? Edge::Mid : Edge::None;
        default: return Edge::None;
    }
}

// In the box's coordinates along one axis, with the box's near edge at 0.
struct Span {
    double pos = 0, len = 0;
};

double edgeValue(const Span& s, Edge e) {
    switch (e) {
        case Edge::Lo: return s.pos;
        case Edge::Hi: return s.pos + s.len;
        case Edge::Len: return s.len;
        case Edge::Mid: return s.pos + s.len / 2;
        default: return 0;
    }
}

// How far along a span an edge lies, in lengths (the receiver's far edges as
// multiples of its unknown length).
double edgeShare(Edge e) { return e == Edge::Hi || e == Edge::Len ? 1 : e == Edge::Mid ? 0.5 : 0; }

// False only for a view that translates its autoresizing mask and holds no constraints itself.
// Such a view keeps its frame and serves the others as a fixed reference, even if a constraint
// held elsewhere names it.
bool laidOutByConstraints(const View& v) {
    return !(v.translatesAutoresizingMaskIntoConstraints() && v.constraints().empty());
}

// The keys are plain pointers that own nothing, so the result must not outlive the subviews it was
// computed from.
struct AxisFit {
    std::unordered_map<const View*, Span> spans;  // the subviews laid out by constraints
    double required = 0;                          // the receiver's smallest length
};

// `measure` gives a subview's content length on the axis, or a negative value for none.
AxisFit fitAxis(const View& box, const std::vector<std::shared_ptr<LayoutConstraint>>& all, bool vertical,
                std::optional<double> boxLength, const std::function<double(const View&)>& measure) {
    AxisFit fit;
    // Frames of direct subviews are already in the box's coordinates; any other view has its
    // bounds converted first, so that all spans can be compared.
    auto frameSpan = [&](const View& v) {
        const Rect f = v.superviewPtr() == &box ? v.frame() : box.convertRectFrom(v.bounds(), &v);
        return vertical ? Span{f.minY(), f.height()} : Span{f.minX(), f.width()};
    };
    // Gives no value rather than a guess. While the box's length is open only its near edge is
    // known, and its far edge, middle and length wait for the end of the fit.
    auto known = [&](const View* v, Edge e) -> std::optional<double> {
        if (v == &box) {
            if (e == Edge::Lo) return 0.0;
            if (boxLength) return edgeValue(Span{0, *boxLength}, e);
            return std::nullopt;
        }
        if (auto it = fit.spans.find(v); it != fit.spans.end()) return edgeValue(it->second, e);
        // The current frame of such a view may be left from an earlier layout, so it must not feed
        // the equations. Views not laid out by constraints fall through to their frame.
        if (v->superviewPtr() == &box && laidOutByConstraints(*v)) return std::nullopt;  // not placed yet
        return edgeValue(frameSpan(*v), e);
    };
    // What the constraints say of `s`'s edges from what is known so far.
    auto valuesOf = [&](const View& s) {
        // One value per edge: when several constraints give the same edge, the last in the list
        // wins, whichever side it was read from.
        std::map<Edge, double> values;
        for (auto& c : all) {
            if (!c->isActive()) continue;
            auto a = c->firstItem();
            auto b = c->secondItem();
            const Edge ea = edgeOf(c->firstAttribute(), vertical);
            const bool bHasEdge = b && c->secondAttribute() != LayoutAttribute::NotAnAttribute;
            const Edge eb = bHasEdge ? edgeOf(c->secondAttribute(), vertical) : Edge::None;
            if (ea == Edge::None || (bHasEdge && eb == Edge::None)) continue;
            if (a.get() == &s && b.get() != &s) {
                double v = c->constant();
                if (bHasEdge) {
                    auto other = known(b.get(), eb);
                    if (!other) continue;
                    v += *other * c->multiplier();
                }
                values[ea] = v;
            } else if (b.get() == &s && a && a.get() != &s && c->multiplier() != 0) {
                // The equation solved for the second item. With box.Right = s.Right + 8 and a box
                // 100 long, s.Right is (100 - 8) / 1 = 92. The multiplier was tested above because
                // it divides here.
                auto other = known(a.get(), ea);
                if (other) values[eb] = (*other - c->constant()) / c->multiplier();
            }
        }
        return values;
    };
    // A length set by a constraint wins over the content's, and the frame's present length is the
    // last resort.
    auto lengthOf = [&](const View& s, const std::map<Edge, double>& values) {
        if (auto it = values.find(Edge::Len); it != values.end()) return std::max(0.0, it->second);
        const double content = measure(s);
        return content >= 0 ? content : frameSpan(s).len;
    };

    std::vector<const View*> open;
    for (auto& s : box.subviews())
        if (laidOutByConstraints(*s)) open.push_back(s.get());
    // Placed as soon as a position is known; each round places at least one or ends.
    for (bool progress = true; progress && !open.empty();) {
        progress = false;
        for (auto it = open.begin(); it != open.end();) {
            // Computed anew on each visit, since views placed earlier in this same round may
            // already supply an edge that was missing before.
            const auto values = valuesOf(**it);
            auto get = [&](Edge e) -> std::optional<double> {
                auto v = values.find(e);
                return v == values.end() ? std::nullopt : std::optional<double>(v->second);
            };
            auto L = get(Edge::Lo), H = get(Edge::Hi), M = get(Edge::Mid);
            // A length alone does not place a view; it stays open for a later round or for the
            // handling after the loop.
            if (!L && !H && !M) {
                ++it;
                continue;
            }
            // Two positions fix the length and override a length constraint: near edge 10 and
            // middle 40 give 2 * (40 - 10) = 60. With one position the length comes from lengthOf:
            // far edge 100 and length 30 put the view at 70.
            Span span;
            if (L && H) span = {*L, *H - *L};
            else if (M && L) span = {*L, 2 * (*M - *L)};
            else if (M && H) span = {*H - 2 * (*H - *M), 2 * (*H - *M)};
            else {
                span.len = lengthOf(**it, values);
                span.pos = L ? *L : H ? *H - span.len : *M - span.len / 2;
            }
            // Crossed edges, such as near 50 and far 40, give an empty span at 50 instead of a
            // negative length.
            span.len = std::max(0.0, span.len);
            fit.spans[*it] = span;
            it = open.erase(it);
            progress = true;
        }
    }
    // A given length is returned as it is, even if the content needs more. The open views still
    // get spans, because the height fit looks up the width of each constrained subview.
    if (boxLength) {
        fit.required = *boxLength;
        for (const View* s : open) fit.spans[s] = {frameSpan(*s).pos, lengthOf(*s, valuesOf(*s))};
        return fit;
    }

    // The subviews left are placed only from the far edges (or not at all):
    // the receiver is long enough to hold each from its near edge on.
    std::vector<double> needs;
    // An open view's frame position says nothing about the space it needs, so only its length and
    // its distance to the box's edges count here.
    for (const View* s : open) {
        const double len = lengthOf(*s, valuesOf(*s));
        fit.spans[s] = {frameSpan(*s).pos, len};
        for (auto& c : all) {
            if (!c->isActive()) continue;
            auto a = c->firstItem();
            auto b = c->secondItem();
            const Edge ea = edgeOf(c->firstAttribute(), vertical);
            const Edge eb = b ? edgeOf(c->secondAttribute(), vertical) : Edge::None;
            // With s.Right = box.Right - 8 and s 50 long, the box needs (50 + 8) / 1 = 58. With
            // equal middles it needs 0.5 * 50 / 0.5 = 50. Length attributes of s are left out
            // because they do not hold a position.
            const double m = c->multiplier(), k = c->constant();
            // s.edge = pos + share * len; the receiver's edge = share * length.
            if (a.get() == s && b.get() == &box && ea != Edge::Len && m * edgeShare(eb) > 0)
                needs.push_back((edgeShare(ea) * len - k) / (m * edgeShare(eb)));
            else if (a.get() == &box && b.get() == s && eb != Edge::Len && m > 0 && edgeShare(ea) > 0)
                needs.push_back((m * edgeShare(eb) * len + k) / edgeShare(ea));
        }
    }
    // Every constraint between the receiver's far edges and what is placed.
    for (auto& c : all) {
        if (!c->isActive()) continue;
        auto a = c->firstItem();
        auto b = c->secondItem();
        const Edge ea = edgeOf(c->firstAttribute(), vertical);
        const bool bHasEdge = b && c->secondAttribute() != LayoutAttribute::NotAnAttribute;
        const Edge eb = bHasEdge ? edgeOf(c->secondAttribute(), vertical) : Edge::None;
        if (ea == Edge::None || (bHasEdge && eb == Edge::None)) continue;
        const double m = c->multiplier(), k = c->constant();
        const auto floating = [&](const std::shared_ptr<View>& v) {
            return v && std::find(open.begin(), open.end(), v.get()) != open.end();
        };
        if (floating(a) || floating(b)) continue;  // held above
        // A constraint without a second item leaves `other` at 0, so a fixed width of 200 needs
        // 200. With box.Bottom = s.Bottom + 12 and s ending at 88, the need is 100.
        if (a.get() == &box && b.get() != &box && edgeShare(ea) > 0) {
            double other = 0;
            if (bHasEdge) {
                auto v = known(b.get(), eb);
                if (!v) continue;
                other = *v;
            }
            needs.push_back((m * other + k) / edgeShare(ea));
        } else if (b.get() == &box && a && a.get() != &box && m * edgeShare(eb) != 0) {
            // The same equation with the box as second item: a view ending at 58 with Right =
            // box.Right - 8 needs (58 + 8) / 1 = 66.
            if (auto v = known(a.get(), ea)) needs.push_back((*v - k) / (m * edgeShare(eb)));
        }
    }
    // Each equation counts as a lower bound here, so the largest need wins and negative ones leave
    // the length at 0.
    for (double n : needs) fit.required = std::max(fit.required, n);
    return fit;
}

}  // namespace

Size View::systemLayoutSizeFittingSize(Size targetSize) const {
    std::vector<std::shared_ptr<LayoutConstraint>> all = constraints_;
    for (auto& s : subviews_)
        for (auto& c : s->constraints_) all.push_back(c);
    auto hasConstrainedSubviews = [](const View& v) {
        return std::any_of(v.subviews_.begin(), v.subviews_.end(),
                           [](const std::shared_ptr<View>& s) { return laidOutByConstraints(*s); });
    };

    // The target's width comes first, then the view's present width; if neither is positive, the
    // width is worked out from the subviews.
    std::optional<double> width;
    if (targetSize.width > 0) width = targetSize.width;
    else if (bounds().width() > 0) width = bounds().width();
    const AxisFit across = fitAxis(*this, all, false, width, [&](const View& v) {
        if (hasConstrainedSubviews(v)) return v.systemLayoutSizeFittingSize(kLayoutFittingCompressedSize).width;
        return v.intrinsicContentSize().width;
    });
    // Relies on the first fit having stored a span for each subview laid out by constraints,
    // placed or not.
    auto widthOf = [&](const View& v) {
        auto it = across.spans.find(&v);
        return it != across.spans.end() ? it->second.len : v.bounds().width();
    };
    // Unlike the width, the present height is not used as a fallback: without a positive target
    // height the content decides.
    std::optional<double> height;
    if (targetSize.height > 0) height = targetSize.height;
    const AxisFit down = fitAxis(*this, all, true, height, [&](const View& v) {
        const double w = widthOf(v);
        // Text that may wrap has a height only for a given width, so it is measured at the width
        // just found. One-line labels use their intrinsic height.
        if (auto* label = dynamic_cast<const Label*>(&v); label && label->numberOfLines() != 1)
            return label->sizeThatFits({w, 0}).height;
        if (hasConstrainedSubviews(v)) return v.systemLayoutSizeFittingSize({w, 0}).height;
        return v.intrinsicContentSize().height;
    });
    return {across.required, down.required};
}

void View::solveConstraints() {
    // Gather every constraint that places a subview laid out by constraints.
    std::vector<std::shared_ptr<LayoutConstraint>> all = constraints_;
    for (auto& s : subviews_)
        for (auto& c : s->constraints_) all.push_back(c);
    if (all.empty()) return;
    // The receiver itself counts as a rectangle at 0,0 of its bounds' size, so its own position in
    // its superview does not enter the equations.
    auto frameIn = [&](const View* v) -> Rect {
        if (v == this) return {0, 0, bounds().width(), bounds().height()};
        if (v->superviewPtr() == this) return v->frame();
        return convertRectFrom(v->bounds(), v);
    };
    // Two rounds so that a sibling placed later can be referenced.
    for (int round = 0; round < 2; ++round) {
        for (auto& s : subviews_) {
            if (s->translatesAutoresizingMaskIntoConstraints() && s->constraints_.empty()) continue;
            // What the view's own side of a constraint says comes first: the
            // other side's value may be stale (a later sibling not yet placed),
            // so it only fills what the first side leaves open on an axis.
            std::map<LayoutAttribute, double> values, reverse;
            for (auto& c : all) {
                if (!c->isActive()) continue;
                auto a = c->firstItem();
                auto b = c->secondItem();
                // A constraint between the subview and one of its own subviews
                // (a border it holds) places that one, in the subview's own pass.
                const View* other = a.get() == s.get() ? b.get() : a.get();
                if (other && other != s.get() && other->isDescendantOf(s.get())) continue;
                if (a.get() == s.get() && (!b || b.get() != s.get())) {
                    double v = c->constant();
                    if (b && c->secondAttribute() != LayoutAttribute::NotAnAttribute)
                        v += valueOf(frameIn(b.get()), c->secondAttribute()) * c->multiplier();
                    values[canonical(c->firstAttribute())] = v;
                } else if (b.get() == s.get() && a && a.get() != s.get() && c->multiplier() != 0) {
                    // Inverts first = second * multiplier + constant: with the first item's edge
                    // at 48, constant 8 and multiplier 1, this view's edge is 40.
                    double v = (valueOf(frameIn(a.get()), c->firstAttribute()) - c->constant()) / c->multiplier();
                    reverse[canonical(c->secondAttribute())] = v;
                }
            }
            auto givenOnAxis = [&](bool across) {
                int n = 0;
                for (auto& [attr, v] : values) n += horizontal(attr) == across ? 1 : 0;
                return n;
            };
            // Counted before merging, so that values taken from the other side do not shut each
            // other out. Two own values already fix position and length on an axis.
            const int givenAcross = givenOnAxis(true), givenDown = givenOnAxis(false);
            // emplace keeps an existing entry, so a value from the view's own side is not
            // replaced.
            for (auto& [attr, v] : reverse)
                if ((horizontal(attr) ? givenAcross : givenDown) < 2) values.emplace(attr, v);
            if (values.empty()) continue;
            Rect f = s->frame();
            Size intrinsic = s->intrinsicContentSize();
            // `pos` and `len` come in holding the current frame, and whatever the values leave
            // open stays as it was.
            auto solve = [&](LayoutAttribute lo, LayoutAttribute hi, LayoutAttribute size, LayoutAttribute mid,
                             double& pos, double& len, double intrinsicLen) {
                auto get = [&](LayoutAttribute k) -> std::optional<double> {
                    auto it = values.find(k);
                    if (it == values.end()) return std::nullopt;
                    return it->second;
                };
                auto L = get(lo), H = get(hi), S = get(size), M = get(mid);
                // The intrinsic length steps in only when the constraints do not fix one, and a
                // negative one counts as none. It applies even on an axis without constraints, so
                // a view constrained only horizontally still takes its intrinsic height.
                if (!S && !(L && H) && !(M && (L || H)) && intrinsicLen >= 0) S = intrinsicLen;
                // The order settles surplus values: Left 10, Right 90 and Width 50 give a length
                // of 80, as both edges outrank the length. A lone position at the end of the chain
                // keeps the current length.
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
            Rect nf{x, y, w, h};
            // Skips views that are already in place, as in a second round that finds the same
            // values.
            if (nf != f) s->setFrame(nf);
        }
    }
}

}  // namespace ui
