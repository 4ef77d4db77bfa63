// The card's files made on command: `card clip`, `card photo` and `card
// files` as typed (good and bad lines, a name twice), the clips as the
// application's asset reader and the real decoder see them (length, size,
// rate, sound, turn, each picture's number), the same bytes for the same
// line, a photo's size and orientation, and a made file reaching the
// application: in the playback push and announced with its MD5, on the
// manual clock and over the real loopback link.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "av/Asset.h"
#include "crypto/Md5.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"
#include "protocol/ZYRPackCommandSink.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCommands.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/commands/ZYRControlSetRecords.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorCamera.h"
#include "tools/emulator/protocol/EmulatorCard.h"
#include "tools/emulator/protocol/EmulatorControlRecord.h"
#include "tools/emulator/protocol/EmulatorPlayback.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorTelemetryCommands.h"
#include "tools/emulator/src/EmulatorCommands.h"
#include "tools/emulator/tests/DownloadLinkFixture.h"
#include "tools/emulator/tests/PlaybackFixture.h"
#include "tools/emulator/video/EmulatorVideoSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace emulator_card_command_tests {

using emulator::CardFile;
using emulator::CardPicture;
using emulator::ClipSpec;
using emulator::EmulatorCard;
using emulator::PhotoSpec;
using emulator::playback_testing::PlaybackTest;

// "emulator: card PATH N bytes md5 HEX", as the start lists the card.
std::string addedLine(const CardFile& f) {
    // Takes every value from the card's own record, so a test that compares a typed line's answer
    // with this checks that what was printed is what the card holds.
    return "emulator: card " + f.cameraPath + " " + std::to_string(f.length) + " bytes md5 " + crypto::toHex(f.md5);
}

// The number a picture's counter cells carry (the bottom eighth of the
// upright picture, kCounterBits cells across, most significant first).
int counterOf(const std::uint8_t* luma, int stride, int width, int height) {
    // The middle row of the bottom eighth: for a height of 180 the strip starts at 157 and the row
    // read is (157 + 180) / 2 = 168, well away from the strip's edges, where lossy coding smears.
    const int y = (height * 7 / 8 + height) / 2;
    int number = 0;
    for (int bit = 0; bit < ClipSpec::kCounterBits; ++bit) {
        // The middle of the cell. The width is divided last, so the rounding down does not add up
        // from cell to cell when the width is no multiple of the number of cells.
        const int x = (2 * bit + 1) * width / (2 * ClipSpec::kCounterBits);
        // The shift is done before the or, so each cell pushes the earlier ones up by one: leading
        // dark cells leave 0, and then bright, bright, bright, dark gives 1, 3, 7, 14. Anything
        // above middle grey counts as a one, which leaves room for coding noise.
        number = number << 1 | (luma[std::ptrdiff_t(y) * stride + x] > 128 ? 1 : 0);
    }
    return number;
}
// A CardPicture's luma rows lie one after another without padding, so its width is also its
// stride.
int counterOf(const CardPicture& p) { return counterOf(p.y.data(), p.width, p.width, p.height); }

// Every picture of a clip's video track, decoded by the real decoder, as luma planes.
std::vector<std::vector<std::uint8_t>> decodedLuma(const std::string& path, int& width, int& height) {
    // When the file does not open or has no video the result is empty and width and height stay as
    // the caller set them. A caller therefore gives them a value first and checks the number of
    // pictures before using any.
    std::vector<std::vector<std::uint8_t>> out;
    AVFormatContext* fmt = nullptr;
    // A failed open frees the context itself, so there is nothing to close on this way out.
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return out;
    // Both failures come out negative, streams that cannot be probed and a file without a video
    // track, so the single test of vs below covers them.
    const int vs = avformat_find_stream_info(fmt, nullptr) >= 0
                       ? av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                       : -1;
    if (vs >= 0) {
        const AVCodecParameters* par = fmt->streams[vs]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        AVCodecContext* dec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(dec, par);
        // This has to stand before avcodec_open2, which reads the setting. With one thread the
        // decoder does not hold pictures back for other threads to finish.
        dec->thread_count = 1;
        avcodec_open2(dec, codec, nullptr);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        // Takes every picture the decoder has ready and stops at the first answer that is not a
        // picture, be it "needs more input", the end of the stream or an error. An error therefore
        // shows only as too few pictures.
        auto drain = [&] {
            while (avcodec_receive_frame(dec, frame) == 0) {
                width = frame->width;
                height = frame->height;
                std::vector<std::uint8_t> plane(std::size_t(width) * std::size_t(height));
                // A decoded row may be padded, with linesize larger than width, so rows are copied
                // one by one into a packed plane. After this the width serves as the stride. Plane
                // 0 is the luma, read here as one byte a sample.
                for (int r = 0; r < height; ++r)
                    std::memcpy(plane.data() + std::size_t(r) * std::size_t(width),
                                frame->data[0] + std::ptrdiff_t(r) * frame->linesize[0], std::size_t(width));
                out.push_back(std::move(plane));
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(fmt, pkt) >= 0) {
            // Packets of a sound track are passed over, but each packet read is released either
            // way. Draining after each one keeps the decoder from filling up and refusing the next
            // packet.
            if (pkt->stream_index == vs) avcodec_send_packet(dec, pkt);
            av_packet_unref(pkt);
            drain();
        }
        // A null packet tells the decoder that the input has ended, and it then gives out the
        // pictures it still holds. Without this the last pictures of a clip could be missing from
        // the count.
        avcodec_send_packet(dec, nullptr);
        drain();
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&dec);
    }
    avformat_close_input(&fmt);
    return out;
}

// The card's files lie in dir, so dir has to outlive the use of the card. The check is an EXPECT
// because a fatal one cannot stand in a function that returns a value; a null card can come back,
// and callers test for it.
std::shared_ptr<EmulatorCard> emptyCard(const fnd::testing::TempDir& dir) {
    auto card = EmulatorCard::open(dir.path());
    EXPECT_TRUE(card);
    return card;
}

// Sets every field the tests vary, so a spec built here does not lean on the defaults of ClipSpec.
// To match a typed line, what the line leaves out has to be given here in full, such as sound
// being on.
ClipSpec clipOf(double seconds, int width, int height, int fps, bool sound, int turn = 0) {
    ClipSpec spec;
    spec.seconds = seconds;
    spec.width = width;
    spec.height = height;
    spec.fps = fps;
    spec.sound = sound;
    spec.turn = turn;
    return spec;
}

// ---- Typed lines ----

class EmulatorCardCommandTest : public PlaybackTest {};

// All the lines run on one device one after another, so a line that did change something would
// also upset the counts of those after it.
TEST_F(EmulatorCardCommandTest, BadLinesAnswerWhatIsWrongAndChangeNothing) {
    start();
    const std::string clipNeeds =
        "emulator: card clip needs NAME SECONDS [WxH] [fps N] [sound|silent] [turn 0|90|180|270] (";
    const std::string photoNeeds = "emulator: card photo needs NAME W H [orientation 1-8] (";
    // Rows sit just past a limit. The long name has 26 letters and 7 digits, 33 in all. A clip may
    // hold 60 x 30 x 1920 x 1080 = 3,732,480,000 pixels: 61 s at the default 30 fps comes to
    // 3,794,688,000, and 20 s of 3840x2160 at 60 fps to 9,953,280,000, though each of its values
    // is allowed by itself.
    const struct {
        // In the row with a control character the literal is split after \x01, because the b that
        // follows is itself a hexadecimal digit and would be read into the escape.
        const char* line;
        std::string answer;
    } cases[] = {
        {"card clip", clipNeeds + "a NAME and SECONDS)"},
        {"card clip a", clipNeeds + "a NAME and SECONDS)"},
        {"card clip a/b 1", clipNeeds + "NAME is 1-32 letters, digits, _ or -, not \"a/b\")"},
        {"card clip .. 1", clipNeeds + "NAME is 1-32 letters, digits, _ or -, not \"..\")"},
        {"card clip a.MP4 1", clipNeeds + "NAME is 1-32 letters, digits, _ or -, not \"a.MP4\")"},
        {"card clip abcdefghijklmnopqrstuvwxyz0123456 1",
         clipNeeds + "NAME is 1-32 letters, digits, _ or -, not \"abcdefghijklmnopqrstuvwxyz0123456\")"},
        {"card clip a 0", clipNeeds + "SECONDS more than 0 and at most 600)"},
        {"card clip a -1", clipNeeds + "SECONDS more than 0 and at most 600)"},
        {"card clip a 600.01", clipNeeds + "SECONDS more than 0 and at most 600)"},
        {"card clip a 61 1920x1080", clipNeeds + "at most 60 s of 1920x1080 at 30 fps: SECONDS x fps x W x H)"},
        {"card clip a 20 3840x2160 fps 60", clipNeeds + "at most 60 s of 1920x1080 at 30 fps: SECONDS x fps x W x H)"},
        {"card clip a nan", clipNeeds + "SECONDS a number)"},
        {"card clip a 1 17x16", clipNeeds + "WxH even, 16-3840 x 16-2160)"},
        {"card clip a 1 14x14", clipNeeds + "WxH even, 16-3840 x 16-2160)"},
        {"card clip a 1 3842x2160", clipNeeds + "WxH even, 16-3840 x 16-2160)"},
        {"card clip a 1 1280x2162", clipNeeds + "WxH even, 16-3840 x 16-2160)"},
        {"card clip a 1 99999999999x16", clipNeeds + "not a size, fps, sound, silent or turn: \"99999999999x16\")"},
        {"card clip a 1 1280x", clipNeeds + "not a size, fps, sound, silent or turn: \"1280x\")"},
        {"card clip a 1 0x10x16", clipNeeds + "not a size, fps, sound, silent or turn: \"0x10x16\")"},
        {"card clip a 1 loud", clipNeeds + "not a size, fps, sound, silent or turn: \"loud\")"},
        {"card clip a 1 320x180 320x180", clipNeeds + "one WxH)"},
        {"card clip a 1 fps 0", clipNeeds + "fps 1-60)"},
        {"card clip a 1 fps 61", clipNeeds + "fps 1-60)"},
        {"card clip a 1 fps", clipNeeds + "fps once, with its number)"},
        {"card clip a 1 fps 10 fps 10", clipNeeds + "fps once, with its number)"},
        {"card clip a 1 fps 0x10", clipNeeds + "fps a whole number)"},
        {"card clip a 1 turn 45", clipNeeds + "turn 0, 90, 180 or 270)"},
        {"card clip a 1 turn -90", clipNeeds + "turn a whole number)"},
        {"card clip a 1 sound silent", clipNeeds + "sound or silent once)"},
        {"card photo p 16", photoNeeds + "a NAME, W and H)"},
        {"card photo p 16 16 turn 1", photoNeeds + "a NAME, W and H)"},
        {"card photo p x 16", photoNeeds + "W and H whole numbers)"},
        {"card photo p 15 16", photoNeeds + "W and H 16-8000)"},
        {"card photo p 16 8001", photoNeeds + "W and H 16-8000)"},
        {"card photo p 16 16 orientation 0", photoNeeds + "orientation 1-8)"},
        {"card photo p 16 16 orientation 9", photoNeeds + "orientation 1-8)"},
        {"card photo a\x01" "b 16 16", photoNeeds + "NAME is 1-32 letters, digits, _ or -, not \"a\\x01b\")"},
        {"card files now", "emulator: card files takes nothing more"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.line), c.answer) << c.line;
        EXPECT_EQ(card->count(), 4u) << c.line;
    }
    // The count of the card alone would miss a file that was written to the folder and then not
    // taken onto the card.
    EXPECT_EQ(fnd::files::list(folder->path()).size(), 4u) << "nothing written";
}

TEST_F(EmulatorCardCommandTest, MadeFilesJoinTheEndAndANameIsTakenOnce) {
    start();
    enterPlayback();
    EXPECT_EQ(int(push().totalFileNum), 4);
    // The defaults: 1280 × 720, 30 fps, with sound (an MP4), no turn.
    const std::string line = run("card clip Dflt 0.1");
    ASSERT_EQ(card->count(), 5u) << line;
    // A copy of the fifth file, index 4, so it can be compared after the card has changed. The
    // assertion on the count above keeps the index valid.
    const CardFile clip = *card->file(4);
    EXPECT_EQ(line, addedLine(clip));
    EXPECT_EQ(clip.cameraPath, "/DCIM/100MEDIA/Dflt.MP4");
    EXPECT_EQ(clip.kind, CardFile::Kind::Video);
    EXPECT_EQ(clip.width, 1280);
    EXPECT_EQ(clip.height, 720);
    EXPECT_EQ(clip.orientation, 1);
    // At 30 fps this is three pictures. One picture lasts 0.033 s, so the tolerance of 0.01 s is
    // too small to let one too many or one too few pass.
    EXPECT_NEAR(clip.duration, 0.1, 0.01);
    // The digest is taken again from the file in the folder, so the recorded one is tied to what
    // was really written.
    EXPECT_EQ(crypto::md5OfFile(fnd::files::join(folder->path(), "Dflt.MP4")), clip.md5);
    EXPECT_EQ(int(push().totalFileNum), 5) << "the playback push counts it";
    EXPECT_EQ(int(push().videoNum), 2);

    // The limits' edges, in any order of the options.
    const std::string added = "emulator: card /DCIM/100MEDIA/";
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the answer begins with the text. The largest size, the highest rate and a turn go together
    // here because the clip is so short.
    EXPECT_EQ(run("card clip edge_1 0.02 silent fps 60 3840x2160 turn 270").rfind(added + "edge_1.MOV ", 0), 0u);
    // The longest clip allowed, with the smallest size and the lowest rate: 600 x 1 x 16 x 16 is
    // 153,600 pixels, far below the limit on the product. Being silent, it becomes a .MOV.
    EXPECT_EQ(run("card clip edge-2 600 16x16 fps 1 silent").rfind(added + "edge-2.MOV ", 0), 0u);
    // A photo may have an odd width, while a clip's sides have to be even.
    EXPECT_EQ(run("card photo p 17 16 orientation 8").rfind(added + "p.JPG ", 0), 0u);
    ASSERT_EQ(card->count(), 8u);
    // Files join at the end, so index 5 is edge_1, index 6 is edge-2 and index 7 is the photo.
    EXPECT_NEAR(card->file(6)->duration, 600, 0.01);
    // The width recorded is that of the picture as shown, although orientation 8 means the stored
    // frame lies on its side.
    EXPECT_EQ(card->file(7)->width, 17);

    // A name the card has, in any case and with any extension, is refused and changes nothing.
    for (const char* again : {"card clip dflt 0.1 silent", "card photo DFLT 16 16", "card photo zyr_0001 16 16"}) {
        // The third line runs into a file the card started with, the first two into the clip made
        // above. The .JPG a photo would get does not help it past an .MP4 of the same name.
        EXPECT_NE(run(again).find(" refused: /DCIM/100MEDIA/"), std::string::npos) << again;
        EXPECT_EQ(card->count(), 8u) << again;
    }
    // The answer names the file as the card spells it, whatever the case that was typed.
    EXPECT_EQ(run("card clip Dflt 1"), "emulator: card clip refused: /DCIM/100MEDIA/Dflt.MP4 is on the card already");
    // In a folder given with `--card`, a file of that name not on the card is someone's: left alone.
    const std::string mine = fnd::files::join(folder->path(), "mine.JPG");
    // Written straight into the folder and not through the card, so the card has no record of it
    // and only a look at the folder can find it.
    ASSERT_TRUE(fnd::files::writeAtomically(mine, fnd::Data::fromString("x").view()));
    EXPECT_EQ(run("card photo mine 16 16"), "emulator: card photo refused: " + mine + " is in the card's folder already");
    EXPECT_EQ(card->count(), 8u);
    // Once deleted from the card, the name is free again.
    run("card empty");
    EXPECT_EQ(run("card clip dflt 0.1 silent").rfind(added + "dflt.MOV ", 0), 0u);
    // One file means that emptying took away all eight, and that the new clip then starts the card
    // afresh.
    EXPECT_EQ(card->count(), 1u);
}

TEST_F(EmulatorCardCommandTest, CardFilesIsOneJsonLineOfTheCardInOrder) {
    start();
    run("card photo shot 32 16");
    const std::string line = run("card files");
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const auto parsed = fnd::json::parse(line);
    ASSERT_TRUE(parsed) << line;
    const auto files = card->files();
    // The sizes are asserted before the loop, since it indexes both lists by the same number.
    ASSERT_EQ(files.size(), 5u);
    const fnd::Value& list = *parsed;
    ASSERT_EQ(list.array().size(), files.size()) << line;
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(list[i]["name"].string(), files[i].cameraPath);
        // Read as an unsigned number, to match the card's length; the digest is compared as text
        // in the same hexadecimal form the added line uses.
        EXPECT_EQ(list[i]["size"].toUInt(), files[i].length);
        EXPECT_EQ(list[i]["md5"].string(), crypto::toHex(files[i].md5));
    }
    EXPECT_EQ(list[4]["name"].string(), "/DCIM/100MEDIA/shot.JPG");
    run("card empty");
    // An empty card still answers with a valid JSON list, so a reader of this line needs no
    // special case.
    EXPECT_EQ(run("card files"), "[]");
}

TEST_F(EmulatorCardCommandTest, AMadeClipIsAnnouncedWithItsMd5) {
    start();
    const std::string line = run("card clip late 0.5 160x90 fps 10");
    ASSERT_EQ(card->count(), 5u) << line;
    const CardFile clip = *card->file(4);
    enterPlayback();
    // Playback stands on the first of the five files, so one step back wraps round to index 4, the
    // clip just made.
    word(1u << 22);  // the previous file, round the card: the last
    startDownload();
    const auto a = lastAnnouncement();
    EXPECT_EQ(a.path, "/DCIM/100MEDIA/late.MP4");
    EXPECT_EQ(a.length, clip.length);
    EXPECT_EQ(a.md5, fnd::Data(clip.md5.data(), clip.md5.size()));
    // The answer carries the sequence number of the announcement it belongs to. The content
    // follows once the file has been accepted.
    answer(a.seq, emulator::EmulatorPlayback::kCodeAccept);
    // The clock is moved by hand, so the transfer advances only while the test runs it. The size
    // check below then requires the whole clip to have gone out within these 0.2 s.
    runSeconds(0.2);
    const fnd::Data sent = assembled();
    EXPECT_EQ(sent.size(), clip.length);
    EXPECT_EQ(crypto::md5(sent.view()), clip.md5);
}

TEST_F(EmulatorCardCommandTest, TheClipCacheIsSetByItsLine) {
    start();
    fnd::testing::TempDir dir;
    EXPECT_EQ(run("card clip-cache"), "emulator: card clip-cache needs DIR|off");
    // A folder that cannot be made (under a file) is refused, and the card goes on making its clips.
    const std::string file = fnd::files::join(dir.path(), "file");
    // A plain file stands where a parent folder would be needed, so making the folder is bound to
    // fail whatever rights the test runs with.
    ASSERT_TRUE(fnd::files::writeAtomically(file, fnd::Data::fromString("x").view()));
    EXPECT_EQ(run("card clip-cache " + file + "/kept"), "emulator: card clip-cache refused: cannot make " + file + "/kept");
    EXPECT_EQ(card->clipCache(), "");
    // The rest of the line is the folder, spaces and all.
    const std::string kept = fnd::files::join(dir.path(), "kept clips");
    EXPECT_EQ(run("card clip-cache " + kept), "emulator: card clips kept in " + kept);
    const std::string line = run("card clip held 0.5 160x90 fps 10");
    ASSERT_EQ(card->count(), 5u) << line;
    // The typed line says nothing about sound, which is on by default, so the spec has to say
    // true. With false the name would be that of another entry and the file would not be found.
    const std::string entry = fnd::files::join(kept, EmulatorCard::clipCacheName("held", clipOf(0.5, 160, 90, 10, true)));
    EXPECT_EQ(crypto::md5OfFile(entry), card->file(4)->md5) << "the made clip is kept";
    EXPECT_EQ(run("card clip-cache off"), "emulator: card clips made each time");
    EXPECT_EQ(card->clipCache(), "");
}

// ---- The clips and photos themselves ----

TEST(EmulatorCardMadeClipTest, AKeptClipIsTakenOnlyWhenItReadsAsTheSpec) {
    fnd::testing::TempDir cache;
    const ClipSpec spec = clipOf(0.5, 160, 90, 10, true);
    const std::string entry = fnd::files::join(cache.path(), EmulatorCard::clipCacheName("a", spec));
    // Made without a card or a cache, this is the reference that the cached results are held
    // against.
    const auto made = EmulatorCard::clipBytes("a", spec);
    ASSERT_TRUE(made);
    const auto madeMd5 = crypto::md5(fnd::ByteView(*made));
    // Onto a fresh card each time, with the same cache.
    auto addOnce = [&] {
        // A new folder for each call, because a card that already has an "a" would refuse the
        // second one. Only the cache folder is carried over.
        fnd::testing::TempDir dir;
        auto card = emptyCard(dir);
        EXPECT_TRUE(card && card->setClipCache(cache.path()));
        const auto f = card ? card->addClip("a", spec) : std::nullopt;
        EXPECT_TRUE(f);
        // On failure a blank digest goes back, so the caller's comparison fails too and no empty
        // optional is read.
        return f ? f->md5 : crypto::Md5Digest{};
    };
    EXPECT_EQ(addOnce(), madeMd5);
    EXPECT_EQ(crypto::md5OfFile(entry), madeMd5) << "kept on the first making";
    // What the cache holds is taken: another scene of the same shape planted there comes back.
    const auto other = EmulatorCard::clipBytes("b", spec);
    ASSERT_TRUE(other);
    // Were the two scenes the same bytes, finding the planted one below would prove nothing.
    ASSERT_NE(crypto::md5(fnd::ByteView(*other)), madeMd5);
    ASSERT_TRUE(fnd::files::writeAtomically(entry, fnd::ByteView(*other)));
    // The clip came from the cache and was not made anew. It also shows how far the check of a
    // kept film goes: its shape is compared with the spec, not its scene.
    EXPECT_EQ(addOnce(), crypto::md5(fnd::ByteView(*other)));
    // A kept file that is no film, or a film of another size or length, is made anew and replaced.
    const auto longer = EmulatorCard::clipBytes("a", clipOf(1, 160, 90, 10, true));
    const auto larger = EmulatorCard::clipBytes("a", clipOf(0.5, 320, 180, 10, true));
    ASSERT_TRUE(longer && larger);
    // The plants differ from the spec in one way each: no film at all, 1 s in place of 0.5 s, and
    // 320x180 in place of 160x90.
    for (const fnd::Data& planted : {fnd::Data::fromString("not a film"), fnd::Data(*longer), fnd::Data(*larger)}) {
        ASSERT_TRUE(fnd::files::writeAtomically(entry, planted.view()));
        EXPECT_EQ(addOnce(), madeMd5);
        // The bad entry has been overwritten with the right clip, so a later card finds a good one
        // there.
        EXPECT_EQ(crypto::md5OfFile(entry), madeMd5);
    }
}

TEST(EmulatorCardMadeClipTest, TheCacheKeyHoldsWhatTheBytesDependOn) {
    const ClipSpec spec = clipOf(0.5, 160, 90, 10, true);
    // The bytes depend on the scene's number, not the name: "a" and "i" share a scene, and their entry.
    EXPECT_EQ(EmulatorCard::clipBytes("a", spec), EmulatorCard::clipBytes("i", spec));
    EXPECT_EQ(EmulatorCard::clipCacheName("a", spec), EmulatorCard::clipCacheName("i", spec));
    const std::string name = EmulatorCard::clipCacheName("a", spec);
    EXPECT_EQ(name.rfind("clip-", 0), 0u);
    EXPECT_EQ(name.substr(name.size() - 4), ".MP4");
    // The position comes from the other clip's name, which works because the two names are equally
    // long and differ in the ending that sound decides.
    EXPECT_EQ(EmulatorCard::clipCacheName("a", clipOf(0.5, 160, 90, 10, false)).substr(name.size() - 4), ".MOV");
    // Any other scene or field: another entry.
    const ClipSpec others[] = {clipOf(0.6, 160, 90, 10, true), clipOf(0.5, 162, 90, 10, true),
                               clipOf(0.5, 160, 92, 10, true), clipOf(0.5, 160, 90, 12, true),
                               clipOf(0.5, 160, 90, 10, false), clipOf(0.5, 160, 90, 10, true, 90)};
    EXPECT_NE(EmulatorCard::clipCacheName("b", spec), name);
    // Each spec differs from the first in one field. Only "clip-" and the 32 characters after it
    // are compared, because the silent clip ends in .MOV anyway and that alone would tell whole
    // names apart.
    for (const auto& o : others)
        EXPECT_NE(EmulatorCard::clipCacheName("a", o).substr(0, 37), name.substr(0, 37))
            << o.seconds << " " << o.width << "x" << o.height << " fps " << o.fps << " " << o.sound << " " << o.turn;
}

TEST(EmulatorCardMadeClipTest, ClipsProbeBackWithTheirLengthSizeRateSoundAndTurn) {
    fnd::testing::TempDir dir;
    auto card = emptyCard(dir);
    ASSERT_TRUE(card);
    const struct {
        const char* name;
        bool sound;
        int turn;
        av::AffineTransform transform;
    } cases[] = {
        {"plain", true, 0, {1, 0, 0, 1, 0, 0}},
        {"quiet", false, 0, {1, 0, 0, 1, 0, 0}},
        {"right", false, 90, {0, 1, -1, 0, 0, 0}},
        {"over", true, 180, {-1, 0, 0, -1, 0, 0}},
        {"left", false, 270, {0, -1, 1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto f = card->addClip(c.name, clipOf(1, 320, 180, 15, c.sound, c.turn), &error);
        ASSERT_TRUE(f) << error;
        EXPECT_EQ(f->cameraPath, std::string("/DCIM/100MEDIA/") + c.name + (c.sound ? ".MP4" : ".MOV"));
        fnd::Error assetError;
        const auto asset = av::Asset::open(f->localPath, &assetError);
        ASSERT_TRUE(asset) << assetError.description();
        EXPECT_NEAR(asset->duration().seconds(), 1.0, 0.01);
        const auto video = asset->tracksWithMediaType(av::MediaType::Video);
        ASSERT_EQ(video.size(), 1u);
        // The stored size stays 320x180 at every turn. The pictures are not turned in the file;
        // the turn lives only in the track's transform.
        EXPECT_EQ(video[0].naturalSize, (av::Size{320, 180}));
        EXPECT_NEAR(video[0].nominalFrameRate, 15, 0.01);
        EXPECT_NEAR(video[0].timeRange.duration.seconds(), 1.0, 0.01);
        auto transform = video[0].preferredTransform;
        // The table holds the turn alone. The shift that moves a turned picture back into view
        // depends on its size and is left out of the comparison.
        transform.tx = transform.ty = 0;
        EXPECT_EQ(transform, c.transform);
        const auto audio = asset->tracksWithMediaType(av::MediaType::Audio);
        EXPECT_EQ(audio.size(), c.sound ? 1u : 0u);
        if (!audio.empty()) {
            EXPECT_NEAR(audio[0].timeRange.duration.seconds(), 1.0, 0.01);
        }
        // The card shows it upright: turned a quarter, it stands 180 × 320.
        const bool sideways = c.turn == 90 || c.turn == 270;
        // The card's record gives the size after the turn, unlike the track's natural size above.
        EXPECT_EQ(f->width, sideways ? 180 : 320);
        EXPECT_EQ(f->height, sideways ? 320 : 180);
        // The turn in the terms of EXIF orientation: a quarter turn is 6, a half turn 3 and three
        // quarters 8.
        EXPECT_EQ(f->orientation, c.turn == 90 ? 6 : c.turn == 180 ? 3 : c.turn == 270 ? 8 : 1);
        // One second at 15 fps gives pictures 0 to 14, and the last of them starts at 14/15 s.
        const auto shown = card->picture(card->count() - 1, 14.0 / 15);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->width, f->width);
        // The point lies a fortieth of the short side plus a twenty-fourth in from both edges: 4 +
        // 7 = 11. The short side is 180 whether the clip lies or stands, so one value serves all
        // the turns.
        const std::size_t at = 180 / 40 + 180 / 24;
        EXPECT_GT(shown->y[at * std::size_t(shown->width) + at], 200) << "the marker, top left";
        // The counter can be read this way only if the picture was brought upright first, so this
        // also checks that the turn was applied.
        EXPECT_EQ(counterOf(*shown), 14) << "the counter along its bottom";
    }
}

TEST(EmulatorCardMadeClipTest, EveryPictureCarriesItsNumber) {
    fnd::testing::TempDir dir;
    auto card = emptyCard(dir);
    ASSERT_TRUE(card);
    for (bool sound : {true, false}) {
        SCOPED_TRACE(sound);
        // The names differ because one card takes a name once. The clip has no turn, since
        // decodedLuma gives the pictures as stored and the counter is read from an upright one.
        const auto f = card->addClip(sound ? "counted" : "counted2", clipOf(1, 320, 180, 15, sound));
        ASSERT_TRUE(f);
        int width = 0, height = 0;
        const auto pictures = decodedLuma(f->localPath, width, height);
        // Asserted first, since the checks below read pictures 0 and 14 by index.
        ASSERT_EQ(pictures.size(), 15u);
        ASSERT_EQ(width, 320);
        ASSERT_EQ(height, 180);
        EXPECT_NE(pictures[0], pictures[14]);
        for (std::size_t i = 0; i < pictures.size(); ++i)
            EXPECT_EQ(counterOf(pictures[i].data(), width, width, height), int(i)) << "picture " << i;
    }
}

TEST(EmulatorCardMadeClipTest, TheSameLineMakesTheSameBytes) {
    const ClipSpec spec = clipOf(0.5, 160, 90, 10, true, 90);
    const auto first = EmulatorCard::clipBytes("same", spec), second = EmulatorCard::clipBytes("same", spec);
    ASSERT_TRUE(first && second);
    // Compared as hexadecimal digests, so a failure shows two short strings and not two whole
    // clips.
    EXPECT_EQ(crypto::toHex(crypto::md5(fnd::ByteView(*first))), crypto::toHex(crypto::md5(fnd::ByteView(*second))));
    // Made into two cards through their commands' path, the same again.
    fnd::testing::TempDir a, b;
    // Each card lives only to the end of its own expression, while the results are values and stay
    // usable. Two folders keep the second clip from meeting a name already taken.
    const auto inA = emptyCard(a)->addClip("same", spec), inB = emptyCard(b)->addClip("same", spec);
    ASSERT_TRUE(inA && inB);
    EXPECT_EQ(inA->md5, inB->md5);
    EXPECT_EQ(inA->md5, crypto::md5(fnd::ByteView(*first)));
    const PhotoSpec photo{64, 48, 6};
    EXPECT_TRUE(EmulatorCard::photoBytes("p", photo) == EmulatorCard::photoBytes("p", photo));
    // Size and name are the same, so the difference can come only from the orientation.
    EXPECT_TRUE(EmulatorCard::photoBytes("p", photo) != EmulatorCard::photoBytes("p", PhotoSpec{64, 48, 1}));
    // Neither side is a multiple of 8, the size of a JPEG block, so blocks at the right and bottom
    // edges reach past the picture. What fills them has to be the same each time as well.
    const PhotoSpec odd{17, 21, 1};
    EXPECT_TRUE(EmulatorCard::photoBytes("odd", odd) == EmulatorCard::photoBytes("odd", odd));
    // clipBytes checks the name and the spec itself, so a caller that does not come through a
    // typed line also gets nothing for a bad one.
    EXPECT_FALSE(EmulatorCard::clipBytes("no/name", spec));
    EXPECT_FALSE(EmulatorCard::clipBytes("ok", clipOf(0, 160, 90, 10, true)));
}

// The EXIF orientation of a JPEG whose EXIF block follows its start marker
// (little-endian, as the card writes it), and the stored size of its frame.
struct JpegFacts {
    // Zero stands for "not found": it is neither a valid orientation nor a size the card makes.
    int orientation = 0, width = 0, height = 0;
};
JpegFacts readJpeg(const fnd::Data& jpeg) {
    JpegFacts facts;
    const std::uint8_t* b = jpeg.bytes();
    // After the two bytes of the start marker come FF E1, a two-byte length and the six bytes
    // "Exif" with two zeros, which puts the TIFF header at byte 12. If any of this is absent, the
    // size is not looked for either.
    if (jpeg.size() < 30 || b[2] != 0xFF || b[3] != 0xE1 || std::memcmp(b + 6, "Exif\0\0", 6) != 0) return facts;
    const std::uint8_t* tiff = b + 12;
    auto u16 = [&](std::size_t at) { return int(tiff[at] | tiff[at + 1] << 8); };
    // The directory's offset is four bytes, low half first, and counts from the TIFF header, not
    // from the start of the JPEG.
    const std::size_t ifd = std::size_t(u16(4)) | std::size_t(u16(6)) << 16;
    // The directory starts with a two-byte count, then entries of 12 bytes: tag, type, number of
    // values and, 8 bytes in, the value. Tag 0x0112 is the orientation, a 16-bit number that sits
    // in the value field itself.
    for (int i = 0; i < u16(ifd); ++i)
        if (u16(ifd + 2 + std::size_t(i) * 12) == 0x0112) facts.orientation = u16(ifd + 2 + std::size_t(i) * 12 + 8);
    // Steps from segment to segment, starting after the start marker. The bound keeps every byte
    // read below, up to at + 8, inside the data.
    for (std::size_t at = 2; at + 9 < jpeg.size();) {
        const int marker = b[at + 1], length = b[at + 2] << 8 | b[at + 3];
        // A baseline or extended sequential frame header. After marker and length comes one byte
        // of precision, then the height and the width, high byte first, unlike the EXIF block.
        // Stopping here matters, because the coded picture data further on has no lengths to step
        // by.
        if (marker == 0xC0 || marker == 0xC1) {
            facts.height = b[at + 5] << 8 | b[at + 6];
            facts.width = b[at + 7] << 8 | b[at + 8];
            break;
        }
        // A segment's length counts its own two bytes but not the marker's: a length of 67 means a
        // step of 69.
        at += 2 + std::size_t(length);
    }
    return facts;
}

TEST(EmulatorCardMadePhotoTest, APhotoKeepsItsSizeAndOrientation) {
    fnd::testing::TempDir dir;
    auto card = emptyCard(dir);
    ASSERT_TRUE(card);
    const struct {
        const char* name;
        int width, height, orientation;
        int storedWidth, storedHeight;
    } cases[] = {{"upright", 640, 480, 1, 640, 480}, {"sideways", 640, 480, 6, 480, 640}, {"mirrored", 96, 32, 4, 96, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto f = card->addPhoto(c.name, PhotoSpec{c.width, c.height, c.orientation}, &error);
        ASSERT_TRUE(f) << error;
        EXPECT_EQ(f->kind, CardFile::Kind::Photo);
        // The record holds the size that was asked for, the upright one. Orientation 6 stores
        // 640x480 as 480x640, while 4 is a flip and swaps no sides.
        EXPECT_EQ(f->width, c.width);
        EXPECT_EQ(f->height, c.height);
        EXPECT_EQ(f->orientation, c.orientation);
        const auto read = readJpeg(card->bytes(card->count() - 1));
        EXPECT_EQ(read.orientation, c.orientation);
        EXPECT_EQ(read.width, c.storedWidth);
        EXPECT_EQ(read.height, c.storedHeight);
        const auto shown = card->picture(card->count() - 1);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->width, c.width);
        // For 640x480 the point is 12 + 20 = 32 pixels in, for 96x32 it is 0 + 1 = 1. The marker
        // is at the top left only once the orientation has been undone, so a frame shown as stored
        // would fail here.
        const int at = std::min(c.width, c.height) / 40 + std::min(c.width, c.height) / 24;
        EXPECT_GT(shown->y[std::size_t(at) * std::size_t(shown->width) + std::size_t(at)], 200) << "the marker, top left";
    }
}

// ---- Over the real link ----

class EmulatorCardCommandLinkTest : public emulator_download_link::DownloadLinkFixture {
protected:
    void beforeStart() override {
        // Built on the fixture's emulator and device, so typed lines act on the same device the
        // link talks to.
        commands = std::make_unique<emulator::EmulatorCommands>(*emu, video, device.get());
        commands->addExtension(std::make_shared<emulator::EmulatorTelemetryCommands>(*device, control));
        // This is the fixture's own playback object, not a second one, so a clip made by a typed
        // line lands on the card that the application downloads from.
        commands->addExtension(playback);
    }
    // The commands are built on the emulator and the device, so they go before the fixture takes
    // those down.
    void beforeTeardown() override { commands.reset(); }

    // Declared before commands, so it is destroyed after them; the commands are given it when they
    // are built.
    EmulatorVideoSource video;
    std::unique_ptr<emulator::EmulatorCommands> commands;
};

TEST_F(EmulatorCardCommandLinkTest, TheApplicationHearsAMadeClipWithItsMd5AndGetsItWhole) {
    fnd::testing::TempDir folder;
    auto card = EmulatorCard::open(folder.path());
    ASSERT_TRUE(card);

    // The link shares this card object, so a file added later through the commands is seen without
    // a new start.
    ASSERT_TRUE(startLink(card));

    // Made while the link is up, on a card that had nothing.
    const std::string line = commands->perform("card clip fresh 0.5 160x90 fps 10 silent").line;
    ASSERT_EQ(card->count(), 1u) << line;
    const CardFile clip = *card->file(0);
    EXPECT_EQ(line, addedLine(clip));

    // Listening starts before the download is asked for; the other way round, the announcement
    // could pass unheard.
    listenForFiles();
    ASSERT_TRUE(startDownload());
    // The link is real, so the bytes arrive in their own time and the test waits for the full
    // length. On a timeout the message tells how far it got.
    ASSERT_TRUE(until([&] { return received.size() >= clip.length; })) << received.size() << " of " << clip.length;
    // Guards heard[0] below: bytes could have come in without an announcement having been heard.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard[0]->filePath(), "/DCIM/100MEDIA/fresh.MOV");
    EXPECT_EQ(heard[0]->fileLength(), clip.length);
    EXPECT_EQ(heard[0]->md5(), fnd::Data(clip.md5.data(), clip.md5.size()));
    EXPECT_EQ(crypto::md5(received.view()), clip.md5);
    // The bytes are compared with the card's copy as well, so the check does not rest on the
    // recorded digest alone.
    EXPECT_EQ(received, card->bytes(0));
}

}  // namespace emulator_card_command_tests
