/*
 * Reads a container with positioned reads, each bounded by the file size taken at opening. The
 * calls that take the lock share one pattern: a private method opens the file and works on it,
 * then the caller closes it, so the private method can return early at any point without leaving a
 * descriptor open. Listing builds entries only after the magic number and check value match. Image
 * reading goes by the offset, length and digest of the ZYRFirmware it is given and does not read
 * the table again.
 */
#include "app/upgrade/ZYRFirmwareParser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "crypto/Md5.h"

ZYRFirmwareParser::ZYRFirmwareParser(std::string path) : mFilePath(std::move(path)) {}

ZYRFirmwareParser::~ZYRFirmwareParser() { closeFile(); }

std::uint16_t ZYRFirmwareParser::makeCRC(fnd::ByteView headerBytes) { return ZYRFirmwareHeaderCRC(headerBytes); }

bool ZYRFirmwareParser::openFile() {
    if (mFileHandle >= 0) return true;
    // Non-blocking: a FIFO in the file's place must not wait for a writer.
    const int fd = ::open(mFilePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    // Checked on the open descriptor and not on the path, so the file that was tested is the one
    // that gets read. Handle and size are stored only after this, and a failed open leaves the
    // parser closed.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    mFileHandle = fd;
    fileSize_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

void ZYRFirmwareParser::closeFile() {
    if (mFileHandle >= 0) ::close(mFileHandle);
    // Without the reset, the destructor would close the same number again, which by then may
    // belong to another file.
    mFileHandle = -1;
    fileSize_ = 0;
}

bool ZYRFirmwareParser::readAt(std::uint64_t offset, void* into, std::size_t length) {
    // The first test keeps the subtraction from wrapping, and no sum is formed that could
    // overflow. In a file of 100 bytes, offset 90 with length 20 fails because 20 > 10.
    if (offset > fileSize_ || length > fileSize_ - offset) return false;
    auto* out = static_cast<std::uint8_t*>(into);
    std::size_t done = 0;
    while (done < length) {
        // pread may return fewer bytes than asked for, so the loop goes on from where it stopped.
        const ssize_t n = ::pread(mFileHandle, out + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended early, for instance because it shrank after it was opened;
        // going on would loop forever.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<ZYRFirmwareFileHeader> ZYRFirmwareParser::readFileHeader() {
    ZYRFirmwareFileHeader header;
    if (!readAt(0, &header, sizeof header)) return std::nullopt;
    return header;
}

std::optional<fnd::Data> ZYRFirmwareParser::readFirmwareHeader(std::size_t length) {
    // The size is checked before the buffer is made.
    if (length > fileSize_) return std::nullopt;
    // The entry count has 16 bits, so this buffer never exceeds 47 + 36 × 65535 = 2359307 bytes.
    fnd::Data bytes(length);
    if (!readAt(0, bytes.mutableBytes(), length)) return std::nullopt;
    return bytes;
}

// Returns an int so that -1 stays apart from every 16-bit value; the bytes 0x34 0x12 give 0x1234.
int ZYRFirmwareParser::readHeaderCRC(std::uint64_t offset) {
    std::uint8_t bytes[kZYRFirmwareCRCSize];
    if (!readAt(offset, bytes, sizeof bytes)) return -1;
    return bytes[0] | (bytes[1] << 8);
}

std::optional<std::vector<std::shared_ptr<ZYRFirmware>>> ZYRFirmwareParser::getSplitedFirmwareList() {
    std::lock_guard guard(lock_);
    auto list = readFirmwareList();
    closeFile();
    return list;
}

std::optional<std::vector<std::shared_ptr<ZYRFirmware>>> ZYRFirmwareParser::readFirmwareList() {
    if (!openFile()) return std::nullopt;
    const auto header = readFileHeader();
    if (!header || header->mMagicNumber != kZYRFirmwareMagicNumber) return std::nullopt;
    const std::size_t count = header->mFirmwareItemCount;
    const std::size_t length = ZYRFirmwareHeaderLength(count);
    const auto table = readFirmwareHeader(length);
    if (!table) return std::nullopt;
    const int crc = readHeaderCRC(length);
    // Covers the very bytes the loop below takes its entries from. A valid table with no entries
    // gives an empty list, not nullopt.
    if (crc < 0 || static_cast<std::uint16_t>(crc) != makeCRC(table->view())) return std::nullopt;
    std::vector<std::shared_ptr<ZYRFirmware>> list;
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        ZYRFirmwareEntry entry;
        // Entry 2 starts at 47 + 2 × 36 = 119.
        std::memcpy(&entry, table->bytes() + kZYRFirmwareFileHeaderSize + i * kZYRFirmwareEntrySize, sizeof entry);
        list.push_back(std::make_shared<ZYRFirmware>(entry));
    }
    return list;
}

std::optional<fnd::Data> ZYRFirmwareParser::dataOfFirmware(const ZYRFirmware& firmware) {
    std::lock_guard guard(lock_);
    fnd::Data bytes;
    const auto check = readFirmwareImage(firmware, &bytes);
    closeFile();
    // A damaged image is never handed on.
    if (check != ZYRFirmwareImageCheck::intact) return std::nullopt;
    return bytes;
}

ZYRFirmwareImageCheck ZYRFirmwareParser::checkFirmware(const ZYRFirmware& firmware) {
    std::lock_guard guard(lock_);
    // Without a target the image is only digested, so memory use stays at one read step whatever
    // its length.
    const auto check = readFirmwareImage(firmware, nullptr);
    closeFile();
    return check;
}

ZYRFirmwareImageCheck ZYRFirmwareParser::readFirmwareImage(const ZYRFirmware& firmware, fnd::Data* into) {
    const std::uint64_t offset = firmware.offset();
    const std::uint64_t length = firmware.firmwareSize();
    // Tested before the file is opened, so an oversized entry gives tooLarge even when the file is
    // missing. Exactly 256 MiB is still accepted.
    if (length > kZYRFirmwareMaxImageSize) return ZYRFirmwareImageCheck::tooLarge;
    // An entry's length is not trusted: it must lie inside the file before any buffer is made.
    if (!openFile() || length < 1 || offset > fileSize_ || length > fileSize_ - offset)
        return ZYRFirmwareImageCheck::damaged;
    if (into) into->reserve(static_cast<std::size_t>(length));
    crypto::Md5 digest;
    std::vector<std::uint8_t> step(kZYRFirmwareReadStep);
    for (std::uint64_t done = 0; done < length;) {
        // An image of 150 KiB is read as 64, 64 and 22 KiB.
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(step.size(), length - done));
        if (!readAt(offset + done, step.data(), n)) return ZYRFirmwareImageCheck::damaged;
        digest.update(fnd::ByteView(step.data(), n));
        if (into) into->append(step.data(), n);
        done += n;
    }
    // The target is already filled when the digest is known, so a caller must look at the result
    // before using the bytes.
    return digest.finish() == firmware.md5() ? ZYRFirmwareImageCheck::intact : ZYRFirmwareImageCheck::damaged;
}
