#include "aircraft/gimbal/BaseControlPad.h"

BaseControlPad::BaseControlPad(const ui::Rect& frame) : ui::View(frame) {
    attitudeDetectionHandler_ = [](const GimbalAck& ack) {
        if (ack.cmd != kAttitudeAckCommand || ack.ccode != 0 || !ack.data || ack.len != kAttitudeAckLength) return false;
        // The data is read and nothing kept: no attitude is known from it yet.
        return true;
    };
}
