// Property lists, JSON and keyed archives come from files and servers: any
// bytes must parse or fail cleanly, within bounded memory.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fnd/KeyedArchive.h"
#include "fnd/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fnd::ByteView bytes(data, size);
    if (auto v = fnd::plist::parse(bytes)) {
        // What parses must serialise and parse again.
        auto again = fnd::plist::parse(fnd::plist::serialize(*v, fnd::plist::Format::Binary));
        if (!again) __builtin_trap();
    }
    (void)fnd::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)fnd::archive::unarchive(bytes);
    return 0;
}
