#pragma once
// Reads a file through one block (32 768 bytes unless told), one file read
// per block, because record frames are a few bytes each.

#include <cstddef>
#include <cstdio>
#include <vector>

class ZYRFileReaderBuffer {
public:
    static constexpr int kDefaultBufferSize = 32768;

    ZYRFileReaderBuffer() : ZYRFileReaderBuffer(kDefaultBufferSize) {}
    explicit ZYRFileReaderBuffer(int size);

    // Copies size × count bytes into `destination`, refilling the block from
    // the file whenever it runs empty; the number delivered (fewer at the end
    // of the file, 0 when nothing is left). A request larger than the block
    // delivers nothing.
    std::size_t bufferFread(void* destination, std::size_t size, std::size_t count, std::FILE* file);
    // The next `n` unread bytes as one run in the block (refilling it as
    // needed), consumed; null when the file ends first or `n` exceeds the block.
    const unsigned char* take(std::size_t n, std::FILE* file) {
        if (tempBufferContentSize_ - tempBufferPointer_ < n) return refillAndTake(n, file);
        const unsigned char* run = buffer_.data() + tempBufferPointer_;
        tempBufferPointer_ += n;
        return run;
    }
    // The unread bytes of the block, read in place by a caller that then
    // consumes what it used: frames lying whole in the block cost no copy.
    const unsigned char* unread() const { return buffer_.data() + tempBufferPointer_; }
    std::size_t unreadSize() const { return tempBufferContentSize_ - tempBufferPointer_; }
    void consume(std::size_t n) { tempBufferPointer_ += n; }
    // Refills the block, once it is read to the end, with one file read;
    // false when the file has nothing left.
    bool refill(std::FILE* file);
    // Releases the block (once reading is done).
    void clearBuffer();

    int bufferSize() const { return bufferSize_; }

private:
    const unsigned char* refillAndTake(std::size_t n, std::FILE* file);
    int bufferSize_;
    std::vector<unsigned char> buffer_;
    std::size_t tempBufferPointer_ = 0;
    std::size_t tempBufferContentSize_ = 0;
};

// Reads bytes until a 0xFF (true) or the end of the file (false).
bool readUtillLineEnd(std::FILE* file, ZYRFileReaderBuffer& buffer);
