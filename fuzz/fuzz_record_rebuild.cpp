// The trailer rebuild of a record never closed, over any frame stream: it
// ends, reads only through its buffer, and appends one trailer or none.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fnd/Files.h"
#include "fuzz/RecordFuzzFile.h"
#include "records/ZYRFlightRecordReaderBinary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!fnd::files::writeAtomically(fuzzRecordPath(), fnd::ByteView(data, size), false)) std::abort();
    std::FILE* file = std::fopen(fuzzRecordPath().c_str(), "r+b");
    if (!file) std::abort();
    ZYRFlightRecordReaderBinary reader(std::nullopt, std::nullopt, nullptr);
    DetailInfo info{};
    DetailFilePrefix prefix{};
    const bool rebuilt = reader.recoverFlightRecord(info, prefix, file, 0);
    std::fclose(file);
    const auto after = fnd::files::size(fuzzRecordPath()).value_or(0);
    if (after != size + (rebuilt ? sizeof(DetailInfo) : 0)) std::abort();
    if (rebuilt && info.recordLineCount < 2) std::abort();
    return 0;
}
