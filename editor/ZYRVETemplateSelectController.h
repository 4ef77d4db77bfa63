#pragma once
// The template list the album shows before it opens the editor with two or
// more videos: one row per template with its music's length and a play
// button on the selected row, then "None" (selected on load). Confirm
// answers with the selected template (or none), any other way out with a
// cancel. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "ZYRWidget/ZYRViewController.h"
#include "editor/ZYRVETemplateSelectDelegate.h"
#include "editor/ZYRVETemplateSelectModel.h"
#include "ui/TableView.h"

namespace audio {
class Player;
}
namespace ui {
class Button;
}

class ZYRVETemplateSelectController : public ZYRViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "cell";
    static constexpr double kButtonSide = 34;

    // Takes the loader's templates.
    ZYRVETemplateSelectController();
    ~ZYRVETemplateSelectController() override;
    std::string className() const override { return "ZYRVETemplateSelectController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void setTemplateDelegate(std::weak_ptr<ZYRVETemplateSelectDelegate> d) { templateDelegate_ = std::move(d); }
    void confirmAction();
    void cancelAction();
    void playButtonAction(ui::Button& button);
    // False when the file gives no player.
    bool playAudio(const std::string& url);
    void setStopButtonForIndexPath(const ui::IndexPath& ip);
    std::shared_ptr<ui::Button> makeButtonForRow(int row);
    void returnWithSelected(std::shared_ptr<ZYRVETemplateModel> model);
    void audioPlayerDidFinishPlaying(bool successfully);

    // ui::TableViewDataSource / Delegate.
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;
    void tableViewDidDeselectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;

    bool contentSelected() const { return contentSelected_; }
    std::shared_ptr<ui::TableView> templateTable() const { return templateTable_.lock(); }
    const ZYRVETemplateSelectModel& model() const { return model_; }
    const std::shared_ptr<audio::Player>& player() const { return player_; }
    std::optional<ui::IndexPath> currentPlayingIndexPath() const;
    // The play button of a row on screen (null when the row is not shown).
    std::shared_ptr<ui::Button> buttonOfRow(int row) const;

private:
    static std::shared_ptr<ui::Button> buttonOfCell(const ui::TableViewCell& cell);
    void stopPreview();
    void refreshAccessories();

    bool contentSelected_ = false;
    std::weak_ptr<ZYRVETemplateSelectDelegate> templateDelegate_;
    std::weak_ptr<ui::TableView> templateTable_;
    std::weak_ptr<ui::Button> playPauseButton_;
    ZYRVETemplateSelectModel model_;  // the templates and the playing row
    std::shared_ptr<audio::Player> player_;
};
