/*
 * Keeps one file open at a time and reuses it while saveData is called with the same name; another
 * name closes it and opens the next. No lock is taken, so callers on several threads must take
 * turns.
 */
#include "ZYRMidware/ZYRTool/ZYRFileManager.h"

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/Singleton.h"

std::shared_ptr<ZYRFileManager> ZYRFileManager::instance() { return fnd::singleton<ZYRFileManager>(); }

std::string ZYRFileManager::fetchDocumentPath() { return fnd::container::documentsPath(); }

ZYRFileManager::~ZYRFileManager() {
    if (saveFile_) std::fclose(saveFile_);
}

void ZYRFileManager::open(const std::string& fileName) {
    if (saveFile_) {
        std::fclose(saveFile_);
        saveFile_ = nullptr;
    }
    saveFileName_ = fileName;
    const std::string path = fnd::files::join(fetchDocumentPath(), fileName);
    const bool started = startedFiles_.count(fileName) != 0;
    // "wb" empties the file on its first use in this run, while "ab" keeps what the run already
    // wrote.
    saveFile_ = std::fopen(path.c_str(), started ? "ab" : "wb");
    // Recorded only on success, so after a failed first open the next attempt still starts the
    // file empty.
    if (saveFile_) startedFiles_.insert(fileName);
}

void ZYRFileManager::saveData(const void* bytes, std::int32_t length, const std::string& fileName) {
    if (fileName.empty()) return;
    if (!saveFile_ || saveFileName_.empty() || fileName != saveFileName_) open(fileName);
    if (!saveFile_ || !bytes || length <= 0) return;
    std::fwrite(bytes, 1, static_cast<std::size_t>(length), saveFile_);
    std::fflush(saveFile_);
}
