#pragma once
// A flag word whose changes are published through a ZYRData.

#include <functional>
#include <memory>

#include "ZYRMidware/ZYRData.h"

class ZYRSign : public std::enable_shared_from_this<ZYRSign> {
public:
    using ChangeBlock = std::function<void(unsigned sign)>;

    ZYRSign();
    static std::shared_ptr<ZYRSign> create();

    unsigned sign() const;
    // A word different from the current one is stored and published.
    void setSign(unsigned sign);
    bool hasSign(unsigned mask) const { return (sign() & mask) != 0; }
    bool noSign(unsigned mask) const { return (sign() & mask) == 0; }
    unsigned enableSign(unsigned mask);
    unsigned disableSign(unsigned mask);

    // The block gets the word after every change, and at once when a word
    // was published already, for as long as the returned observation lasts.
    [[nodiscard]] fnd::Observation observeChange(ChangeBlock block);
    void stopAllObserve();

    const std::shared_ptr<ZYRData>& signData() const { return signData_; }

private:
    unsigned sign_ = 0;
    std::shared_ptr<ZYRData> signData_;
};
