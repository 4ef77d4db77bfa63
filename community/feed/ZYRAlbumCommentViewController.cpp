/*
 * Binds the layout's table outlet to the controller's weak reference.
 */
#include "community/feed/ZYRAlbumCommentViewController.h"

#include "ui/LayoutResource.h"
#include "ui/TableView.h"

void ZYRAlbumCommentViewController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("commentTableView", commentTableView_);
}
