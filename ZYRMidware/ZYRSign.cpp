/*
 * Keeps the flag word in sign_ and publishes each change through signData_, whose observers
 * receive it. enableSign and disableSign both go through setSign, so a mask that changes nothing
 * publishes nothing.
 */
#include "ZYRMidware/ZYRSign.h"

ZYRSign::ZYRSign() : signData_(ZYRData::create()) {}

std::shared_ptr<ZYRSign> ZYRSign::create() { return std::make_shared<ZYRSign>(); }

unsigned ZYRSign::sign() const { return sign_; }

void ZYRSign::setSign(unsigned sign) {
    if (sign == sign_) return;
    // Stored before publishing, so an observer that calls sign() already sees the new word.
    sign_ = sign;
    // Any live target will do: signData has no writing block, so the word
    // becomes its value and its observers are called.
    std::shared_ptr<void> target = weak_from_this().lock();
    // The weak pointer is empty when no shared_ptr owns this object.
    if (!target) target = signData_;
    signData_->writeData(fnd::Value(sign), target, nullptr);
}

unsigned ZYRSign::enableSign(unsigned mask) {
    setSign(sign_ | mask);
    return sign_;
}

unsigned ZYRSign::disableSign(unsigned mask) {
    // Clears only the mask's bits: 7 with mask 2 gives 5.
    setSign(sign_ & ~mask);
    return sign_;
}

fnd::Observation ZYRSign::observeChange(ChangeBlock block) {
    if (!block) return {};
    return signData_->observe([block = std::move(block)](const std::shared_ptr<ZYRData>& data, unsigned error,
                                                         const fnd::Value&) {
        // Completions with an error, such as a reset, carry no new word and are not passed on.
        if (error == ZYRDataErrorNone) block(static_cast<unsigned>(data->currentData().toUInt()));
    });
}

void ZYRSign::stopAllObserve() { signData_->removeAllObserver(); }
