/*
 * Fills a table with the comments of one work and measures each row on a shared, off-screen cell.
 * A refresh empties the list, starts a request and reloads the table when the newest reply
 * arrives. Rows and measurements go through the same label code, so a row's height matches the
 * texts it shows. The host sets the content id and type before it calls refreshData, since both
 * are read when the request starts.
 */
#include "community/feed/ZYRCommentViewController.h"

#include <string>

#include "community/feed/ZYRCommentTableViewCell.h"
#include "fnd/Singleton.h"
#include "net/Http.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutResource.h"
#include "web/ImageLoader.h"

namespace {

// The one cell every comments panel measures its rows on, made on first use
// and kept for the run (the registry drops it with the other singletons).
struct ZYRCommentSizingCellHolder {
    std::shared_ptr<ZYRCommentTableViewCell> cell;
};

}  // namespace

ZYRCommentViewController::ZYRCommentViewController() {
    // The layout names the cell by its class, so the class is registered before any table can load
    // it.
    ZYRCommentTableViewCell::registerClass();
    setNibName(kZYRCommentViewControllerNibName);
}

ZYRCommentViewController::~ZYRCommentViewController() {
    // The completion holds only a weak reference, so the controller can die with a request open;
    // this ends that request.
    if (request_) request_->cancel();
}

std::shared_ptr<ZYRCommentViewController> ZYRCommentViewController::me() {
    return std::static_pointer_cast<ZYRCommentViewController>(self());
}

void ZYRCommentViewController::registerOutlets(ui::OutletRegistry& r) { r.outlet("commentTableView", commentTableView_); }

void ZYRCommentViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    // Comments already received are dropped here. A request still on its way is not cancelled and
    // can fill the list later.
    commentModelsArray_.clear();
    auto table = commentTableView();
    if (!table) return;
    table->registerLayout(kZYRCommentTableViewCellNibName, kZYRCommentTableViewCellIdentifier);
    table->setSeparatorInset(ui::EdgeInsets{0, 8, 0, 8});
    table->setShowsVerticalScrollIndicator(false);
    table->setShowsHorizontalScrollIndicator(false);
    // No separators below the last comment.
    table->setTableFooterView(std::make_shared<ui::View>());
    // Passed as weak references: the controller's view tree holds the table, and strong ones would
    // close a cycle.
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(me()));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(me()));
}

void ZYRCommentViewController::refreshData() {
    // The table never shows rows the list no longer holds.
    if (!commentModelsArray_.empty()) {
        commentModelsArray_.clear();
        if (auto table = commentTableView()) table->reloadData();
    }
    // A reply still on its way belongs to the work shown before.
    if (request_) request_->cancel();
    // Each request remembers its own number. If a second refresh follows the first, a late
    // completion of request 1 finds the counter at 2 and returns. That includes the completion of
    // the cancel above, which must not clear the new request_.
    const std::uint64_t generation = ++requestGeneration_;
    std::weak_ptr<ZYRCommentViewController> weakSelf = me();
    request_ = ZYRCreateZYRModel::getCommentsListWithId(
        std::to_string(contentId_), contentType_,
        [weakSelf, generation](const std::vector<std::shared_ptr<const ZYRCommentModel>>& comments,
                               const std::optional<fnd::Error>& error) {
            auto controller = weakSelf.lock();
            if (!controller || generation != controller->requestGeneration_) return;
            controller->request_.reset();
            // The list was emptied when the request started, so returning here leaves it empty.
            if (error) return;
            controller->commentModelsArray_.insert(controller->commentModelsArray_.end(), comments.begin(),
                                                   comments.end());
            if (auto table = controller->commentTableView()) table->reloadData();
        });
}

// Null for another section, a negative row or a row past the end; with 3 comments, row 3 gives
// null. The sign is checked before the cast, which would turn -1 into a huge index. The pointer is
// borrowed from the list and is good only until the list changes.
const ZYRCommentModel* ZYRCommentViewController::commentAt(const ui::IndexPath& indexPath) const {
    if (indexPath.section != 0 || indexPath.row < 0 ||
        static_cast<std::size_t>(indexPath.row) >= commentModelsArray_.size())
        return nullptr;
    return commentModelsArray_[static_cast<std::size_t>(indexPath.row)].get();
}

void ZYRCommentViewController::fillLabels(ZYRCommentTableViewCell& cell, const ZYRCommentModel& comment) {
    if (auto label = cell.userNameLabel()) label->setText(comment.user.toString());
    if (auto label = cell.commentLabel()) label->setText(comment.content.toString());
    // As the service sends it, never reformatted.
    if (auto label = cell.commentTimeLabel()) label->setText(comment.created_at.toString());
    // The labels' heights follow their texts in the content view's next pass.
    cell.contentView()->setNeedsLayout();
}

int ZYRCommentViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(commentModelsArray_.size());
}

std::shared_ptr<ui::TableViewCell> ZYRCommentViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCell(kZYRCommentTableViewCellIdentifier, indexPath);
    cell->setBackgroundColor(ui::Color::clear());
    const ZYRCommentModel* comment = commentAt(indexPath);
    auto commentCell = std::dynamic_pointer_cast<ZYRCommentTableViewCell>(cell);
    // With no comment for the row, or a cell of another class, the cell goes back without texts or
    // avatar.
    if (!comment || !commentCell) return cell;
    if (auto icon = commentCell->userIconImageView()) {
        net::Request request;
        request.url = comment->avatar.toString();
        // The image may arrive after the row is gone, so the handler does not keep the view alive.
        std::weak_ptr<ui::ImageView> weakIcon = icon;
        web::setImage(icon, request, nullptr,
                      [weakIcon](const net::Request&, const net::Response&, const ui::ImagePtr& image) {
                          if (auto view = weakIcon.lock()) view->setImage(image);
                      });
    }
    fillLabels(*commentCell, *comment);
    return cell;
}

double ZYRCommentViewController::tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                                  const ui::IndexPath& indexPath) {
    return heightForZYRCommentTableViewCellAtIndexPath(tableView, indexPath);
}

double ZYRCommentViewController::heightForZYRCommentTableViewCellAtIndexPath(ui::TableView& tableView,
                                                                             const ui::IndexPath& indexPath) {
    // The cell is dequeued from whichever table asks first and then reused by the others, so
    // nothing of one panel may be relied on in it: width and texts are set again before measuring.
    auto& holder = *fnd::singleton<ZYRCommentSizingCellHolder>();
    if (!holder.cell)
        holder.cell = std::dynamic_pointer_cast<ZYRCommentTableViewCell>(
            tableView.dequeueReusableCell(kZYRCommentTableViewCellIdentifier));
    // Without a sizing cell the table's own row height is used.
    if (!holder.cell) return tableView.rowHeight();
    ZYRCommentTableViewCell& sizingCell = *holder.cell;
    // The labels wrap at the width of the table that asks (one cell serves every panel).
    if (tableView.bounds().width() > 0)
        sizingCell.setFrame({0, 0, tableView.bounds().width(), sizingCell.frame().height()});
    if (const ZYRCommentModel* comment = commentAt(indexPath)) fillLabels(sizingCell, *comment);
    return calculateHeightForConfiguredSizingCell(sizingCell);
}

// The layout pass comes first so that the new width and texts are in place when the content view
// is asked for its smallest fitting height.
double ZYRCommentViewController::calculateHeightForConfiguredSizingCell(ZYRCommentTableViewCell& sizingCell) {
    sizingCell.setNeedsLayout();
    sizingCell.layoutIfNeeded();
    return sizingCell.contentView()->systemLayoutSizeFittingSize(ui::kLayoutFittingCompressedSize).height;
}

void ZYRCommentViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                                                const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
}
