/*
 * Moves the decoded views into the content view after the base class's decoding step.
 */
#include "ZYRWidget/ZYRTableViewCell.h"

void ZYRTableViewCell::didDecodeFromLayout() {
    ui::TableViewCell::didDecodeFromLayout();
    moveSubviewsIntoContentView();
}
