#pragma once
// A plain holder of one comment row's avatar, name, text and time. Nothing
// fills or reads it.

#include <string>

#include "ui/Image.h"

class ZYRCommentTableViewCellModel {
public:
    ui::ImagePtr userIconImage;
    std::string userName;
    std::string comment;
    std::string commentTimeString;
};
