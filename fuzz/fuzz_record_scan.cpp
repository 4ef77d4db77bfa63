// Record files come from crashed flights and from the record server: the
// scan of one file (prefix, trailer, pictures, the rebuild of a trailer
// without marker) must list it, skip it or delete it cleanly, never read or
// allocate past the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fnd/Files.h"
#include "fuzz/RecordFuzzFile.h"
#include "records/ZYRFlightRecordReaderBinary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!fnd::files::writeAtomically(fuzzRecordPath(), fnd::ByteView(data, size), false)) std::abort();
    ZYRFlightRecordReaderBinary reader(std::string("pilot@zyr.example"), std::string("Pilot"), nullptr);
    reader.scanFile();
    if (reader.getFlightRecordNumber() > 1) std::abort();
    return 0;
}
