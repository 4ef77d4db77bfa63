#pragma once
// Names one file of a pack with its compression and priority (kept for the
// model; nothing reads it).

#include <cstdint>
#include <string>

class ZYRFirmwareItem {
public:
    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string name) { fileName_ = std::move(name); }
    bool compress() const { return compress_; }
    void setCompress(bool compress) { compress_ = compress; }
    std::uint8_t priority() const { return priority_; }
    void setPriority(std::uint8_t priority) { priority_ = priority; }

private:
    std::string fileName_;
    bool compress_ = false;
    std::uint8_t priority_ = 0;
};
