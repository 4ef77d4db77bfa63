#pragma once
// Recordings for the tests of the video pools and of the screens that list
// them: a finished pool of the H.264 fixture's first access units.

#include <string>

#include "fnd/Container.h"
#include "video/VideoPoolWriter.h"
#include "video/tests/VideoTestSupport.h"

namespace videotest {

// The fixture folder of the source tree: ZYR_SOURCE_DIR, else beside the
// resources the test runs with.
inline Bytes sourceFixture(const std::string& name) {
    const char* root = std::getenv("ZYR_SOURCE_DIR");
    const std::string tree = root && *root ? std::string(root) : fnd::bundle::resourcePath() + "/..";
    return readFile(tree + "/video/tests/fixtures/" + name);
}

// Records a pool of the first `units` access units of the 720p fixture
// through the app's recorder; its file name.
inline std::string recordPool(std::size_t units) {
    static const std::vector<Bytes> all = accessUnits(sourceFixture("bars_720p30.h264"));
    EXPECT_FALSE(all.empty()) << "no H.264 fixture beside " << fnd::bundle::resourcePath();
    auto writer = VideoPoolWriter::instance();
    writer->beginVideoPoolWithThumbnail(nullptr);
    writer->queue()->drain();
    std::vector<_VideoCacheFrame> frames;
    for (std::size_t i = 0; i < units && i < all.size(); ++i) {
        _VideoCacheFrame f;
        f.size = std::int32_t(all[i].size());
        f.timeTag = std::uint32_t(i * 33);
        f.data = fnd::Data(all[i].data(), all[i].size());
        frames.push_back(std::move(f));
    }
    writer->writeAsync(std::move(frames));
    writer->endVideoPool();
    writer->queue()->drain();
    return writer->records().back().poolFileName;
}

}  // namespace videotest
