// The replay read of a record: whatever the frames, it fills at most the
// capacity it is given (arrays of exactly that size, so a write past them is
// caught) and frees every tips and photo node it made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fnd/Files.h"
#include "fuzz/RecordFuzzFile.h"
#include "records/ZYRFlightRecordReaderBinary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte is the capacity, the rest the file.
    const int capacity = data[0];
    if (!fnd::files::writeAtomically(fuzzRecordPath(), fnd::ByteView(data + 1, size - 1), false)) std::abort();
    std::vector<RecordDetailData> points(static_cast<std::size_t>(capacity));
    std::vector<geo::Coordinate> coords(static_cast<std::size_t>(capacity));
    ZYRFlightRecordReaderBinary reader(std::nullopt, std::nullopt, nullptr);
    int count = capacity;
    reader.recordDetailDataGenerate(count, points.data(), coords.data(), kFuzzRecordName);
    if (count < 0 || count > capacity) std::abort();
    for (const TipsList* t = reader.getTipsList_head(); t; t = t->next)
        if (t->length < 0 || t->length > kFlightRecordMaxPayload || t->recordIndex > count) std::abort();
    return 0;
}
