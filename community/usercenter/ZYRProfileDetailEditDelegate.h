#pragma once
// What the profile detail view asks of its owner: both optional (a default
// that does nothing, and whether it is answered at all).

namespace ui {
class TableView;
struct IndexPath;
}

class ZYRProfileDetailEditDelegate {
public:
    virtual ~ZYRProfileDetailEditDelegate() = default;
    virtual bool respondsToCellNeedEditAt() const { return false; }
    virtual void cellNeedEditAt(const ui::IndexPath& indexPath, ui::TableView& table) {
        (void)indexPath;
        (void)table;
    }
    virtual bool respondsToEditButtonAction() const { return false; }
    virtual void editButtonAction() {}
};
