#pragma once
// Placeholder of the slave controller's stick-mode page, shown unchanged;
// the remote-controller pages replace it. Laid out by "ZYRRCSignalSlaverChannelView".

#include <string>

#include "ZYRWidget/ZYRView.h"

class ZYRRCSignalSlaverChannelView : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRRCSignalSlaverChannelView"; }
};
