/*
 * Puts the shared chat web view on screen and passes the bar's taps on to it. The outlets and
 * actions are bound by name in registerOutlets, and viewDidLoad then offers this screen's view to
 * the shared manager as the container. After that the chat buttons only forward to the manager,
 * which owns the page, so this class holds no load or history state of its own.
 */
#include "community/support/ZYRLive800ViewController.h"

#include "community/support/ZYRLive800Manager.h"
#include "ui/Button.h"
#include "ui/Layer.h"
#include "ui/LayoutResource.h"
#include "ui/Strings.h"
#include "web/WebView.h"

void ZYRLive800ViewController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("topBarView", topBarView_);
    r.outlet("startNewChatButton", startNewChatButton_);
    r.outlet("backwardButton", backwardButton_);
    r.outlet("forwardButton", forwardButton_);
    r.action("backButtonAction:", [this](ui::Control&, const ui::Event*) { backButtonAction(); });
    r.action("startNewChatButtonAction:", [this](ui::Control&, const ui::Event*) { startNewChatButtonAction(); });
    r.action("goBackwardButtonAction:", [this](ui::Control&, const ui::Event*) { goBackwardButtonAction(); });
    r.action("goForwardButtonAction:", [this](ui::Control&, const ui::Event*) { goForwardButtonAction(); });
}

void ZYRLive800ViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    if (auto button = startNewChatButton()) {
        button->setTitle(ui::localizedString("Service_live800_startNewChat"), ui::ControlStateNormal);
        button->layer()->setBorderWidth(1);
        button->layer()->setBorderColor(ui::Color::black().withAlpha(0.2));
    }
    auto bar = topBarView();
    // The bar's frame tells the manager where the page may begin; without the outlet a default
    // rectangle goes in, so the chat is still shown.
    ZYRLive800Manager::sharedClient()->showLive800WebViewWithSuperView(*view(), bar ? bar->frame() : ui::Rect{});
}

void ZYRLive800ViewController::backButtonAction() { dismiss(true); }

void ZYRLive800ViewController::startNewChatButtonAction() { ZYRLive800Manager::sharedClient()->startNewLive800Chat(); }

void ZYRLive800ViewController::goBackwardButtonAction() { ZYRLive800Manager::sharedClient()->goBackward(); }

void ZYRLive800ViewController::goForwardButtonAction() { ZYRLive800Manager::sharedClient()->goForward(); }
