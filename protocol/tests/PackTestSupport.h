/*
 * Supplies the wire traffic that the packet tests run on, without a device. The packet classes fix
 * a command set and id in their constructors, the factory maps those pairs back to the classes,
 * and the writer takes the place of the link by keeping each accepted frame with its time. A test
 * takes a captured request, passes it to replyTo to get the matching answer, and feeds that or a
 * frame from pushOf to the manager.
 */
#pragma once
// Test packet classes, a factory for them and a writer that captures frames.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "fnd/Clock.h"
#include "protocol/frame/ZYRPackFactory.h"
#include "protocol/ZYRPackWriter.h"
#include "protocol/frame/ZYRBasePack.h"

namespace packtest {

// Get request without body; its reply carries one byte.
class TestGetPack : public ZYRBasePack {
    ZYR_PACK_CLASS(TestGetPack, ZYRBasePack)
public:
    TestGetPack() {
        extHeader()->cmdSet = 2;
        extHeader()->cmdID = 17;
    }
    int responseBodyLength() const override { return 1; }
};

// Set request with a one-byte body.
class TestSetPack : public ZYRBasePack {
    ZYR_PACK_CLASS(TestSetPack, ZYRBasePack)
public:
    TestSetPack() {
        extHeader()->cmdSet = 2;
        extHeader()->cmdID = 16;
    }
    int requestBodyLength() const override { return 1; }
};

// The display pushes of the ground radio and of the flight controller.
class TestRadioOsdPack : public ZYRBasePack {
    ZYR_PACK_CLASS(TestRadioOsdPack, ZYRBasePack)
public:
    TestRadioOsdPack() {
        extHeader()->cmdSet = 9;
        extHeader()->cmdID = 1;
    }
};
// Inherits set 9 and id 1 from its base and is not added to TestFactory, so a received (9, 1)
// frame becomes a TestRadioOsdPack and not this class.
class TestRadioOsdSubPack : public TestRadioOsdPack {
    ZYR_PACK_CLASS(TestRadioOsdSubPack, TestRadioOsdPack)
};
class TestMCOsdPack : public ZYRBasePack {
    ZYR_PACK_CLASS(TestMCOsdPack, ZYRBasePack)
public:
    TestMCOsdPack() {
        extHeader()->cmdSet = 3;
        extHeader()->cmdID = 67;
    }
};
class TestRadioLowOsdPack : public ZYRBasePack {
    ZYR_PACK_CLASS(TestRadioLowOsdPack, ZYRBasePack)
public:
    TestRadioLowOsdPack() {
        extHeader()->cmdSet = 9;
        extHeader()->cmdID = 2;
    }
};
class TestMCLowOsdPack : public ZYRBasePack {
    ZYR_PACK_CLASS(TestMCLowOsdPack, ZYRBasePack)
public:
    TestMCLowOsdPack() {
        extHeader()->cmdSet = 3;
        extHeader()->cmdID = 68;
    }
};

class TestFactory final : public ZYRPackFactory {
public:
    TestFactory() {
        add<TestGetPack>();
        add<TestSetPack>();
        add<TestRadioOsdPack>();
        add<TestMCOsdPack>();
        add<TestRadioLowOsdPack>();
        add<TestMCLowOsdPack>();
    }
    template <class T>
    void add() {
        // An instance is needed because the pair is set in the constructor. A second class with
        // the same pair would replace the first in the map.
        T probe;
        map_[{probe.extHeader()->cmdSet, probe.extHeader()->cmdID}] = &T::staticPackClass();
    }
    const ZYRPackClass* packClassFor(std::uint8_t set, std::uint8_t id) const override {
        auto it = map_.find({set, id});
        // An unlisted pair gives null; FloodFactory relies on this to fall back on its own class.
        return it == map_.end() ? nullptr : it->second;
    }

private:
    std::map<std::pair<std::uint8_t, std::uint8_t>, const ZYRPackClass*> map_;
};

class CaptureWriter final : public ZYRPackWriter {
public:
    bool writePackData(const fnd::Data& frame) override {
        // The hook is copied under the lock and called after its release, so a hook may cause
        // another write or call count() without deadlocking on the mutex.
        std::function<void(const fnd::Data&)> hook;
        {
            std::lock_guard lock(mutex);
            // A refused write leaves no frame, no time and no hook call.
            if (!connected) return false;
            frames.push_back(frame);
            times.push_back(fnd::Clock::monotonicNow());
            hook = onWrite;
        }
        if (hook) hook(frame);
        return true;
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return frames.size();
    }

    std::mutex mutex;
    bool connected = true;
    std::vector<fnd::Data> frames;
    std::vector<fnd::Micros> times;
    std::function<void(const fnd::Data&)> onWrite;
};

// The device's reply to an encoded request frame, with the same sequence number.
template <class T>
fnd::Data replyTo(const fnd::Data& request, std::uint8_t result = 0, std::uint8_t value = 0) {
    auto r = ZYRBasePack::createResponse<T>();
    // Bytes 6 and 7 hold the sequence number, low byte first: 0x10 and 0x27 give 10000.
    r->extHeader()->setSeqNum(static_cast<std::uint16_t>(request[6] | (request[7] << 8)));
    r->extHeader()->sender = PackDevice::make(1, 0);
    r->extHeader()->receiver = PackDevice::make(2, 0);
    r->setResult(result);
    // Without a body there is no byte to set, and value is ignored.
    if (r->bodyLength() > 0) r->setU8At(0, value);
    return *r->encode();
}

// A push frame (request form, no reply wanted) of the class.
template <class T>
fnd::Data pushOf(std::vector<std::uint8_t> body = {}) {
    auto p = ZYRBasePack::createRequest<T>();
    p->extHeader()->setIsNeedRes(0);
    if (!body.empty()) p->setBody(body.data(), static_cast<int>(body.size()));
    return *p->encode();
}

inline std::uint16_t seqOf(const fnd::Data& frame) { return static_cast<std::uint16_t>(frame[6] | (frame[7] << 8)); }

}  // namespace packtest
