#pragma once
// One controller of the linking table's list: a master seen from a slave
// (type 0, the "connected" mark) or a slave seen from a master (type 1, its
// signal bars and the "has the gimbal" mark). Laid out by "ZYRRCTableListCell".

#include <cstdint>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRTableViewCell.h"

class ZYRSignalView;

inline constexpr const char kZYRRCTableListCell[] = "ZYRRCTableListCell";

class ZYRRCTableListCell : public ZYRTableViewCell {
public:
    using ZYRTableViewCell::ZYRTableViewCell;
    std::string className() const override { return kZYRRCTableListCell; }
    void registerOutlets(ui::OutletRegistry& r) override;

    const std::string& rcName() const { return rcName_; }
    void setRcName(const std::string& name);
    std::uint8_t signnal() const { return signnal_; }
    // An unchanged value leaves the bars alone.
    void setSignnal(std::uint8_t signal);
    bool isConnected() const { return isConnected_; }
    void setIsConnected(bool connected);
    unsigned type() const { return type_; }
    void setType(unsigned type);

    std::shared_ptr<ZYRImageView> controlIcon() const { return controlIcon_.lock(); }
    std::shared_ptr<ZYRLabel> rcNameLabel() const { return rcNameLabel_.lock(); }
    std::shared_ptr<ZYRSignalView> signalView() const { return signalView_.lock(); }

private:
    std::weak_ptr<ZYRImageView> controlIcon_;
    std::weak_ptr<ZYRLabel> rcNameLabel_;
    std::weak_ptr<ZYRSignalView> signalView_;
    std::string rcName_;
    std::uint8_t signnal_ = 0;
    bool isConnected_ = false;
    unsigned type_ = 0;
};
