/*
 * Declares a screen controller that is at once the table's data source and delegate, the header
 * view's delegate and the host its sync panel calls back. Record data sits in one list model held
 * by value, and the table, the sync panel and the read-back accessors all work from that same
 * model. Child controllers are owned through shared pointers, while the views are only watched
 * through weak ones. An accessor to a view therefore returns null before the view is bound and
 * after it has been destroyed.
 */
#pragma once
// The flight-record tab of the user centre: the records of all aircraft or of
// one at a time under their totals, sorted, edited, synced, opened in replay.
// It wires: ZYRFlightRecordListModel decides, the sync panel is a child
// controller, the replay screen's view is laid over the user centre's view.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRTabBarViewController.h"
#include "fnd/Observation.h"
#include "recordscreens/ZYRFlightRecordListModel.h"
#include "recordscreens/ZYRFlightRecordSyncHost.h"
#include "recordscreens/ZYRMyFlightMainView.h"
#include "ui/Geometry.h"
#include "ui/Image.h"
#include "ui/TableView.h"

namespace ui {
// Forward declarations are enough here because these types appear only as references or inside
// smart pointers. Code that calls into one of them through an accessor has to include its full
// header, whereas the bases and the by-value members need theirs here.
class ActivityIndicatorView;
class Button;
class GestureRecognizer;
class ImageView;
class Label;
}  // namespace ui
class ZYRFlightRecordDetailViewController;
class ZYRFlightRecordLargeMoment;
class ZYRFlightRecordSyncController;
class ZYRFlightRecordUserCenter;
class ZYRSortDataButton;

class ZYRFlightRecordViewController : public ZYRTabBarViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate,
                                      public ZYRMyFlightMainViewDelegate,
                                      public ZYRFlightRecordSyncHost {
public:
    ZYRFlightRecordViewController();
    ~ZYRFlightRecordViewController() override;
    std::string className() const override { return "ZYRFlightRecordViewController"; }
    bool hasOwnNavigationBar() const override { return true; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void controllerWillRemoved() override;

    // ---- loading
    void initFlightRecordArray();
    // Also the path taken when the sync panel asks for a reload, through syncReloadRecords(), so a
    // change here affects both callers.
    void loadFromFile();
    void setValueAccordingToReader();
    void flightRecordLoadComplished();
    void stopIndicator();
    void setflightHistoryModelArray();

    // ---- sorting and pages
    void sortedByDateAction();
    void sortedByFlightDistanceAction();
    void sortedByFlightTimeAction();
    void sortedByIsFavouriteAction();
    void clickLeft();
    void clickRight();
    void updateOverviewDisplay();
    void setAvatarImage();

    // ---- the replay
    void clickIntoDetailView(int index);
    void customItemUpDownView(int index);
    void itemUpSelected();
    void itemDownSelected();
    void returnFromDetailViewToRecord();
    void backButtonAction();
    void backToHomePageButtonAction();

    // ---- edits and moments
    void deleteFlightRecord(const ui::IndexPath& indexPath);
    void clickFavouriteAtRow(int row);
    void clickMomentAtRow(int row, int index);

    // ---- the list's motion (not on the pad)
    void tableGoUp();
    void tableGoDown();
    void borderSyncSettingView(ui::Color color);
    void setTableUp();
    void callPan(ui::GestureRecognizer& pan);

    void customLanguage();
    void customMyFlightMainView();

    // ---- table
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    // C++ gives the table no way to ask whether a virtual method was overridden, so this answer is
    // given separately. Keep it in step with tableViewCommitEditingStyle below.
    bool implementsCommitEditingStyle() const override;
    void tableViewCommitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle, const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    std::vector<ui::TableViewRowAction> tableViewEditActionsForRowAtIndexPath(ui::TableView&,
                                                                            const ui::IndexPath&) override;
    void scrollViewDidScroll(ui::ScrollView&) override;

    // The header's refresh button does nothing here.
    void refreshButtonPressedInZYRMyFlightMainView(ZYRMyFlightMainView&) override {}

    // ---- the sync panel's host
    std::vector<std::shared_ptr<ZYRFlightHistoryModel>> syncShownRecords() const override { return model_.shown(); }
    // Shares ownership, so a caller that stores the result keeps the reader alive even after the
    // model has let go of it.
    std::shared_ptr<ZYRFlightRecordReaderBinary> syncReader() const override { return model_.reader(); }
    void syncReloadRecords() override { loadFromFile(); }
    void syncShowLoading(bool shown) override;
    void syncCheckAccountToken() override;

    // ---- read back (tests)
    const ZYRFlightRecordListModel& model() const { return model_; }
    // A reference to the member itself, so it changes when the member is reassigned. Copy the
    // pointer to keep the controller alive across such a change.
    const std::shared_ptr<ZYRFlightRecordDetailViewController>& flightRecordDetailViewController() const {
        return flightRecordDetailViewController_;
    }
    const std::shared_ptr<ZYRFlightRecordSyncController>& syncController() const { return syncController_; }
    int currentflightRecord() const { return currentflightRecord_; }
    bool tableIsUp() const { return tableIsUp_; }
    bool notAnimation() const { return notAnimation_; }
    std::shared_ptr<ui::TableView> flightHistoryTableView() const { return flightHistoryTableView_.lock(); }
    std::shared_ptr<ZYRMyFlightMainView> myFlightMainView() const { return myFlightMainView_.lock(); }
    std::shared_ptr<ZYRFlightRecordLargeMoment> largeMomentView() const { return largeMomentView_.lock(); }
    std::shared_ptr<ui::View> sortButtonView() const { return sortButtonView_.lock(); }
    std::shared_ptr<ui::View> sortButtonViewBg() const { return sortButtonViewBg_.lock(); }
    // The four sort buttons are separate weak members, and this reaches them by number. Check the
    // result for null as with the other views.
    std::shared_ptr<ZYRSortDataButton> sortButton(int i) const;
    std::shared_ptr<ui::Button> homeButton() const { return homeButton_.lock(); }
    std::shared_ptr<ui::Button> leftButton() const { return leftButton_.lock(); }
    std::shared_ptr<ui::Button> rightButton() const { return rightButton_.lock(); }
    std::shared_ptr<ui::Button> upItemButton() const { return upItemButton_.lock(); }
    std::shared_ptr<ui::Button> downItemButton() const { return downItemButton_.lock(); }
    std::shared_ptr<ui::View> itemUpDownView() const { return itemUpDownView_.lock(); }
    std::shared_ptr<ui::View> upDownLoadView() const { return UpDownLoadView_.lock(); }
    std::shared_ptr<ui::Label> noContent() const { return noContent_.lock(); }
    std::shared_ptr<ui::ActivityIndicatorView> dataLoading() const { return dataLoading_.lock(); }

private:
    std::shared_ptr<ZYRFlightRecordUserCenter> userCenter() const;
    // A strong pointer to this controller. Storing it in a callback that the controller itself
    // owns would form a cycle and keep it from being destroyed, so capture a weak pointer there.
    std::shared_ptr<ZYRFlightRecordViewController> me();
    // The reader of the user centre into the model (and its label and table into the reader).
    void takeReader();
    void setAllSortButtonIdle();
    void sortPressed(int button, const char* event);
    void movePage(int delta);
    void updatePageButtons();
    void showEmptyState(bool shown);
    void showIndicator();
    void hideSyncSettingView();
    std::shared_ptr<ZYRFlightRecordDetailViewController> makeDetailViewController() const;
    // The three rectangles travel together so that the sort bar, the background and the table keep
    // their places relative to each other when the list moves.
    struct Frames {
        ui::Rect sortBar, tableBackground, table;
    };
    Frames currentFrames() const;
    // Unlike currentFrames(), this is not const, so don't treat it as a pure query.
    Frames raisedFrames();
    void moveList(const Frames& frames, bool animated);
    bool listMoves() const;

    // Declared first and therefore destroyed last of the members here, after the observation and
    // both child controllers.
    ZYRFlightRecordListModel model_;
    std::shared_ptr<ZYRFlightRecordSyncController> syncController_;
    std::shared_ptr<ZYRFlightRecordDetailViewController> flightRecordDetailViewController_;
    // Starts at 0 and not at a "none" value, so the number alone cannot tell whether a record has
    // been opened.
    int currentflightRecord_ = 0;
    // A new controller thus reports false from tableIsUp() and true from notAnimation().
    bool tableIsUp_ = false, notAnimation_ = true;
    Frames lowered_;
    ui::ImagePtr nullMoment_;
    // Weak, so remembering the reader does not prolong its life. Once that reader is gone this
    // locks to null, where a raw pointer could wrongly match a new reader placed at the same
    // address.
    std::weak_ptr<ZYRFlightRecordReaderBinary> handedReader_;
    std::shared_ptr<ui::GestureRecognizer> pan_;
    fnd::Observation loadAccomplished_;

    // Lock each of these once, test it, and use the resulting shared pointer throughout, since a
    // second lock may already give null.
    std::weak_ptr<ui::View> navBarView_, translucentView_, sortButtonView_, sortButtonViewBg_,
        flightHistoryTableBackgroundView_, itemUpDownView_, UpDownLoadView_;
    std::weak_ptr<ui::Label> barTitleLabel_, favouriteLabel_, dateLabel_, locationLabel_, mileageLabel_,
        flightTimeLabel_, maxHeightLabel_, captureLabel_, videoLabel_, momentLabel_, noContent_;
    std::weak_ptr<ui::Button> homeButton_, homeIconButton_, leftButton_, rightButton_, upItemButton_, downItemButton_;
    std::weak_ptr<ui::ImageView> backgroundImageView_, noContentIcon_, upItemImageView_, downItemImageView_;
    std::weak_ptr<ZYRMyFlightMainView> myFlightMainView_;
    std::weak_ptr<ZYRSortDataButton> sortedByDateButton_, sortedByFlightDistanceButton_, sortedByFlightTimeButton_,
        sortedByIsFavourite_;
    std::weak_ptr<ui::TableView> flightHistoryTableView_;
    std::weak_ptr<ui::ActivityIndicatorView> dataLoading_;
    std::weak_ptr<ZYRFlightRecordLargeMoment> largeMomentView_;
};
