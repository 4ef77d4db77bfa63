#pragma once
// Reader of one firmware container. Each operation opens the file, works
// under the parser's lock and closes it again. Every failure (missing file,
// wrong magic number, short read, bad check value, an image past the end of
// the file, an image whose MD5 is not its entry's, an image over
// kZYRFirmwareMaxImageSize) gives nullopt. Images are read and digested in
// kZYRFirmwareReadStep steps; any thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/upgrade/ZYRFirmware.h"
#include "app/upgrade/ZYRFirmwareFormat.h"
#include "fnd/Data.h"

// What reading an image against its entry found.
enum class ZYRFirmwareImageCheck { intact, damaged, tooLarge };

class ZYRFirmwareParser {
public:
    // initWithContentsOfFile: keeps the path; no file is opened yet.
    explicit ZYRFirmwareParser(std::string path);
    ~ZYRFirmwareParser();
    ZYRFirmwareParser(const ZYRFirmwareParser&) = delete;
    ZYRFirmwareParser& operator=(const ZYRFirmwareParser&) = delete;

    // The entries in table order (N = 0 gives an empty list).
    std::optional<std::vector<std::shared_ptr<ZYRFirmware>>> getSplitedFirmwareList();
    // The image's bytes, checked against the entry's MD5.
    std::optional<fnd::Data> dataOfFirmware(const ZYRFirmware& firmware);
    // The same check without keeping the bytes (damaged also when unreadable).
    ZYRFirmwareImageCheck checkFirmware(const ZYRFirmware& firmware);

    // The computed check value of the header bytes.
    static std::uint16_t makeCRC(fnd::ByteView headerBytes);

    const std::string& filePath() const { return mFilePath; }

private:
    // The operations' bodies, under the lock, with the file closed after them.
    std::optional<std::vector<std::shared_ptr<ZYRFirmware>>> readFirmwareList();
    // Reads the image in steps, appending it to `into` when given.
    ZYRFirmwareImageCheck readFirmwareImage(const ZYRFirmware& firmware, fnd::Data* into);
    bool openFile();
    void closeFile();
    std::optional<ZYRFirmwareFileHeader> readFileHeader();
    std::optional<fnd::Data> readFirmwareHeader(std::size_t length);
    // The 16-bit value at the offset, or -1 when two bytes cannot be read.
    int readHeaderCRC(std::uint64_t offset);
    bool readAt(std::uint64_t offset, void* into, std::size_t length);

    std::mutex lock_;
    std::string mFilePath;
    int mFileHandle = -1;
    std::uint64_t fileSize_ = 0;
};
