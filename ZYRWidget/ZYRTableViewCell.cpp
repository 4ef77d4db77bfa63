#include "ZYRWidget/ZYRTableViewCell.h"

#include <memory>
#include <vector>

void ZYRTableViewCell::didDecodeFromLayout() {
    ui::TableViewCell::didDecodeFromLayout();
    std::vector<std::shared_ptr<ui::View>> decoded = subviews();
    const auto& content = contentView();
    // Sized first: the views keep their frames and their autoresizing starts from here.
    content->setFrame(bounds());
    for (const auto& v : decoded)
        if (v != content) content->addSubview(v);
}
