#pragma once
// Appends bytes to named files in the documents folder. A file is started
// empty the first time this run writes it; switching back to a file written
// earlier in the run appends to it.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

class ZYRFileManager {
public:
    static std::shared_ptr<ZYRFileManager> instance();
    // The application's documents folder.
    static std::string fetchDocumentPath();

    ZYRFileManager() = default;
    ~ZYRFileManager();
    ZYRFileManager(const ZYRFileManager&) = delete;
    ZYRFileManager& operator=(const ZYRFileManager&) = delete;

    // Writes and flushes, so the bytes are on disk when the call returns.
    // Nothing without a name, bytes or a positive length, or when the file
    // cannot be opened.
    void saveData(const void* bytes, std::int32_t length, const std::string& fileName);

    const std::string& saveFileName() const { return saveFileName_; }

private:
    void open(const std::string& fileName);

    std::FILE* saveFile_ = nullptr;
    std::string saveFileName_;
    // Files this run has opened: reopened for appending, never emptied again.
    std::set<std::string> startedFiles_;
};
