#pragma once
// The comments side panel of a community work: one table with a row per
// comment (ZYRCommentTableViewCell), filled by refreshData from the comments
// list of contentId and contentType. No loading indicator, no empty-list
// text, no error message: a failed request leaves the list empty. The hosts
// (the work pages, the album preview) size, place, show and hide its view.
// Row heights come from one sizing cell shared by every panel. Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "community/feed/ZYRCommentModel.h"
#include "community/feed/ZYRCreateZYRModel.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

namespace net {
class Task;
}

class ZYRCommentTableViewCell;

inline constexpr const char* kZYRCommentViewControllerNibName = "ZYRCommentViewController";

class ZYRCommentViewController : public ui::ViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
public:
    // initWithNibName:bundle: with "ZYRCommentViewController" and the main bundle.
    ZYRCommentViewController();
    ~ZYRCommentViewController() override;
    std::string className() const override { return "ZYRCommentViewController"; }

    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidLoad() override;

    std::shared_ptr<ui::TableView> commentTableView() const { return commentTableView_.lock(); }
    int contentId() const { return contentId_; }
    void setContentId(int contentId) { contentId_ = contentId; }
    ZYRCreateZYRContentType contentType() const { return contentType_; }
    void setContentType(ZYRCreateZYRContentType contentType) { contentType_ = contentType; }
    const std::vector<std::shared_ptr<const ZYRCommentModel>>& commentModelsArray() const { return commentModelsArray_; }

    // Empties the list at once and asks for the comments of contentId; they
    // replace nothing but the (empty) list when they arrive.
    void refreshData();

    // ---- Table
    int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    double heightForZYRCommentTableViewCellAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath);
    double calculateHeightForConfiguredSizingCell(ZYRCommentTableViewCell& sizingCell);

private:
    std::shared_ptr<ZYRCommentViewController> me();
    const ZYRCommentModel* commentAt(const ui::IndexPath& indexPath) const;
    // The three labels, as a row shows them and the sizing cell measures them.
    static void fillLabels(ZYRCommentTableViewCell& cell, const ZYRCommentModel& comment);

    std::weak_ptr<ui::TableView> commentTableView_;
    int contentId_ = 0;
    ZYRCreateZYRContentType contentType_ = ZYRCreateZYRContentTypePhoto;
    std::vector<std::shared_ptr<const ZYRCommentModel>> commentModelsArray_;
    // Only the newest request's reply fills the list.
    std::shared_ptr<net::Task> request_;
    std::uint64_t requestGeneration_ = 0;
};
