/*
 * Finds where a touch lies and which touches of an event belong to a view, window or recognizer,
 * and gives responders their default behaviour. A responder that does not override a touch method
 * passes the call to nextResponder, so it climbs the chain until one handles it or the chain ends.
 * The window, not the responder, stores who is first responder.
 */
#include "ui/Event.h"

#include "ui/GestureRecognizer.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace ui {

Point Touch::locationInView(const View* view) const {
    if (!view) return location_;
    return view->convertPointFrom(location_, nullptr);
}

Point Touch::previousLocationInView(const View* view) const {
    if (!view) return previous_;
    return view->convertPointFrom(previous_, nullptr);
}

TouchSet Event::touchesForView(const View* view) const {
    TouchSet out;
    // A touch whose view is gone is skipped, so a null argument gives an empty set.
    for (auto& t : touches_)
        if (auto v = t->view(); v && v.get() == view) out.push_back(t);
    return out;
}

TouchSet Event::touchesForWindow(const Window* window) const {
    TouchSet out;
    for (auto& t : touches_)
        if (auto w = t->window(); w && w.get() == window) out.push_back(t);
    return out;
}

TouchSet Event::touchesForGestureRecognizer(const GestureRecognizer* g) const {
    TouchSet out;
    for (auto& t : touches_)
        for (auto& w : t->gestureRecognizers())
            if (w.lock().get() == g) out.push_back(t);
    return out;
}

Responder::~Responder() = default;

bool Responder::becomeFirstResponder() {
    Window* w = responderWindow();
    if (!w || !canBecomeFirstResponder()) return false;
    Responder* old = w->firstResponder();
    if (old == this) return true;
    // The old holder may refuse, and then it keeps its place and this call fails.
    if (old && !old->resignFirstResponder()) return false;
    w->setFirstResponder(this);
    return true;
}

bool Responder::resignFirstResponder() {
    if (!canResignFirstResponder()) return false;
    Window* w = responderWindow();
    // The slot is cleared only if this responder holds it; otherwise the call still succeeds.
    if (w && w->firstResponder() == this) w->setFirstResponder(nullptr);
    return true;
}

bool Responder::isFirstResponder() const {
    Window* w = responderWindow();
    return w && w->firstResponder() == this;
}

void Responder::touchesBegan(const TouchSet& t, const Event& e) {
    if (auto n = nextResponder()) n->touchesBegan(t, e);
}
void Responder::touchesMoved(const TouchSet& t, const Event& e) {
    if (auto n = nextResponder()) n->touchesMoved(t, e);
}
void Responder::touchesEnded(const TouchSet& t, const Event& e) {
    if (auto n = nextResponder()) n->touchesEnded(t, e);
}
void Responder::touchesCancelled(const TouchSet& t, const Event& e) {
    if (auto n = nextResponder()) n->touchesCancelled(t, e);
}

Responder* currentFirstResponder() {
    Window* w = Window::keyWindow();
    return w ? w->firstResponder() : nullptr;
}

}  // namespace ui
