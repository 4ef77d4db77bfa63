// The emulated camera's card: the made files (kinds, sizes, the same bytes
// in two folders, kept on a second start and mended when damaged), their
// EXIF blocks, the clips through the real demuxer and decoder, the DNG as a
// TIFF; the pictures the camera shows (upright, a clip's frames); a folder
// of anyone's files; and the playback screen painted for the single view,
// zoomed, and the grid with its selection, and the video source carrying a
// painter's picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "crypto/Md5.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "tools/emulator/protocol/EmulatorCard.h"
#include "tools/emulator/video/EmulatorPlaybackScreen.h"
#include "tools/emulator/video/EmulatorVideoSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace emulator_card_tests {

using emulator::CardFile;
using emulator::CardPicture;
using emulator::EmulatorCard;

// A little-endian TIFF read independently of the card's own reader.
struct Tiff {
    // A view into bytes held elsewhere: the tests keep the file's fnd::Data in a local for as long
    // as they use the Tiff over it.
    fnd::ByteView b;
    // Reading past the end gives 0 instead of touching memory outside the view, so a wrong offset
    // shows up as a failed expectation. The low byte comes first, which is why the tests check for
    // "II" (0x4949) before trusting any other number.
    std::uint32_t u16(std::size_t at) const { return at + 2 <= b.size() ? b[at] | b[at + 1] << 8 : 0; }
    std::uint32_t u32(std::size_t at) const { return at + 4 <= b.size() ? u16(at) | u16(at + 2) << 16 : 0; }
    struct Entry {
        // valueAt is counted from the start of the TIFF and points at the value itself, whether
        // that sits inside the directory entry or elsewhere in the file.
        std::uint32_t type = 0, count = 0, valueAt = 0;
    };
    // Reads one directory: a 16-bit entry count, then 12 bytes an entry (tag, type, count, value
    // or offset). An offset past the end reads a count of 0 and gives an empty map; if a tag
    // occurs twice, the later entry wins.
    std::map<std::uint32_t, Entry> ifd(std::uint32_t at) const {
        std::map<std::uint32_t, Entry> out;
        const std::uint32_t n = u16(at);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::size_t e = at + 2 + i * 12;
            const std::uint32_t type = u16(e + 2), count = u32(e + 4);
            // Bytes per element: 2 for SHORT (3), 4 for LONG (4), 8 for the two rationals (5 and
            // 10). The rest count as one byte each, which suits text and byte arrays.
            const std::uint32_t unit = type == 3 ? 2 : type == 4 ? 4 : (type == 5 || type == 10) ? 8 : 1;
            // A value of up to four bytes is stored in the entry, a longer one behind an offset.
            // One SHORT takes 2 bytes and is read at e + 8; three RATIONALs take 24, so the field
            // at e + 8 holds their position.
            out[u16(e)] = {type, count, unit * count <= 4 ? std::uint32_t(e + 8) : u32(e + 8)};
        }
        return out;
    }
    // Element i of a SHORT or LONG entry, or else a single byte, which is how the four parts of
    // DNGVersion are read one by one.
    std::uint32_t number(const Entry& e, std::uint32_t i = 0) const {
        return e.type == 3 ? u16(e.valueAt + 2 * i) : e.type == 4 ? u32(e.valueAt + 4 * i) : b[e.valueAt + i];
    }
    // The count of a TIFF string includes its closing NUL, which is dropped here; an entry with
    // count 0 gives an empty string rather than a length that wraps round.
    std::string text(const Entry& e) const {
        return std::string(reinterpret_cast<const char*>(b.data()) + e.valueAt, e.count ? e.count - 1 : 0);
    }
};

// The TIFF inside a JPEG's EXIF block, which must come right after the start marker.
fnd::ByteView exifTiff(const fnd::Data& jpeg) {
    // Expected layout: start marker in bytes 0 and 1, the APP1 marker FF E1 in 2 and 3, its length
    // in 4 and 5, the identifier in 6 to 11, the TIFF from 12. Anything else gives an empty view,
    // which the caller takes as "no EXIF".
    if (jpeg.size() < 20 || jpeg[2] != 0xFF || jpeg[3] != 0xE1 || std::memcmp(jpeg.bytes() + 6, "Exif\0\0", 6) != 0)
        return {};
    // JPEG lengths are big-endian, unlike the TIFF inside. The length counts its own 2 bytes and
    // the 6 of the identifier, hence the 8 taken off: a length of 256 leaves 248 bytes of TIFF.
    const std::size_t length = std::size_t(jpeg[4]) << 8 | jpeg[5];
    return fnd::ByteView(jpeg.bytes() + 12, length - 8);
}

// Rows are taken as packed, with a stride equal to the width, and x and y must lie inside the
// picture since nothing is checked here.
std::uint8_t lumaAt(const CardPicture& p, int x, int y) { return p.y[std::size_t(y) * std::size_t(p.width) + std::size_t(x)]; }

// What the real demuxer and decoder make of a clip.
struct ClipFacts {
    // Set once the stream information has been read, so false covers both a file that will not
    // open and one whose streams cannot be made out.
    bool opened = false;
    int width = 0, height = 0;
    AVCodecID video = AV_CODEC_ID_NONE, audio = AV_CODEC_ID_NONE;
    int frames = 0, decodeErrors = 0;
};

// Demuxes the whole file, decodes its best video stream and notes the codec of its best audio
// stream without decoding it. What cannot be found keeps its default, so a silent clip reports
// AV_CODEC_ID_NONE for audio.
ClipFacts decodeClip(const std::string& path) {
    ClipFacts facts;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return facts;
    if (avformat_find_stream_info(fmt, nullptr) >= 0) {
        facts.opened = true;
        const int vs = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const int as = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (as >= 0) facts.audio = fmt->streams[as]->codecpar->codec_id;
        if (vs >= 0) {
            const AVCodecParameters* par = fmt->streams[vs]->codecpar;
            facts.video = par->codec_id;
            facts.width = par->width;
            facts.height = par->height;
            const AVCodec* codec = avcodec_find_decoder(par->codec_id);
            AVCodecContext* dec = avcodec_alloc_context3(codec);
            avcodec_parameters_to_context(dec, par);
            avcodec_open2(dec, codec, nullptr);
            AVPacket* pkt = av_packet_alloc();
            AVFrame* frame = av_frame_alloc();
            // Takes every frame the decoder has ready; the loop ends when it wants more input or
            // is finished. The flags on a frame matter because the decoder can hand out a damaged
            // picture without returning an error.
            auto drain = [&] {
                while (avcodec_receive_frame(dec, frame) == 0) {
                    ++facts.frames;
                    if (frame->decode_error_flags) ++facts.decodeErrors;
                }
            };
            while (av_read_frame(fmt, pkt) >= 0) {
                // Packets of other streams are dropped. Draining after each packet keeps the
                // decoder's output from filling up; otherwise a send could be refused and be
                // counted as a decode error.
                if (pkt->stream_index == vs && avcodec_send_packet(dec, pkt) < 0) ++facts.decodeErrors;
                av_packet_unref(pkt);
                drain();
            }
            // A null packet tells the decoder that the input has ended, so that it releases the
            // frames it still holds back. Without it the last frames of a clip could be missing
            // from the count.
            avcodec_send_packet(dec, nullptr);
            drain();
            av_frame_free(&frame);
            av_packet_free(&pkt);
            avcodec_free_context(&dec);
        }
    }
    avformat_close_input(&fmt);
    return facts;
}

// One made card for the suite's tests that only read it (making costs a
// good part of a second); tests that change a card make their own.
class EmulatorCardTest : public ::testing::Test {
public:
    // Runs once before the suite's first test, so all tests of this fixture share one card and
    // must leave its files alone.
    static void SetUpTestSuite() {
        dir_ = new fnd::testing::TempDir();
        std::string error;
        card_ = EmulatorCard::make(fnd::files::join(dir_->path(), "card"), &error);
        ASSERT_TRUE(card_) << error;
    }
    static void TearDownTestSuite() {
        // The card is released before the TempDir that holds its folder.
        card_.reset();
        delete dir_;
        dir_ = nullptr;
    }
    // Static because GoogleTest builds a new fixture object for each test; ordinary members would
    // not carry the card from one test to the next.
    static std::shared_ptr<EmulatorCard> card_;
    static fnd::testing::TempDir* dir_;
};
std::shared_ptr<EmulatorCard> EmulatorCardTest::card_;
fnd::testing::TempDir* EmulatorCardTest::dir_ = nullptr;

TEST_F(EmulatorCardTest, MadeCardHoldsItsFilesInOrder) {
    struct Expected {
        const char* path;
        CardFile::Kind kind;
        int width, height, orientation;
    };
    // Width and height are those of the upright picture: the second photo is 3000 × 4000 here,
    // while its EXIF block says 4000 × 3000 with orientation 6. Other tests address files by their
    // place in this list: 4 is the clip with sound, 5 the silent one, 6 the DNG.
    const Expected expected[] = {
        {"/DCIM/100MEDIA/ZYR_0001.JPG", CardFile::Kind::Photo, 4000, 3000, 1},
        {"/DCIM/100MEDIA/ZYR_0002.JPG", CardFile::Kind::Photo, 3000, 4000, 6},
        {"/DCIM/100MEDIA/ZYR_0003.JPG", CardFile::Kind::Photo, 1920, 1080, 1},
        {"/DCIM/100MEDIA/ZYR_0004.JPG", CardFile::Kind::Photo, 640, 480, 1},
        {"/DCIM/100MEDIA/ZYR_0005.MP4", CardFile::Kind::Video, 1280, 720, 1},
        {"/DCIM/100MEDIA/ZYR_0006.MOV", CardFile::Kind::Video, 1280, 720, 1},
        {"/DCIM/100MEDIA/ZYR_0007.DNG", CardFile::Kind::RawPhoto, 256, 192, 1},
    };
    const auto files = card_->files();
    // Has to stop the test on a mismatch, because the loop below indexes expected by the card's
    // own file count.
    ASSERT_EQ(files.size(), std::size(expected));
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(expected[i].path);
        const CardFile& f = files[i];
        EXPECT_EQ(f.cameraPath, expected[i].path);
        EXPECT_EQ(f.kind, expected[i].kind);
        EXPECT_EQ(f.width, expected[i].width);
        EXPECT_EQ(f.height, expected[i].height);
        EXPECT_EQ(f.orientation, expected[i].orientation);
        // Length and checksum in the list are compared with the bytes the card really hands out,
        // so a stale entry is caught as well as a wrong file.
        const fnd::Data bytes = card_->bytes(i);
        EXPECT_EQ(bytes.size(), f.length);
        EXPECT_EQ(crypto::md5(bytes.view()), f.md5);
        if (f.kind == CardFile::Kind::Video) {
            EXPECT_GE(f.duration, 1.9);
            EXPECT_LE(f.duration, 2.2);
        } else {
            EXPECT_EQ(f.duration, 0);
        }
    }
    // Small enough to send over the link in a test.
    for (const auto& f : files) EXPECT_LT(f.length, 600u * 1024) << f.cameraPath;
}

TEST_F(EmulatorCardTest, SecondFolderGetsTheSameBytesAndAStartKeepsOrMendsThem) {
    // A folder of its own, because this test damages and deletes files that the shared card's
    // tests need intact.
    fnd::testing::TempDir other;
    const std::string folder = fnd::files::join(other.path(), "card");
    auto made = EmulatorCard::make(folder);
    ASSERT_TRUE(made);
    const auto first = card_->files(), second = made->files();
    ASSERT_EQ(second.size(), first.size());
    // Compared as hex so that a failure prints readable checksums.
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(crypto::toHex(second[i].md5), crypto::toHex(first[i].md5)) << i;

    // A restart keeps every file as it is; a damaged and a missing one are made again.
    namespace fs = std::filesystem;
    const std::string damaged = second[0].localPath, missing = second[4].localPath, kept = second[1].localPath;
    // The time of the last write is the evidence here: a file rewritten with the same bytes would
    // still pass a checksum comparison.
    const auto keptTime = fs::last_write_time(kept);
    ASSERT_TRUE(fnd::files::writeAtomically(damaged, fnd::Data::fromString("not a photo")));
    ASSERT_TRUE(fnd::files::remove(missing));
    auto again = EmulatorCard::make(folder);
    ASSERT_TRUE(again);
    for (std::size_t i = 0; i < first.size(); ++i) {
        // The first check reads the file on disk and shows that it was mended; the next one shows
        // that the new card also lists the right checksum for it.
        EXPECT_EQ(crypto::md5OfFile(again->files()[i].localPath), first[i].md5) << i;
        EXPECT_EQ(again->files()[i].md5, first[i].md5) << i;
    }
    EXPECT_EQ(fs::last_write_time(kept), keptTime);

    // Without its manifest the card is made again, and equal files are still not rewritten.
    ASSERT_TRUE(fnd::files::remove(fnd::files::join(folder, ".zyr-card-manifest")));
    EXPECT_TRUE(EmulatorCard::make(folder));
    EXPECT_EQ(fs::last_write_time(kept), keptTime);
}

TEST_F(EmulatorCardTest, PhotosCarryTheirExifOrNone) {
    struct Expected {
        std::size_t index;
        bool exif;
        std::uint32_t orientation, pixelWidth, pixelHeight;
    };
    // Photo 1 is stored lying down as 4000 × 3000 and turned by orientation 6, so its pixel sizes
    // are swapped against the card's list. Photo 2 is the one without EXIF, and its zeros are not
    // looked at.
    for (const Expected& e : {Expected{0, true, 1, 4000, 3000}, Expected{1, true, 6, 4000, 3000},
                              Expected{2, false, 0, 0, 0}, Expected{3, true, 1, 640, 480}}) {
        SCOPED_TRACE(e.index);
        const fnd::Data jpeg = card_->bytes(e.index);
        ASSERT_GT(jpeg.size(), 4u);
        EXPECT_EQ(jpeg[0], 0xFF);
        EXPECT_EQ(jpeg[1], 0xD8);
        const Tiff t{exifTiff(jpeg)};
        if (!e.exif) {
            EXPECT_TRUE(t.b.empty());
            // Searches the whole file, since exifTiff looks in one place and would miss a block
            // put further back.
            EXPECT_EQ(jpeg.find(fnd::Data::fromString("Exif").view()), fnd::Data::npos);
            EXPECT_EQ(jpeg[3], 0xE0);  // a plain JFIF file
            continue;
        }
        ASSERT_FALSE(t.b.empty());
        ASSERT_EQ(t.u16(0), 0x4949u);
        ASSERT_EQ(t.u16(2), 42u);
        // Looking up a missing tag with [] adds an empty entry: text() then gives "" and number()
        // gives the TIFF's first byte, 0x49 or 73. Neither matches what is expected below, so a
        // missing tag fails the test.
        auto ifd0 = t.ifd(t.u32(4));
        EXPECT_EQ(t.text(ifd0[0x010F]), "ZYR");
        EXPECT_EQ(t.text(ifd0[0x0110]), "ZYR Camera");
        EXPECT_EQ(t.text(ifd0[0x010E]), "ZYR photo " + std::to_string(e.index + 1));
        EXPECT_EQ(t.number(ifd0[0x0112]), e.orientation);
        // Tag 0x8769 holds the position of the EXIF directory, counted from the start of the TIFF
        // like every offset in it; 0x8825 below does the same for GPS.
        auto exif = t.ifd(t.number(ifd0[0x8769]));
        EXPECT_EQ(t.number(exif[0xA002]), e.pixelWidth);
        EXPECT_EQ(t.number(exif[0xA003]), e.pixelHeight);
        // Follows the file's place in the list: 100, 200 and 400 for the files at 0, 1 and 3.
        EXPECT_EQ(t.number(exif[0x8827]), 100 * (e.index + 1));  // ISO
        EXPECT_EQ(t.number(exif[0x8822]), 2u);                   // program
        ASSERT_TRUE(exif.count(0x829A) && exif.count(0x829D));   // exposure time, f-number
        // A RATIONAL is a numerator followed by a denominator, so 28 and 10 stand for f/2.8.
        EXPECT_EQ(t.u32(exif[0x829D].valueAt), 28u);
        EXPECT_EQ(t.u32(exif[0x829D].valueAt + 4), 10u);
        auto gps = t.ifd(t.number(ifd0[0x8825]));
        EXPECT_EQ(t.text(gps[0x0001]), "N");
        EXPECT_EQ(t.text(gps[0x0003]), "E");
        // Degrees, minutes and seconds as three RATIONALs; the check below reads the first
        // numerator.
        ASSERT_EQ(gps[0x0002].count, 3u);
        EXPECT_EQ(t.u32(gps[0x0002].valueAt), 46u);  // degrees of latitude
        EXPECT_EQ(gps[0x0006].type, 5u);             // altitude
    }
}

TEST_F(EmulatorCardTest, ClipsDecodeWithTheRealDecoderWithSoundOrWithout) {
    const auto files = card_->files();
    const ClipFacts mp4 = decodeClip(files[4].localPath), mov = decodeClip(files[5].localPath);
    for (const ClipFacts* c : {&mp4, &mov}) {
        ASSERT_TRUE(c->opened);
        EXPECT_EQ(c->video, AV_CODEC_ID_H264);
        EXPECT_EQ(c->width, 1280);
        EXPECT_EQ(c->height, 720);
        // A lower bound is enough: it shows that about two seconds of clip decode as a moving
        // sequence, without tying the test to an exact frame rate.
        EXPECT_GE(c->frames, 20);
        EXPECT_EQ(c->decodeErrors, 0);
    }
    EXPECT_EQ(mp4.audio, AV_CODEC_ID_AAC);
    EXPECT_EQ(mov.audio, AV_CODEC_ID_NONE);
}

TEST_F(EmulatorCardTest, DngIsATiffWithTheDngTagsAndOneStrip) {
    const fnd::Data dng = card_->bytes(6);
    const Tiff t{dng.view()};
    ASSERT_EQ(t.u16(0), 0x4949u);
    ASSERT_EQ(t.u16(2), 42u);
    auto ifd = t.ifd(t.u32(4));
    ASSERT_TRUE(ifd.count(0xC612));
    EXPECT_EQ(t.number(ifd[0xC612], 0), 1u);  // DNGVersion 1.4
    EXPECT_EQ(t.number(ifd[0xC612], 1), 4u);
    // The backward version, the unique camera model and the first colour matrix.
    EXPECT_TRUE(ifd.count(0xC613) && ifd.count(0xC614) && ifd.count(0xC621));
    EXPECT_EQ(t.number(ifd[0x0100]), 256u);
    EXPECT_EQ(t.number(ifd[0x0101]), 192u);
    EXPECT_EQ(t.number(ifd[0x0102]), 8u);
    EXPECT_EQ(t.number(ifd[0x0103]), 1u);  // uncompressed
    ASSERT_EQ(ifd[0x0111].count, 1u);
    const std::uint32_t offset = t.number(ifd[0x0111]), length = t.number(ifd[0x0117]);
    // With 8 bits a sample and no compression the strip is exactly width × height × samples per
    // pixel: 49152 bytes for each sample of a pixel.
    EXPECT_EQ(length, 256u * 192u * t.number(ifd[0x0115]));
    // Added in 64 bits, so a wild offset cannot wrap round and seem to fit in the file.
    EXPECT_LE(std::uint64_t(offset) + length, dng.size());
}

TEST_F(EmulatorCardTest, PicturesAreUprightAndClipsMove) {
    // The scene's white marker sits in the upright picture's top-left corner.
    for (std::size_t i : {0u, 1u, 2u, 3u, 6u}) {
        SCOPED_TRACE(i);
        const auto f = card_->file(i);
        const auto p = card_->picture(i);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->width, f->width);
        EXPECT_EQ(p->height, f->height);
        // Each chroma plane has half the width and half the height of the luma plane.
        EXPECT_EQ(p->u.size(), std::size_t(p->width / 2) * std::size_t(p->height / 2));
        // A point inside the marker, scaled with the shorter side: 3000 gives 75 + 125 = 200, and
        // 480 gives 12 + 20 = 32. Mirrored to the right and to the bottom it must be darker, which
        // catches a photo shown turned or flipped.
        const int side = std::min(p->width, p->height), at = side / 40 + side / 24;
        EXPECT_GT(lumaAt(*p, at, at), 200);
        EXPECT_LT(lumaAt(*p, p->width - 1 - at, at), 200);
        EXPECT_LT(lumaAt(*p, at, p->height - 1 - at), 200);
        EXPECT_EQ(card_->picture(i), p);  // kept
    }
    // Sixty seconds lies far beyond the end of a clip of about two; the card must still give a
    // picture then.
    const auto start = card_->picture(4, 0), later = card_->picture(4, 1.5), past = card_->picture(4, 60);
    ASSERT_TRUE(start && later && past);
    EXPECT_EQ(start->width, 1280);
    EXPECT_EQ(start->height, 720);
    EXPECT_NE(start->y, later->y);
    EXPECT_TRUE(card_->picture(5, 0.7));
    EXPECT_FALSE(card_->picture(99));
}

TEST(EmulatorCardFolderTest, OpenTakesAnyonesFilesAsTheyAre) {
    fnd::testing::TempDir dir;
    auto made = EmulatorCard::make(fnd::files::join(dir.path(), "made"));
    ASSERT_TRUE(made);
    const std::string folder = fnd::files::join(dir.path(), "given");
    ASSERT_TRUE(fnd::files::createDirectories(folder));
    // Real files from a made card under new names: the photo brings orientation 6 with it, and the
    // clip is cut to a third further down.
    const fnd::Data upright = made->bytes(1), clip = made->bytes(4);
    ASSERT_TRUE(fnd::files::writeAtomically(fnd::files::join(folder, "A_UPRIGHT.jpg"), upright.view()));
    ASSERT_TRUE(fnd::files::writeAtomically(fnd::files::join(folder, "B_BROKEN.JPG"), fnd::Data::fromString("\xFF\xD8junk").view()));
    ASSERT_TRUE(fnd::files::writeAtomically(fnd::files::join(folder, "C_CUT.MP4"), clip.subdata(0, clip.size() / 3).view()));
    ASSERT_TRUE(fnd::files::writeAtomically(fnd::files::join(folder, "D_BAD.DNG"), fnd::Data::fromString("II*\0garbage").view()));
    ASSERT_TRUE(fnd::files::writeAtomically(fnd::files::join(folder, "notes.txt"), fnd::Data::fromString("x").view()));

    auto card = EmulatorCard::open(folder);
    ASSERT_TRUE(card);
    const auto files = card->files();
    // The text file is left out; the three broken ones are listed by their names' endings.
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0].cameraPath, "/DCIM/100MEDIA/A_UPRIGHT.jpg");
    EXPECT_EQ(files[0].orientation, 6);
    EXPECT_EQ(files[0].width, 3000);
    // The size is already the upright one, swapped by the orientation read from the file.
    EXPECT_EQ(files[0].height, 4000);
    EXPECT_EQ(files[0].md5, made->files()[1].md5);
    ASSERT_TRUE(card->picture(0));
    EXPECT_EQ(card->picture(0)->height, 4000);
    // Broken files stay on the card (their bytes can still be fetched) but show no picture.
    for (std::size_t i = 1; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].cameraPath);
        EXPECT_EQ(card->bytes(i).size(), files[i].length);
        // A cut clip may or may not still yield a frame, so nothing is expected of it beyond the
        // call returning.
        if (files[i].kind != CardFile::Kind::Video) {
            EXPECT_FALSE(card->picture(i));
        }
        card->picture(i, 1.0);  // must not crash or hang
    }
    // Deleting from a given folder's card leaves the folder alone; a made card's file goes.
    EXPECT_TRUE(card->remove(0));
    EXPECT_TRUE(fnd::files::exists(fnd::files::join(folder, "A_UPRIGHT.jpg")));
    EXPECT_EQ(card->count(), 3u);
    // Copied before the removal, while the list still has the file at place 0.
    const std::string madePath = made->files()[0].localPath;
    EXPECT_TRUE(made->remove(0));
    EXPECT_FALSE(fnd::files::exists(madePath));
    EXPECT_FALSE(EmulatorCard::open(fnd::files::join(dir.path(), "none")));
}

// ---- The playback screen ----

struct Screen {
    static constexpr int kW = 1280, kH = 720;
    // Starts at 0, while the painter's black is 16, so a test that finds 16 knows the pixel was
    // really painted.
    std::vector<std::uint8_t> y = std::vector<std::uint8_t>(std::size_t(kW) * kH, 0);
    std::vector<std::uint8_t> u = std::vector<std::uint8_t>(std::size_t(kW / 2) * (kH / 2), 0);
    std::vector<std::uint8_t> v = u;
    void paint(const EmulatorCard& card, const emulator::PlaybackScreenState& s) {
        emulator::paintPlaybackScreen(card, s, y.data(), kW, u.data(), v.data(), kW / 2, kW, kH);
    }
    int luma(int x, int yy) const { return y[std::size_t(yy) * kW + std::size_t(x)]; }
    // One chroma sample serves a block of 2 × 2 pixels, so both coordinates are halved.
    int cb(int x, int yy) const { return u[std::size_t(yy / 2) * (kW / 2) + std::size_t(x / 2)]; }
};

TEST_F(EmulatorCardTest, SingleViewFitsThePhotoAndZoomCropsIt) {
    Screen s;
    emulator::PlaybackScreenState state;
    state.mode = 0;
    state.currentFile = 0;  // 4000 × 3000: 960 × 720 in the middle, black bars of 160
    s.paint(*card_, state);
    // The photo spans columns 160 to 1119, so 60 and 1250 lie in the bars and 170 just inside the
    // picture.
    EXPECT_EQ(s.luma(60, 400), 16);
    EXPECT_EQ(s.luma(1250, 400), 16);
    EXPECT_NE(s.luma(170, 400), 16);
    EXPECT_GT(s.luma(640, 360), 200);  // the number's middle stroke
    // Photo point (200, 200) at a scale of 0.24 lands 48 pixels in from the photo's corner, at
    // (208, 48) on the screen.
    EXPECT_GT(s.luma(160 + 200 * 960 / 4000, 200 * 720 / 3000), 200);  // the corner marker
    EXPECT_GT(s.luma(36, 44 + 92), 200);  // "1/7" on its plate under the top bar: the 1's stroke
    EXPECT_EQ(s.luma(28, 44 + 92), 16);
    EXPECT_LT(s.luma(1250, 40 + 92), 100);  // no zoom figure

    // 200 % around (1000, 750): the window is kept inside the photo, at its
    // top-left corner (2666 × 1500 photo pixels on the whole screen).
    state.mode = 1;
    state.zoom = 200;
    // A window 2666 wide around column 1000 would begin at -333 and is pushed to 0; 1500 rows
    // around row 750 begin at 0 anyway.
    state.centreX = 1000;
    state.centreY = 750;
    s.paint(*card_, state);
    EXPECT_NE(s.luma(60, 400), 16);  // no bars left
    // Screen pixels for each photo pixel, 0.48: photo point (200, 220) is looked for at (96, 105),
    // and (200, 400) at (96, 192), below the marker.
    const double k = 720.0 / 1500;
    EXPECT_GT(s.luma(int(200 * k), int(220 * k)), 200);  // the marker, twice as large
    EXPECT_LT(s.luma(int(200 * k), int(400 * k)), 200);
    EXPECT_GT(s.luma(1240, 28 + 92), 200);  // "x2.00" at the right: the last 0's top
}

TEST_F(EmulatorCardTest, UprightPhotoAndClipFillTheirPlaces) {
    Screen s;
    emulator::PlaybackScreenState state;
    state.currentFile = 1;  // upright 3000 × 4000: 540 × 720 in the middle
    s.paint(*card_, state);
    // The scale is 0.18 and the bars are 370 wide, so column 360 is still bar and 380 is photo.
    EXPECT_EQ(s.luma(360, 400), 16);
    EXPECT_NE(s.luma(380, 400), 16);
    EXPECT_GT(s.luma(370 + 100 * 540 / 3000 + 20, 100 * 720 / 4000 + 20), 200);  // the marker, top left
    state.currentFile = 4;
    state.mode = 2;
    state.videoSeconds = 1.0;
    s.paint(*card_, state);
    const auto frame = card_->picture(4, 1.0);
    ASSERT_TRUE(frame);
    // The clip has the size of the screen, so it is painted without scaling and a pixel can be
    // compared exactly with the card's own frame for the same second.
    EXPECT_EQ(s.luma(640, 500), lumaAt(*frame, 640, 500));
}

TEST_F(EmulatorCardTest, GridShowsThePageWithTheCurrentFileAndTheSelection) {
    Screen s;
    emulator::PlaybackScreenState state;
    state.mode = 4;
    state.currentFile = 2;
    // One flag for each file in card order; files 1 and 6 are chosen.
    state.selected = {false, true, false, false, false, false, true};
    s.paint(*card_, state);
    using emulator::playbackGridTile;
    // Probes the mark near the tile's top right corner. Luma and chroma must both match, so a
    // picture that happens to have the same brightness there does not pass for a mark.
    auto badge = [&](int place) {
        const auto t = playbackGridTile(place, Screen::kW, Screen::kH);
        const int x = t.x + t.width - 4, y = t.y + 4;
        return s.luma(x, y) == 145 && s.cb(x, y) == 54;
    };
    EXPECT_FALSE(badge(0));
    EXPECT_TRUE(badge(1));
    EXPECT_TRUE(badge(6));
    const auto current = playbackGridTile(2, Screen::kW, Screen::kH), other = playbackGridTile(3, Screen::kW, Screen::kH);
    // Two pixels left of the tile is outside the picture, where the frame of the current file
    // runs; beside another tile the same spot stays background.
    EXPECT_EQ(s.luma(current.x - 2, current.y + current.height / 2), 210);
    EXPECT_EQ(s.luma(other.x - 2, other.y + other.height / 2), 16);
    // Each place shows its file fitted into the tile: the marker in the file's top-left corner.
    for (int place = 0; place < 7; ++place) {
        const auto t = playbackGridTile(place, Screen::kW, Screen::kH);
        const auto f = card_->file(std::size_t(place));
        // The smaller ratio lets the whole file fit into the tile. Sizes and positions are then
        // rounded down to even numbers, in step with the half-size chroma planes, so that the
        // probes count from the picture's real corner.
        const double scale = std::min(double(t.width) / f->width, double(t.height) / f->height);
        const int w = int(f->width * scale) & ~1, h = int(f->height * scale) & ~1;
        const int x0 = (t.x + (t.width - w) / 2) & ~1, y0 = (t.y + (t.height - h) / 2) & ~1;
        // The same marker point as in the upright pictures, a fortieth plus a twenty-fourth of the
        // shorter side, here scaled to the tile.
        const double at = std::min(f->width, f->height) * (1.0 / 40 + 1.0 / 24) * scale;
        EXPECT_GT(s.luma(x0 + int(at), y0 + int(at)), 200) << place;
        EXPECT_LT(s.luma(x0 + w - 1 - int(at), y0 + int(at)), 200) << place;
    }
    // Seven files leave the eighth place of the page without a picture.
    const auto empty = playbackGridTile(7, Screen::kW, Screen::kH);
    EXPECT_EQ(s.luma(empty.x + empty.width / 2, empty.y + empty.height / 2), 16);
    // Tiles of a page: four a row, two rows, inside the picture and apart.
    EXPECT_EQ(playbackGridTile(4, Screen::kW, Screen::kH).x, playbackGridTile(0, Screen::kW, Screen::kH).x);
    EXPECT_GT(playbackGridTile(4, Screen::kW, Screen::kH).y, playbackGridTile(0, Screen::kW, Screen::kH).y + 100);
    EXPECT_LE(playbackGridTile(7, Screen::kW, Screen::kH).x + empty.width, Screen::kW);

    state.mode = 5;  // browsing: no marks
    s.paint(*card_, state);
    // The selection is still set in the state; it is the mode that hides the marks.
    EXPECT_FALSE(badge(1));
    state.gridPage = 3;  // past the last page: the last page
    s.paint(*card_, state);
    const auto first = playbackGridTile(0, Screen::kW, Screen::kH);
    // All seven files fit on one page, so the clamped page shows file 0 here again instead of an
    // empty tile.
    EXPECT_GT(s.luma(first.x + first.width / 2, first.y + first.height / 2), 16);
}

TEST_F(EmulatorCardTest, StrangeStatesPaintSomethingSensible) {
    Screen s;
    emulator::PlaybackScreenState state;
    // Past the seven files of the card: the screen must come out black, not read beyond the list.
    state.currentFile = 42;
    s.paint(*card_, state);
    EXPECT_EQ(s.luma(640, 600), 16);
    state.currentFile = 0;
    state.mode = 1;
    state.zoom = 5000;  // taken as 300 %
    // 2147483648 is far outside the photo and one more than a signed 32-bit number can hold.
    state.centreX = 1u << 31;
    state.centreY = 1u << 31;
    s.paint(*card_, state);
    EXPECT_NE(s.luma(640, 360), 0);
    // No such view is known; the black bar checked below shows that the photo is fitted whole
    // again.
    state.mode = 200;
    s.paint(*card_, state);
    EXPECT_EQ(s.luma(60, 400), 16);  // as one file
}

TEST(EmulatorVideoSourcePainterTest, APaintersPictureIsWhatLeaves) {
    EmulatorVideoSource source;
    int calls = 0, sawWidth = 0, sawHeight = 0;
    bool paint = true;
    // Writes row by row because a stride may be larger than the width, and sets both chroma planes
    // to 128, which is neutral grey. The call is counted before the painter may decline, so a
    // refusal counts too.
    source.setPainter([&](std::uint8_t* y, int strideY, std::uint8_t* u, std::uint8_t* v, int strideUV, int w, int h) {
        ++calls;
        sawWidth = w;
        sawHeight = h;
        if (!paint) return false;
        for (int r = 0; r < h; ++r) std::memset(y + std::ptrdiff_t(r) * strideY, 200, std::size_t(w));
        for (int r = 0; r < h / 2; ++r) {
            std::memset(u + std::ptrdiff_t(r) * strideUV, 128, std::size_t(w / 2));
            std::memset(v + std::ptrdiff_t(r) * strideUV, 128, std::size_t(w / 2));
        }
        return true;
    });
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    // One thread and low delay make the decoder give each frame right after its packet; decodeNext
    // sends one unit and expects one picture back.
    dec->thread_count = 1;
    dec->flags |= AV_CODEC_FLAG_LOW_DELAY;
    ASSERT_EQ(avcodec_open2(dec, codec, nullptr), 0);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // The luma in the picture's left third (the bars' grey and yellow without a painter).
    auto decodeNext = [&]() -> int {
        const fnd::Data unit = source.nextAccessUnit();
        // av_new_packet also reserves the padding that the decoder needs behind the data, which is
        // why the unit is copied instead of being pointed at. A result of -1 means no picture,
        // which no luma value can be mistaken for.
        if (unit.empty() || av_new_packet(pkt, int(unit.size())) < 0) return -1;
        std::memcpy(pkt->data, unit.bytes(), unit.size());
        avcodec_send_packet(dec, pkt);
        av_packet_unref(pkt);
        if (avcodec_receive_frame(dec, frame) < 0) return -1;
        const int value = frame->data[0][std::ptrdiff_t(100) * frame->linesize[0] + 100];
        av_frame_unref(frame);
        return value;
    };
    const int painted = decodeNext();
    ASSERT_GE(painted, 0);
    // The picture has been through a lossy encoder, so the value is compared with some room.
    EXPECT_NEAR(painted, 200, 6);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sawWidth, 1280);
    EXPECT_EQ(sawHeight, 720);
    paint = false;  // the painter declines: the scene's bars again
    const int scene = decodeNext();
    EXPECT_NEAR(scene, 180, 8);
    source.setPainter(nullptr);
    // The picture itself does not matter here: the count staying at 2, one painted and one
    // declined, shows that the removed painter is no longer called.
    decodeNext();
    EXPECT_EQ(calls, 2);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
}

}  // namespace emulator_card_tests
