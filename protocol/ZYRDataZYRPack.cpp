/*
 * Connects a ZYRData to the packet exchange. The bind functions install blocks that send a request
 * made by a packet class through the shared ZYRPackManager and complete the value from the reply,
 * while the other functions translate between byte blocks and the ZYRData calls. A bound read or
 * write therefore ends in the manager's completion, where the pack state becomes a ZYRData error.
 */
#include "protocol/ZYRDataZYRPack.h"

#include <algorithm>

#include "protocol/ZYRPackManager.h"

namespace {

ZYRDataCompletionBlock adapt(ZYRPackDataCompletion completion) {
    // An empty completion stays empty; wrapped, it would throw std::bad_function_call when called.
    if (!completion) return nullptr;
    return [c = std::move(completion)](const std::shared_ptr<ZYRData>& d, unsigned error, const fnd::Value&) {
        c(d ? currentNSData(*d) : std::nullopt, error);
    };
}

}  // namespace

std::optional<fnd::Data> currentNSData(const ZYRData& data) {
    const fnd::Value v = data.currentData();
    if (!v.isData()) return std::nullopt;
    return v.data();
}

fnd::Value currentNumber(const ZYRData& data) {
    fnd::Value v = data.currentData();
    return v.isNumber() ? v : fnd::Value();
}

void readPackDataByTarget(const std::shared_ptr<ZYRData>& data, const std::shared_ptr<void>& target,
                          ZYRPackDataCompletion completion) {
    if (data) data->readDataByTarget(target, adapt(std::move(completion)));
}

void writePackData(const std::shared_ptr<ZYRData>& data, const fnd::Data& value, const std::shared_ptr<void>& target,
                   ZYRPackDataCompletion completion) {
    if (data) data->writeData(fnd::Value(value), target, adapt(std::move(completion)));
}

fnd::Observation observeSyncPackData(const std::shared_ptr<ZYRData>& data, ZYRPackDataCompletion block) {
    if (!data || !block) return {};
    return data->observe(adapt(std::move(block)));
}

// The block keeps the bare class pointer, so the class object has to outlive the data. Null
// arguments or a class outside ZYRBasePack leave the data's reading block as it was.
void bindReadingMethodWithPackClass(const std::shared_ptr<ZYRData>& data, const ZYRPackClass* packClass) {
    if (!data || !packClass || !packClass->isSubclassOf(ZYRBasePack::staticPackClass())) return;
    data->setReadingBlock([packClass](const std::shared_ptr<ZYRData>& value) {
        ZYRPackPtr request = packClass->createRequest();
        // Weak, so that a request in flight does not keep the value alive; a reply for a value
        // already gone is ignored.
        std::weak_ptr<ZYRData> weak = value;
        ZYRPackManager::sharedInstance()->sendPack(request, [weak](const ZYRPackPtr& reply, unsigned state) {
            auto d = weak.lock();
            if (!d) return;
            if (state == PackStateReplied) {
                // An empty reply body, or no reply packet at all, still completes without error,
                // with an empty byte block.
                fnd::Data body;
                if (reply && reply->body() && reply->bodyLength() > 0)
                    body = fnd::Data(reply->body(), static_cast<std::size_t>(reply->bodyLength()));
                d->completeReadingWithData(fnd::Value(std::move(body)), ZYRDataErrorNone);
            } else {
                d->completeReadingWithData(fnd::Value(), ZYRDataErrorExchangeFailed);
            }
        });
    });
}

void bindWritingMethodWithPackClass(const std::shared_ptr<ZYRData>& data, const ZYRPackClass* packClass) {
    if (!data || !packClass || !packClass->isSubclassOf(ZYRBasePack::staticPackClass())) return;
    data->setWritingBlock([packClass](const std::shared_ptr<ZYRData>& value) {
        ZYRPackPtr request = packClass->createRequest();
        const fnd::Value staged = value->writingData();
        if (staged.isData() && request->body()) {
            const fnd::Data& bytes = staged.data();
            // Copies what fits: 5 staged bytes into an 8-byte body leave the last 3 as
            // createRequest() made them, and 10 bytes are cut to 8.
            const int n = std::min(request->bodyLength(), static_cast<int>(bytes.size()));
            if (n > 0) request->setBytesAt(0, bytes.bytes(), n);
        }
        std::weak_ptr<ZYRData> weak = value;
        // Every state but replied is a failure here, cancelled included, whereas
        // completeWritingWithPackState() below fails a time-out alone.
        ZYRPackManager::sharedInstance()->sendPack(request, [weak](const ZYRPackPtr&, unsigned state) {
            if (auto d = weak.lock())
                d->completeWritingWithError(state == PackStateReplied ? ZYRDataErrorNone : ZYRDataErrorExchangeFailed);
        });
    });
}

void completeWritingWithPackState(const std::shared_ptr<ZYRData>& data, unsigned state, const fnd::Value& info) {
    if (data) data->completeWritingWithError(state == PackStateTimeout ? ZYRDataErrorExchangeFailed : ZYRDataErrorNone, info);
}

void completeReadingWithData(const std::shared_ptr<ZYRData>& data, const fnd::Value& value, unsigned state,
                             const fnd::Value& info) {
    (void)info;  // not passed on
    if (data)
        data->completeReadingWithData(value, state == PackStateTimeout ? ZYRDataErrorExchangeFailed : ZYRDataErrorNone);
}
