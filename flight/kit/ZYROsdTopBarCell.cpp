#include "flight/kit/ZYROsdTopBarCell.h"

#include <vector>

void ZYROsdTopBarCell::didDecodeFromLayout() {
    ZYRTableViewCell::didDecodeFromLayout();
    std::vector<std::shared_ptr<ui::View>> decoded = subviews();
    const auto& content = contentView();
    // Sized first: the views keep their frames and their autoresizing starts from here.
    content->setFrame(bounds());
    for (const auto& v : decoded)
        if (v != content) content->addSubview(v);
}
