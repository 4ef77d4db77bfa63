/*
 * Binds the panel's title and empty-list labels to weak members by outlet name.
 */
#include "community/ZYRCommentViewController.h"

#include "ui/Label.h"
#include "ui/LayoutResource.h"

void ZYRCommentViewController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("titleLabel", titleLabel_);
    r.outlet("emptyLabel", emptyLabel_);
}
