/*
 * Turns a pool's record into the dictionary stored in the list file and back, and reads creation
 * dates out of pool names. decode prefers the stored date and otherwise asks dateFromPoolName,
 * which relies on the strict parser dateFromString.
 */
#include "video/VideoPoolRecord.h"

#include <cctype>

#include "fnd/DateFormatter.h"
#include "fnd/Files.h"

fnd::Dictionary VideoPoolRecord::encode() const {
    fnd::Dictionary d;
    d.set("pool_filename", poolFileName);
    d.set("file_size", fnd::Value(static_cast<unsigned long long>(fileSize)));
    if (createDate) d.set("create_date", *createDate);
    return d;
}

std::shared_ptr<VideoPoolRecord> VideoPoolRecord::decode(const fnd::Dictionary& d) {
    auto record = std::make_shared<VideoPoolRecord>();
    record->poolFileName = d["pool_filename"].toString();
    const fnd::Value& size = d["file_size"];
    // A missing or non-numeric size becomes 0 and so adds nothing to the writer's total.
    record->fileSize = size.isNumber() ? size.toUInt() : 0;
    const fnd::Value& date = d["create_date"];
    if (date.isDate()) {
        record->createDate = date.date();
    } else {
        std::string name = record->poolFileName;
        const auto dot = name.rfind('.');
        if (dot != std::string::npos) name = name.substr(0, dot);
        record->createDate = dateFromPoolName(name);
    }
    return record;
}

bool VideoPoolRecord::isPlainPoolName(const std::string& name) {
    return fnd::files::isPlainFileName(name);
}

std::string VideoPoolRecord::stringFromDate(fnd::Date date) { return fnd::DateFormatter(kDatePattern).format(date); }

std::optional<fnd::Date> VideoPoolRecord::dateFromString(const std::string& text) {
    // yyyy_MM_dd_HH_mm_ss, exactly.
    if (text.size() != 19) return std::nullopt;
    // Digits and separators are checked before num runs, so std::stoi sees digits only and cannot
    // throw.
    static const int kDigitPositions[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    for (int p : kDigitPositions)
        if (!std::isdigit(static_cast<unsigned char>(text[std::size_t(p)]))) return std::nullopt;
    for (int p : {4, 7, 10, 13, 16})
        if (text[std::size_t(p)] != '_') return std::nullopt;
    auto num = [&](int at, int len) { return std::stoi(text.substr(std::size_t(at), std::size_t(len))); };
    const int year = num(0, 4), month = num(5, 2), day = num(8, 2), hour = num(11, 2), minute = num(14, 2),
              second = num(17, 2);
    // Second 60 is let through as a leap second.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    return fnd::Date::fromLocal(year, month, day, hour, minute, second);
}

std::optional<fnd::Date> VideoPoolRecord::dateFromPoolName(const std::string& name) {
    if (auto d = dateFromString(name)) return d;
    // "2024_03_05_10_20_30_2" has 21 characters with "_" at index 19, so the counter is checked
    // for digits and the first 19 characters are parsed. A trailing "_" without digits gives no
    // date.
    if (name.size() > 20 && name[19] == '_') {
        for (std::size_t i = 20; i < name.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
        return dateFromString(name.substr(0, 19));
    }
    return std::nullopt;
}
