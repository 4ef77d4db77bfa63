#pragma once
// Where the hub's children put what they show over the flight screen: the
// container the hub lies in, and the place of the screen's panels there.
// Made by the hub; its children hold it (the hub itself only weakly).

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "fnd/Console.h"
#include "ui/View.h"

class ZYROsdHubPlace {
public:
    // `hubView`: the hub's view, loaded; null while the hub has none.
    explicit ZYROsdHubPlace(std::function<std::shared_ptr<ui::View>()> hubView) : hubView_(std::move(hubView)) {}

    // The flight screen's view the hub lies in; null while it lies in none.
    std::shared_ptr<ui::View> container() const;
    // Centres a panel where the screen's panels go (20 points higher on the pad).
    void placePanel(ui::View& panel) const;
    // Places a panel made now and adds it to the container.
    void addPanel(ui::View& panel) const;

private:
    std::function<std::shared_ptr<ui::View>()> hubView_;
};

// A view its layout made, or null with one console line naming it.
template <class T>
std::shared_ptr<T> osdLoadedView(std::shared_ptr<T> view, const char* what) {
    if (!view) fnd::consoleLog("ZYROsdController: %@ not loaded: %@", std::string(what), ZYRView::lastLayoutError());
    return view;
}
