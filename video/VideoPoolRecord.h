#pragma once
// One finished frame pool in the list file "poolInfo".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fnd/Date.h"
#include "fnd/Value.h"

class VideoPoolRecord {
public:
    static constexpr const char* kDatePattern = "yyyy_MM_dd_HH_mm_ss";

    std::string poolFileName;   // last path component of the pool file
    std::uint64_t fileSize = 0;
    std::optional<fnd::Date> createDate;
    bool onConvert = false;     // not archived

    fnd::Dictionary encode() const;
    static std::shared_ptr<VideoPoolRecord> decode(const fnd::Dictionary& dictionary);

    // True only for a plain file name inside the pool folder: not empty, not
    // ".", no "/", no "..", no NUL. Names from "poolInfo" or any caller are
    // checked before a path is built from them.
    static bool isPlainPoolName(const std::string& name);

    static std::string stringFromDate(fnd::Date date);
    static std::optional<fnd::Date> dateFromString(const std::string& text);
    // Date of a pool name without its extension; a "_<n>" counter that keeps
    // names of one second apart is ignored.
    static std::optional<fnd::Date> dateFromPoolName(const std::string& nameWithoutExtension);
};

using VideoPoolRecordPtr = std::shared_ptr<VideoPoolRecord>;
