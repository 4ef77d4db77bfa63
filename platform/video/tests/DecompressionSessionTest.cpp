/*
 * Splits an H.264 fixture into NAL units, makes a format description from its parameter sets, and
 * decodes its slices, regrouped into length-prefixed samples, through a session whose callback
 * counts the pictures. The remaining tests need no stream: they check that a pool reuses released
 * storage and that a buffer laid over foreign planes keeps their owner alive.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vt/DecompressionSession.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A missing file gives empty bytes, not an error; the tests that read it then stop at their own
// assertions. A ZYR_SOURCE_DIR that is set and not empty wins over the compiled-in directory.
Bytes readFixture(const std::string& name) {
    const char* root = std::getenv("ZYR_SOURCE_DIR");
    std::ifstream in(std::string(root && *root ? root : ZYR_VT_SOURCE_DIR) + "/video/tests/fixtures/" + name,
                     std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// NAL units of an Annex-B stream, without start codes.
std::vector<Bytes> nalUnits(const Bytes& s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i + 2 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) starts.push_back(i + 3);
    std::vector<Bytes> out;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        // A unit ends where the next start code begins, three bytes before the next offset. Zeros
        // before that are dropped as well: they belong to a longer start code or to padding, as a
        // NAL unit cannot end in a zero byte. In 67 42 00 00 00 01 68 the first unit is 67 42.
        std::size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : s.size();
        while (end > starts[k] && s[end - 1] == 0) --end;
        out.emplace_back(s.begin() + std::ptrdiff_t(starts[k]), s.begin() + std::ptrdiff_t(end));
    }
    return out;
}

// Puts a four-byte big-endian length before the unit, matching the 4 given to the format
// description: 300 bytes get 00 00 01 2C.
void appendSample(Bytes& sample, const Bytes& nal) {
    const auto n = std::uint32_t(nal.size());
    sample.insert(sample.end(), {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)});
    sample.insert(sample.end(), nal.begin(), nal.end());
}

}  // namespace

TEST(FormatDescription, ReadsPictureSizeAndRejectsBadSets) {
    auto nals = nalUnits(readFixture("bars_720p30.h264"));
    Bytes sps, pps;
    // The low five bits of the first byte are the NAL unit type: 7 is a sequence parameter set, 8
    // a picture parameter set.
    for (auto& n : nals) {
        if ((n[0] & 0x1F) == 7 && sps.empty()) sps = n;
        if ((n[0] & 0x1F) == 8 && pps.empty()) pps = n;
    }
    ASSERT_FALSE(sps.empty());
    vt::FormatDescriptionRef fd;
    ASSERT_EQ(vt::FormatDescription::createFromH264ParameterSets(sps.data(), sps.size(), pps.data(), pps.size(), 4, &fd),
              vt::kNoErr);
    EXPECT_EQ(fd->width(), 1280);
    EXPECT_EQ(fd->height(), 720);
    vt::FormatDescriptionRef bad;
    // The two sets swapped: both are real NAL units, but each has the wrong type for its place.
    EXPECT_NE(vt::FormatDescription::createFromH264ParameterSets(pps.data(), pps.size(), sps.data(), sps.size(), 4, &bad),
              vt::kNoErr);
    EXPECT_FALSE(bad);
    // Three bytes reach only to the constraint flags; the level and all that follows are cut off.
    EXPECT_NE(vt::FormatDescription::createFromH264ParameterSets(sps.data(), 3, pps.data(), pps.size(), 4, &bad),
              vt::kNoErr);
    // Found by fuzz_sps: a scaling-list delta near INT_MAX (wraps modulo 256, no overflow).
    const Bytes hostile = {0x67, 0x56, 0xff, 0xff, 0xff, 0xff, 0x0d, 0xff, 0xff, 0xff, 0xff, 0xff,
                           0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x01, 0xff, 0xff, 0xff, 0xf8, 0x7b,
                           0xa7, 0xd7, 0x14, 0x67, 0x3d, 0x25, 0x67, 0x32, 0xa8, 0x00};
    const Bytes hostilePps = {0xa8, 0x09};
    // The status is left unchecked because either answer will do, as long as the call returns.
    vt::FormatDescription::createFromH264ParameterSets(hostile.data(), hostile.size(), hostilePps.data(),
                                                       hostilePps.size(), 4, &bad);
}

TEST(DecompressionSession, DecodesEachSampleSynchronouslyIntoPixelBuffers) {
    auto nals = nalUnits(readFixture("bars_720p30.h264"));
    Bytes sps, pps;
    std::vector<Bytes> samples;
    Bytes current;
    // An access unit delimiter (9) closes the sample gathered so far, so the slices (1, or 5 for
    // an IDR picture) of one picture land in one sample. Parameter sets stay out of the samples,
    // as the format description carries them.
    for (auto& n : nals) {
        const int t = n[0] & 0x1F;
        if (t == 7) sps = n;
        if (t == 8) pps = n;
        if (t == 9 && !current.empty()) {
            samples.push_back(current);
            current.clear();
        }
        if (t == 1 || t == 5) appendSample(current, n);
    }
    // A delimiter closes only the picture before it, so the last one is pushed here.
    if (!current.empty()) samples.push_back(current);
    ASSERT_EQ(samples.size(), 90u);

    vt::FormatDescriptionRef fd;
    ASSERT_EQ(vt::FormatDescription::createFromH264ParameterSets(sps.data(), sps.size(), pps.data(), pps.size(), 4, &fd),
              vt::kNoErr);
    int pictures = 0;
    vt::PixelBufferRef last;
    vt::DecompressionSessionRef session;
    // The callback holds references to the counter and the last buffer, so both are declared
    // before the session and outlive it.
    ASSERT_EQ(vt::DecompressionSession::create(
                  fd, {}, [&](vt::OSStatus status, std::uint32_t, const vt::PixelBufferRef& buffer, vt::Time, vt::Time) {
                      if (status == 0 && buffer) {
                          ++pictures;
                          last = buffer;
                      }
                  },
                  &session),
              vt::kNoErr);
    EXPECT_TRUE(session->canAcceptFormatDescription(fd));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Comparing with the count before the call ties each picture to its own sample; one
        // delivered late would fail even if the total came out right.
        const int before = pictures;
        EXPECT_EQ(session->decodeFrame(samples[i].data(), samples[i].size(), {std::int64_t(i), 30000}, {1, 30000}, nullptr),
                  vt::kNoErr);
        EXPECT_EQ(pictures, before + 1) << "sample " << i;  // synchronous output
    }
    ASSERT_TRUE(last);
    EXPECT_EQ(last->pixelFormat(), vt::kPixelFormat_420YpCbCr8Planar);
    EXPECT_EQ(last->planeCount(), 3u);
    EXPECT_EQ(last->width(), 1280);
    EXPECT_EQ(last->height(), 720);
    EXPECT_EQ(last->baseAddressOfPlane(0), nullptr);  // unlocked
    last->lockBaseAddress(true);
    EXPECT_NE(last->baseAddressOfPlane(0), nullptr);
    last->unlockBaseAddress(true);

    // Garbage is a status, not a crash; an invalidated session refuses.
    Bytes junk = {0, 0, 0, 5, 0x65, 0xFF, 0x00, 0x12, 0x34};
    // The length prefix of 5 matches the five bytes after it, so the framing holds and the damage
    // lies in the slice itself.
    session->decodeFrame(junk.data(), junk.size(), {}, {}, nullptr);
    session->invalidate();
    EXPECT_EQ(session->decodeFrame(samples[0].data(), samples[0].size(), {}, {}, nullptr), vt::kVTInvalidSessionErr);
    // A picture handed out holds the decoder's planes: they outlive the session.
    session.reset();
    last->lockBaseAddress(true);
    unsigned long sum = 0;
    // Reading one byte in 61 touches each row of each plane, 21 reads for a luma row of 1280.
    for (std::size_t p = 0; p < 3; ++p)
        for (int y = 0; y < last->heightOfPlane(p); ++y)
            for (int x = 0; x < last->widthOfPlane(p); x += 61)
                sum += last->baseAddressOfPlane(p)[std::size_t(y) * last->bytesPerRowOfPlane(p) + std::size_t(x)];
    last->unlockBaseAddress(true);
    EXPECT_GT(sum, 0u);
}

TEST(PixelBufferPool, ReusesStorageOfReleasedBuffers) {
    auto pool = vt::PixelBufferPool::create(64, 32, vt::kPixelFormat_420YpCbCr8Planar);
    ASSERT_TRUE(pool);
    // Each buffer is released at the end of its pass, so the next one finds the storage free and
    // one allocation serves all twenty.
    for (int i = 0; i < 20; ++i) {
        auto b = pool->makeBuffer();
        ASSERT_TRUE(b);
        EXPECT_EQ(b->widthOfPlane(1), 32);
        EXPECT_EQ(b->heightOfPlane(2), 16);
    }
    EXPECT_EQ(pool->allocationCount(), 1u);
    // Two buffers alive at once cannot share storage: one takes the pooled block, the other causes
    // the second allocation.
    auto a = pool->makeBuffer(), b = pool->makeBuffer();
    EXPECT_EQ(pool->allocationCount(), 2u);
    EXPECT_FALSE(vt::PixelBuffer::create(0, 10, vt::kPixelFormat_420YpCbCr8Planar));
    EXPECT_FALSE(vt::PixelBuffer::create(10, 10, 0x12345678));
}

TEST(PixelBuffer, OverPlanesOfAnotherOwnerWithoutACopy) {
    // Rows are longer than the picture needs, 96 bytes for 64 luma samples and 48 for 32 chroma
    // samples, so assuming tight rows would fail. The total is 3072 + 768 + 768 = 4608 bytes.
    auto storage = std::make_shared<std::vector<std::uint8_t>>(96 * 32 + 2 * 48 * 16, 7);
    std::weak_ptr<std::vector<std::uint8_t>> weak = storage;
    const std::uint8_t* planes[3] = {storage->data(), storage->data() + 96 * 32, storage->data() + 96 * 32 + 48 * 16};
    const std::size_t rows[3] = {96, 48, 48};
    // 31 is one byte short of the chroma width of 32.
    const std::size_t shortRows[3] = {96, 31, 48};
    EXPECT_FALSE(vt::PixelBuffer::createWithPlanarBytes(64, 32, vt::kPixelFormat_420YpCbCr8Planar, planes, shortRows, storage));
    const std::uint8_t* missing[3] = {planes[0], nullptr, planes[2]};
    EXPECT_FALSE(vt::PixelBuffer::createWithPlanarBytes(64, 32, vt::kPixelFormat_420YpCbCr8Planar, missing, rows, storage));
    EXPECT_FALSE(vt::PixelBuffer::createWithPlanarBytes(0, 32, vt::kPixelFormat_420YpCbCr8Planar, planes, rows, storage));

    // Moving the storage in leaves the buffer as its only owner, which is what the weak pointer
    // checks below rely on. A refused call above that had kept a reference would show up there
    // too.
    auto buffer = vt::PixelBuffer::createWithPlanarBytes(64, 32, vt::kPixelFormat_420YpCbCr8Planar, planes, rows,
                                                         std::move(storage));
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->widthOfPlane(1), 32);
    EXPECT_EQ(buffer->heightOfPlane(2), 16);
    EXPECT_EQ(buffer->bytesPerRowOfPlane(1), 48u);
    EXPECT_EQ(buffer->baseAddressOfPlane(0), nullptr);  // unlocked
    buffer->lockBaseAddress(true);
    EXPECT_EQ(buffer->baseAddressOfPlane(1), planes[1]);
    buffer->unlockBaseAddress(true);
    EXPECT_FALSE(weak.expired());
    buffer.reset();
    EXPECT_TRUE(weak.expired());
}
