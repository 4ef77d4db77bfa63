/*
 * Serves small reads from one block of file bytes and goes to the file only when the block runs
 * short. Two indices carry the state: bytes before tempBufferPointer_ are used, those from it up
 * to tempBufferContentSize_ are unread. The FILE position therefore runs ahead of what callers
 * have consumed, so reads of one stream must not bypass the buffer halfway.
 */
#include "records/ZYRFileReaderBuffer.h"

#include <algorithm>
#include <cstring>

ZYRFileReaderBuffer::ZYRFileReaderBuffer(int size)
    : bufferSize_(size > 0 ? size : kDefaultBufferSize), buffer_(static_cast<std::size_t>(bufferSize_)) {}

std::size_t ZYRFileReaderBuffer::bufferFread(void* destination, std::size_t size, std::size_t count,
                                             std::FILE* file) {
    if (size == 0 || count == 0 || !file || buffer_.empty()) return 0;
    // Dividing avoids the overflow that size * count could have: with a block of 32768 and size 3,
    // a count up to 10922 passes.
    if (count > buffer_.size() / size) return 0;
    const std::size_t wanted = size * count;
    auto* out = static_cast<unsigned char*>(destination);
    std::size_t delivered = 0;
    while (delivered < wanted) {
        if (tempBufferPointer_ == tempBufferContentSize_ && !refill(file)) break;
        const std::size_t n = std::min(wanted - delivered, tempBufferContentSize_ - tempBufferPointer_);
        std::memcpy(out + delivered, buffer_.data() + tempBufferPointer_, n);
        tempBufferPointer_ += n;
        delivered += n;
    }
    return delivered;
}

const unsigned char* ZYRFileReaderBuffer::refillAndTake(std::size_t n, std::FILE* file) {
    if (n > buffer_.size() || !file) return nullptr;
    // Keep the unread tail at the front and fill the rest with one read.
    const std::size_t tail = tempBufferContentSize_ - tempBufferPointer_;
    std::memmove(buffer_.data(), buffer_.data() + tempBufferPointer_, tail);
    tempBufferPointer_ = 0;
    tempBufferContentSize_ = tail + std::fread(buffer_.data() + tail, 1, buffer_.size() - tail, file);
    // The bytes that were there stay unread, so the caller can still take them in smaller pieces.
    if (tempBufferContentSize_ < n) return nullptr;
    const unsigned char* run = buffer_.data() + tempBufferPointer_;
    tempBufferPointer_ += n;
    return run;
}

bool ZYRFileReaderBuffer::refill(std::FILE* file) {
    if (tempBufferPointer_ != tempBufferContentSize_ || buffer_.empty() || !file) return false;
    tempBufferPointer_ = 0;
    tempBufferContentSize_ = std::fread(buffer_.data(), 1, buffer_.size(), file);
    return tempBufferContentSize_ > 0;
}

void ZYRFileReaderBuffer::clearBuffer() {
    buffer_.clear();
    buffer_.shrink_to_fit();
    tempBufferPointer_ = tempBufferContentSize_ = 0;
}

bool readUtillLineEnd(std::FILE* file, ZYRFileReaderBuffer& buffer) {
    do {
        const std::size_t n = buffer.unreadSize();
        const void* end = n > 0 ? std::memchr(buffer.unread(), 0xFF, n) : nullptr;
        if (end) {
            // The + 1 takes the 0xFF as well: found at index 4, it makes 5 bytes consumed.
            buffer.consume(static_cast<std::size_t>(static_cast<const unsigned char*>(end) - buffer.unread()) + 1);
            return true;
        }
        buffer.consume(n);
    } while (buffer.refill(file));
    return false;
}
