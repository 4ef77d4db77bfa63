// The editor's template strip with 20 cards: setSelectedTemplate (a card
// centred and selected, the others deselected) and the redraw of what it
// changed, against the UI benchmark's full redraw of its busy screen in the
// same run. Goal: at most 1x (choosing a card costs no more than redrawing
// a whole screen).
#include <cstdio>
#include <memory>
#include <vector>

#include "UiBenchScene.h"
#include "bench/BenchTiming.h"
#include "editor/ZYRVETemplateCoverFlowView.h"
#include "editor/ZYRVETemplateLoader.h"
#include "editor/ZYRVETemplateModel.h"
#include "fnd/Clock.h"
#include "ui/Compositor.h"
#include "ui/Screen.h"
#include "ui/Window.h"

namespace {

constexpr int kCards = 20;
constexpr int kRuns = 15;
constexpr int kPerRun = 40;

// The shipped templates repeated to 20, numbered in order.
bool twentyTemplates() {
    auto& list = ZYRVETemplateLoader::defaultLoader()->getTemplates();
    if (list.empty()) return false;
    const auto shipped = list;
    ZYRVETemplateLoader::Templates twenty;
    for (int i = 0; i < kCards; ++i) {
        const auto& from = *shipped[static_cast<std::size_t>(i) % shipped.size()];
        auto t = std::make_shared<ZYRVETemplateModel>();
        t->setTemplateName(from.templateName() + " " + std::to_string(i + 1));
        t->setTemplateIndex(i);
        t->setSorceClip(from.sorceClip());
        twenty.push_back(std::move(t));
    }
    list = std::move(twenty);
    return true;
}

}  // namespace

int main() {
    fnd::ScopedManualClock clock;  // the cards' fades step with the frames, not the wall clock
    if (!twentyTemplates()) {
        std::fprintf(stderr, "no templates in the bundle\n");
        return 1;
    }
    UiBenchScene reference;
    auto& refComp = reference.window->compositor();

    ui::Screen::main().configure(ui::ScreenType::IPhone6, true);
    auto window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window->makeKeyAndVisible();
    auto editor = std::make_shared<ui::View>(window->bounds());
    editor->setBackgroundColor(ui::Color::gray(0.2));
    window->addSubview(editor);
    auto strip = ZYRView::create<ZYRVETemplateCoverFlowView>();
    if (!strip) return 1;
    strip->setFrame({0, window->bounds().height() - strip->frame().height(), window->bounds().width(), strip->frame().height()});
    editor->addSubview(strip);
    strip->setupUI();
    window->render(2);
    if (strip->templates().size() != static_cast<std::size_t>(kCards)) return 1;
    const auto& templates = ZYRVETemplateLoader::defaultLoader()->getTemplates();
    auto& comp = window->compositor();

    std::vector<double> selectRuns, fullRuns;
    int pick = 0;
    for (int run = 0; run < kRuns; ++run) {
        selectRuns.push_back(bench::millisecondsOf([&] {
            for (int i = 0; i < kPerRun; ++i) {
                pick = (pick + 7) % kCards;
                strip->setSelectedTemplate(templates[static_cast<std::size_t>(pick)]);
                clock->advanceSeconds(1.0 / 60);
                window->layoutIfNeeded();
                comp.render(*window->layer(), 2);
            }
        }) / kPerRun);
        fullRuns.push_back(bench::millisecondsOf([&] {
            for (int i = 0; i < kPerRun; ++i) {
                refComp.invalidate();
                refComp.render(*reference.window->layer(), 2);
            }
        }) / kPerRun);
    }
    std::printf("template strip of %d cards, medians of %d runs of %d frames:\n", kCards, kRuns, kPerRun);
    bench::ratioLine("(c) setSelectedTemplate and its redraw (ms)", bench::median(selectRuns), "ms",
                     bench::median(fullRuns), 1.0);
    return 0;
}
