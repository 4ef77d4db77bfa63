#pragma once
// Device values bound to packets: the reading and writing blocks of a
// ZYRData built from a Get and a Set packet class, byte-block views of the
// value, byte-block adapters and PackState conversions.

#include <functional>
#include <memory>
#include <optional>

#include "ZYRMidware/ZYRData.h"
#include "fnd/Data.h"
#include "fnd/Value.h"
#include "protocol/frame/ZYRBasePack.h"

// (the value's byte block or none, ZYRData error: 0 success, 1 reset, 3 failed)
using ZYRPackDataCompletion = std::function<void(const std::optional<fnd::Data>& value, unsigned error)>;

// The cached value when it is a byte block / a number; else none / null.
std::optional<fnd::Data> currentNSData(const ZYRData& data);
fnd::Value currentNumber(const ZYRData& data);

void readPackDataByTarget(const std::shared_ptr<ZYRData>& data, const std::shared_ptr<void>& target,
                          ZYRPackDataCompletion completion);
void writePackData(const std::shared_ptr<ZYRData>& data, const fnd::Data& value, const std::shared_ptr<void>& target,
                   ZYRPackDataCompletion completion);
// Every change of the value, as a byte block, for as long as the returned
// observation lasts.
[[nodiscard]] fnd::Observation observeSyncPackData(const std::shared_ptr<ZYRData>& data, ZYRPackDataCompletion block);

// Reads by sending a Get request of the class and taking the reply's body.
void bindReadingMethodWithPackClass(const std::shared_ptr<ZYRData>& data, const ZYRPackClass* packClass);
// Writes by copying the staged byte block into a Set request's body.
void bindWritingMethodWithPackClass(const std::shared_ptr<ZYRData>& data, const ZYRPackClass* packClass);
template <class T>
void bindReadingMethodWithPackClass(const std::shared_ptr<ZYRData>& data) {
    bindReadingMethodWithPackClass(data, &T::staticPackClass());
}
template <class T>
void bindWritingMethodWithPackClass(const std::shared_ptr<ZYRData>& data) {
    bindWritingMethodWithPackClass(data, &T::staticPackClass());
}

// Only a time-out (state 2) is a failure (error 3).
void completeWritingWithPackState(const std::shared_ptr<ZYRData>& data, unsigned state, const fnd::Value& info = {});
void completeReadingWithData(const std::shared_ptr<ZYRData>& data, const fnd::Value& value, unsigned state,
                             const fnd::Value& info = {});
