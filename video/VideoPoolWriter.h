#pragma once
// Writes the live stream's frames into the current frame pool on its own
// serial queue, ends the pool when space runs short, keeps the list of
// finished pools ("poolInfo") and removes the oldest when their total grows
// too large. The album lists, converts and removes the finished pools.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "dispatch/Dispatch.h"
#include "fnd/Error.h"
#include "gl/Image.h"
#include "video/VideoGeometry.h"
#include "video/VideoPoolFrames.h"
#include "video/VideoPoolRecord.h"
#include "video/VideoPoolWriterContext.h"

class VideoPoolConverter;

class VideoPoolWriter : public std::enable_shared_from_this<VideoPoolWriter> {
public:
    // (state 0 progress, 1 failure, 2 completion; progress 0..1; error; result)
    using ProgressBlock =
        std::function<void(std::int32_t state, float progress, const fnd::OptionalError& error, const std::string& result)>;

    static constexpr std::uint64_t kPoolFileMaxSize = 2147483648ull;
    static constexpr std::uint32_t kSinglePoolFileMaxSize = 1073741824u;
    static constexpr std::uint64_t kMinFreeDiskspace = 209715200ull;

    static std::shared_ptr<VideoPoolWriter> instance();
    VideoPoolWriter();

    void beginVideoPoolWithThumbnail(gl::ImagePtr thumbnail);
    void clipVideoPoolWithThumbnail(gl::ImagePtr thumbnail);
    void endVideoPool();
    // Takes the frames and releases them on every path.
    void writeAsync(std::vector<_VideoCacheFrame>&& frames);

    std::vector<VideoPoolWriterContextPtr> getVideoPools();
    std::shared_ptr<VideoPoolConverter> convertVideoPoolFile(const std::string& name, ProgressBlock block);
    void removeVideoPoolFile(const std::string& name);
    std::uint64_t getFreeDiskspace() const;

    void setPlaybackFps(int fps);
    void setResolution(VideoSize size);
    int playbackFps() const;
    VideoSize resolution() const;

    // The list, oldest first (copies of the records).
    std::vector<VideoPoolRecord> records() const;
    std::uint64_t totlePoolSize() const;
    VideoPoolWriterContextPtr currentContext() const;
    dispatch::QueuePtr queue() const;

    // Limits and the free-space source, for tests.
    void setPoolFileMaxSize(std::uint64_t size);
    void setSinglePoolFileMaxSize(std::uint32_t size);
    void setFreeDiskspaceProviderForTesting(std::function<std::uint64_t()> provider);

private:
    void loadPoolFileArray();
    void cleanPoolFolder();
    void synchronizedDiskFree();
    bool popVideoPoolRecordByName(const std::string& name);  // under lock_
    void addVideoPoolRecord(const VideoPoolRecordPtr& record);  // under lock_
    void savePoolFileArray();  // under lock_
    void endCurrentOnQueue();
    std::string uniquePoolName(fnd::Date date);  // under lock_
    void deletePoolFiles(const std::string& path);

    mutable std::recursive_mutex lock_;
    VideoPoolWriterContextPtr currentCtx_;
    std::vector<VideoPoolRecordPtr> poolFileArray_;
    std::map<std::string, VideoPoolRecordPtr> poolFileDic_;
    std::set<std::string> reservedNames_;
    std::uint64_t totlePoolSize_ = 0;
    std::uint64_t poolFileMaxSize_ = kPoolFileMaxSize;
    std::uint32_t singlePoolFileMaxSize_ = kSinglePoolFileMaxSize;
    int playbackFps_ = 30;
    VideoSize resolution_{1280, 720};
    std::function<std::uint64_t()> freeSpaceProvider_;
    dispatch::QueuePtr queue_;
};
