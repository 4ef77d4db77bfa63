// Feeds arbitrary bytes to the pack manager's frame decoder in chunks and
// decodes every checked frame into packets of the command table's classes.
// Nothing may crash, hang, leak or read outside the input.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fnd/Console.h"
#include "fnd/RunLoop.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/frame/PackFrame.h"

namespace {

ZYRPackManager& manager() {
    static std::shared_ptr<ZYRPackManager> m = [] {
        fnd::setConsoleEnabled(false);
        auto pm = std::make_shared<ZYRPackManager>();
        pm->setPackWriter(nullptr);
        return pm;
    }();
    return *m;
}

std::shared_ptr<int>& listenTarget() {
    static auto t = std::make_shared<int>(0);
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ZYRPackManager& pm = manager();
    static bool listening = false;
    if (!listening) {
        listening = true;
        pm.addListenPackClass(ZYRBasePack::staticPackClass(), listenTarget(), [](const ZYRPackPtr& p) {
            // Touch what listeners read.
            std::uint8_t rec[64] = {};
            p->getBytes(rec, sizeof rec);
            const std::uint32_t v = p->u32At(0) ^ static_cast<std::uint32_t>(p->bodyLength()) ^ p->packCRC() ^
                                    p->result() ^ rec[63];
            volatile std::uint32_t sink = v;
            (void)sink;
        });
    }
    if (size == 0) return 0;
    // The first byte picks the chunk size, so frames split at every place.
    const std::size_t chunk = 1 + data[0] % 61;
    for (std::size_t off = 1; off < size; off += chunk) {
        const std::size_t n = std::min(chunk, size - off);
        pm.receiveCommandBytes(data + off, n);
    }
    // Every input stands alone: no partial frame carries over.
    pm.buffer().bytes.clear();
    fnd::RunLoop::main().runUntilIdle();

    // The base decoder on the raw bytes as one frame, whatever its checksums.
    ZYRBasePack p;
    (void)p.decode(data, static_cast<int>(std::min<std::size_t>(size, 2048)));
    return 0;
}
