// The asset reader: the mix of a file's sound tracks summed and clipped at
// the first track's format, one track alone, a damaged file and a cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "av/Asset.h"
#include "av/AssetReader.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "platform/av/tests/EncodedFile.h"
#include "platform/av/tests/TestMedia.h"

namespace assetreadertest {

// One sound track of 16-bit PCM: its format and its value of channel c at frame i.
struct PcmTrack {
    int rate = 44100, channels = 2;
    // Left at 0, the track is declared in the header but gets no packets.
    int frames = 0;
    // Frames count from the track's own start at its own rate, channels from 0.
    std::function<std::int16_t(int, int)> sample;
};

// A Matroska file of PCM tracks, interleaved in blocks of 1024 frames.
bool writePcmTracks(const std::string& path, const std::vector<PcmTrack>& tracks) {
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "matroska", path.c_str()) < 0) return false;
    // Runs on every return below. The file has to be closed first, because freeing the context
    // does not close it.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> format(out, [](AVFormatContext* c) {
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    });
    for (const auto& t : tracks) {
        // The context owns the stream, so nothing here frees it.
        AVStream* s = avformat_new_stream(out, nullptr);
        if (!s) return false;
        s->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        s->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
        s->codecpar->sample_rate = t.rate;
        s->codecpar->format = AV_SAMPLE_FMT_S16;
        s->codecpar->bits_per_coded_sample = 16;
        // Bytes in one frame over all channels: 4 for stereo, 2 for mono.
        s->codecpar->block_align = 2 * t.channels;
        av_channel_layout_default(&s->codecpar->ch_layout, t.channels);
        s->time_base = {1, t.rate};
    }
    // All streams have to exist before the header is written, and the header needs the open file.
    if (avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(out, nullptr) < 0) return false;
    constexpr int kBlock = 1024;
    // The next frame to write, for each track.
    std::vector<int> at(tracks.size(), 0);
    AVPacket* packet = av_packet_alloc();
    bool ok = packet != nullptr;
    // Each round writes one block of every track that still has frames, which keeps the tracks
    // close together in the file. A finished track is skipped, and a round that writes nothing
    // ends the loop. 44100 frames make 43 full blocks and a last one of 68.
    for (bool more = true; ok && more;) {
        more = false;
        for (std::size_t k = 0; k < tracks.size() && ok; ++k) {
            const PcmTrack& t = tracks[k];
            const int n = std::min(kBlock, t.frames - at[k]);
            if (n <= 0) continue;
            more = true;
            ok = av_new_packet(packet, n * t.channels * 2) >= 0;
            auto* samples = reinterpret_cast<std::int16_t*>(packet->data);
            for (int i = 0; ok && i < n; ++i)
                for (int c = 0; c < t.channels; ++c) samples[i * t.channels + c] = t.sample(at[k] + i, c);
            packet->stream_index = int(k);
            // Counted in the track's frames for now. PCM is never reordered, so both stamps are
            // equal.
            packet->pts = packet->dts = at[k];
            packet->duration = n;
            // Writing the header may replace the time base asked for above, so the stream's
            // present one is read here. In thousandths of a second, frame 1024 at 44100 becomes
            // 23.
            av_packet_rescale_ts(packet, AVRational{1, t.rate}, out->streams[k]->time_base);
            // The muxer takes over the packet's data and leaves the packet blank, so the same one
            // is filled again for the next block.
            ok = ok && av_interleaved_write_frame(out, packet) >= 0;
            at[k] += n;
        }
    }
    av_packet_free(&packet);
    // The trailer is written only if every block went through, and before the context is closed on
    // return.
    return ok && av_write_trailer(out) >= 0;
}

// What readAll gathers. The samples are interleaved, so channel c of frame f is at f × channels +
// c; the format is that of the last block.
struct ReadBack {
    std::vector<std::int16_t> samples;
    int channels = 0, rate = 0;
    std::size_t buffers = 0;
    // Only ever cleared, so one bad block marks the whole reading. It also stays true when no
    // block came, which is why the sample count is checked separately.
    bool blocksBoundedAndInOrder = true;
};

// Every block of the output until it hands none.
ReadBack readAll(av::AssetReaderOutput& output) {
    ReadBack back;
    // Frames handed out so far, which is also where the next block has to start.
    std::int64_t frames = 0;
    while (auto b = output.copyNextSampleBuffer()) {
        back.channels = b->channels;
        back.rate = b->sampleRate;
        ++back.buffers;
        // A block must hold between 1 and kFramesPerBuffer frames, carry a sample for every
        // channel of each, and start exactly where the one before ended. A gap or overlap of a
        // single frame shows in the time.
        if (b->frameCount == 0 || b->frameCount > av::AssetReaderOutput::kFramesPerBuffer ||
            b->samples.size() != b->frameCount * std::size_t(b->channels) ||
            !(b->presentationTime == av::Time::make(frames, b->sampleRate)))
            back.blocksBoundedAndInOrder = false;
        frames += std::int64_t(b->frameCount);
        back.samples.insert(back.samples.end(), b->samples.begin(), b->samples.end());
    }
    return back;
}

class AssetReaderTest : public fnd::testing::RealTimeAppTest {
protected:
    std::string path(const char* name) const { return fnd::files::join(fnd::container::tmpPath(), name); }

    // A reader on the file with the mix of all its sound tracks, started.
    struct Opened {
        // Kept beside the reader because a track refers to its asset only weakly.
        std::shared_ptr<av::Asset> asset;
        std::shared_ptr<av::AssetReader> reader;
        std::shared_ptr<av::AssetReaderOutput> output;
    };
    // Does not start the reader: the tests call startReading themselves, some after removing the
    // file or cancelling. If the asset does not open or the output is refused, all three members
    // are null, so checking the reader is enough.
    Opened openMix(const std::string& file) {
        Opened o;
        o.asset = av::Asset::open(file);
        if (!o.asset) return o;
        o.reader = av::AssetReader::make(o.asset);
        o.output = av::AssetReaderAudioMixOutput::make(o.asset->tracksWithMediaType(av::MediaType::Audio));
        if (!o.reader->canAddOutput(o.output)) return {};
        o.reader->addOutput(o.output);
        return o;
    }
};

TEST_F(AssetReaderTest, TheMixSumsItsTracksAtTheFirstTracksFormatAndClips) {
    // Stereo ±20000 for a second; mono 5000 for half a second, then 20000 for
    // a quarter: the left side clips, the mix lasts as long as the longer.
    const int rate = 44100;
    const std::string file = path("two.mka");
    // The mono track has 33075 frames and changes its value at frame 22050.
    ASSERT_TRUE(writePcmTracks(file, {{rate, 2, rate, [](int, int c) { return std::int16_t(c == 0 ? 20000 : -20000); }},
                                      {rate, 1, rate * 3 / 4, [&](int i, int) { return std::int16_t(i < rate / 2 ? 5000 : 20000); }}}));
    auto o = openMix(file);
    ASSERT_TRUE(o.reader);
    ASSERT_EQ(o.output->tracks().size(), 2u);
    // The second track still describes its own format, one channel, although the mix comes out in
    // stereo.
    const auto second = av::formatDescriptions(o.output->tracks()[1]);
    ASSERT_EQ(second.size(), 1u);
    ASSERT_TRUE(second[0].streamBasicDescription());
    EXPECT_EQ(second[0].streamBasicDescription()->sampleRate, rate);
    EXPECT_EQ(second[0].streamBasicDescription()->channelsPerFrame, 1u);
    EXPECT_EQ(second[0].streamBasicDescription()->formatID, av::kAudioFormatLinearPCM);

    ASSERT_TRUE(o.reader->startReading());
    EXPECT_EQ(o.reader->status(), av::AssetReaderStatus::Reading);
    const ReadBack back = readAll(*o.output);
    // Completed is reached by draining the output: readAll has just been handed null.
    EXPECT_EQ(o.reader->status(), av::AssetReaderStatus::Completed);
    EXPECT_FALSE(o.reader->error());
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.rate, rate);
    EXPECT_TRUE(back.blocksBoundedAndInOrder);
    // 44100 frames of two channels, the length of the longer track.
    ASSERT_EQ(back.samples.size(), std::size_t(rate) * 2);
    struct Expected {
        int frame;
        std::int16_t left, right;
    };
    // Frames on both sides of each change. Mono is added in full to both channels: 20000 + 5000 =
    // 25000 and -20000 + 5000 = -15000. Then 40000 is clipped to 32767 while the right side
    // cancels to 0, and from frame 33075 on the stereo track is alone.
    for (const Expected& e : {Expected{0, 25000, -15000}, Expected{rate / 2 - 1, 25000, -15000},
                              Expected{rate / 2, 32767, 0}, Expected{rate * 3 / 4 - 1, 32767, 0},
                              Expected{rate * 3 / 4, 20000, -20000}, Expected{rate - 1, 20000, -20000}}) {
        EXPECT_EQ(back.samples[std::size_t(e.frame) * 2], e.left) << "frame " << e.frame;
        EXPECT_EQ(back.samples[std::size_t(e.frame) * 2 + 1], e.right) << "frame " << e.frame;
    }
    EXPECT_FALSE(o.output->copyNextSampleBuffer()) << "nothing after the end";
}

TEST_F(AssetReaderTest, ATrackAtAnotherRateIsResampledIntoTheMixAndReadAloneAtItsOwn) {
    const std::string file = path("rates.mka");
    // The first track sets the mix to 48000 and one channel, so the second has to change both its
    // rate and its channel count.
    ASSERT_TRUE(writePcmTracks(file, {{48000, 1, 48000, [](int, int) { return std::int16_t(1000); }},
                                      {22050, 2, 22050, [](int, int c) { return std::int16_t(c == 0 ? 8000 : 4000); }}}));
    auto o = openMix(file);
    ASSERT_TRUE(o.reader);
    ASSERT_TRUE(o.reader->startReading());
    const ReadBack mix = readAll(*o.output);
    EXPECT_EQ(o.reader->status(), av::AssetReaderStatus::Completed);
    EXPECT_EQ(mix.rate, 48000);
    EXPECT_EQ(mix.channels, 1);
    // Resampling may shift the length slightly; 48 frames are a millisecond.
    EXPECT_NEAR(double(mix.samples.size()), 48000, 48) << "a second at the first track's rate";
    // Away from the edges the stereo track goes down to one channel and adds to the first.
    const std::int16_t middle = mix.samples[mix.samples.size() / 2];
    // The bounds allow any weighting of the two channels between 4000 and 8000, plus a little
    // rounding. An even average would give 1000 + 6000 = 7000.
    EXPECT_GT(middle, 1000 + 4000);
    EXPECT_LT(middle, 1000 + 8000 + 2);

    // The second track alone keeps its rate, channels and samples.
    auto reader = av::AssetReader::make(o.asset);
    // A new reader over the same asset, as the first one has already read to its end.
    auto track = av::AssetReaderTrackOutput::make(o.asset->tracksWithMediaType(av::MediaType::Audio)[1]);
    ASSERT_TRUE(reader->canAddOutput(track));
    reader->addOutput(track);
    EXPECT_FALSE(reader->canAddOutput(av::AssetReaderTrackOutput::make(o.asset->tracks()[0]))) << "one output";
    ASSERT_TRUE(reader->startReading());
    const ReadBack alone = readAll(*track);
    EXPECT_EQ(reader->status(), av::AssetReaderStatus::Completed);
    EXPECT_EQ(alone.rate, 22050);
    EXPECT_EQ(alone.channels, 2);
    ASSERT_EQ(alone.samples.size(), 22050u * 2);
    // The predicate keeps its own index: even samples are left, odd ones right. They must match
    // exactly, since neither resampling nor lossy coding is involved.
    EXPECT_TRUE(std::all_of(alone.samples.begin(), alone.samples.end(), [&, i = 0](std::int16_t s) mutable {
        return s == ((i++ % 2) == 0 ? 8000 : 4000);
    }));
}

TEST_F(AssetReaderTest, AnAacSongReadsAsItsToneAndOtherSettingsOrTracksAreRefused) {
    const std::string file = path("tone.m4a");
    ASSERT_TRUE(avtest::writeAacFile(file, 2.0, [](double t) {
        // Half of full scale, hence the peak near 0.5 × 32768 = 16384 below; the margin of 800 is
        // for the lossy coding.
        const auto v = float(0.5 * std::sin(2 * M_PI * 440 * t));
        return std::pair{v, v};
    }));
    auto o = openMix(file);
    ASSERT_TRUE(o.reader);
    ASSERT_TRUE(o.reader->startReading());
    const ReadBack back = readAll(*o.output);
    EXPECT_EQ(o.reader->status(), av::AssetReaderStatus::Completed);
    EXPECT_EQ(back.rate, 44100);
    EXPECT_EQ(back.channels, 2);
    EXPECT_TRUE(back.blocksBoundedAndInOrder);
    // 3072 frames are three AAC packets of 1024, room for the priming and for a last packet that
    // is filled up.
    EXPECT_NEAR(double(back.samples.size()) / 2, 2 * 44100, 2048 + 1024) << "with the encoder's priming";
    const auto peak = *std::max_element(back.samples.begin(), back.samples.end());
    EXPECT_NEAR(peak, 16384, 800);

    // Float output, a picture track, a track of another asset: refused.
    auto reader = av::AssetReader::make(o.asset);
    av::AudioOutputSettings floats;
    floats.linearPCMIsFloat = true;
    EXPECT_FALSE(reader->canAddOutput(av::AssetReaderAudioMixOutput::make(o.asset->tracks(), floats)));
    // The same file opened again is another asset, so its track is refused although the path is
    // equal.
    auto other = av::Asset::open(file);
    EXPECT_FALSE(reader->canAddOutput(av::AssetReaderTrackOutput::make(other->tracks()[0])));
    const std::string clip = path("grey.mov");
    ASSERT_TRUE(avtest::writeGreyClip(clip, 3, 100, 64, 36));
    auto movie = av::Asset::open(clip);
    auto pictures = av::AssetReader::make(movie);
    auto video = av::AssetReaderTrackOutput::make(movie->tracks()[0]);
    // Added without asking canAddOutput: the failure expected here is the one at the start of
    // reading.
    pictures->addOutput(video);
    EXPECT_FALSE(pictures->startReading()) << "no sound in a picture track";
    EXPECT_EQ(pictures->status(), av::AssetReaderStatus::Failed);
    ASSERT_TRUE(pictures->error());
    EXPECT_FALSE(video->copyNextSampleBuffer());
    const auto descriptions = av::formatDescriptions(movie->tracks()[0]);
    ASSERT_EQ(descriptions.size(), 1u);
    // A picture track does have a format description, but one without an audio stream description.
    EXPECT_FALSE(descriptions[0].streamBasicDescription());
}

TEST_F(AssetReaderTest, ADamagedOrVanishedFileFailsWithAnError) {
    const std::string file = path("damaged.m4a");
    ASSERT_TRUE(avtest::writeAacFile(file, 3.0, [](double t) {
        const auto v = float(0.5 * std::sin(2 * M_PI * 440 * t));
        return std::pair{v, v};
    }));
    auto asset = av::Asset::open(file);
    ASSERT_TRUE(asset);
    // Garbage over the middle of the sound: the packets no longer decode.
    auto bytes = fnd::files::readAll(file);
    ASSERT_TRUE(bytes);
    // A fixed seed gives the same garbage in every run. The bytes are taken from bit 16 up, as the
    // low bits of such a generator repeat after short cycles.
    std::uint32_t noise = 12345;
    // The first and last quarters stay whole, so the file still opens and reading still starts;
    // the failure has to come while decoding.
    for (std::size_t i = bytes->size() / 4; i < bytes->size() * 3 / 4; ++i) {
        noise = noise * 1103515245u + 12345u;
        (*bytes)[i] = std::uint8_t(noise >> 16);
    }
    ASSERT_TRUE(fnd::files::writeAtomically(file, bytes->view()));
    auto o = openMix(file);
    ASSERT_TRUE(o.reader);
    ASSERT_TRUE(o.reader->startReading());
    // How many blocks come before the failure is left open; the limit only stops a reader that
    // would never end.
    std::size_t buffers = 0;
    while (o.output->copyNextSampleBuffer()) ASSERT_LT(++buffers, 1000u) << "ends";
    // Damage has to end as a failure, not pass for a shorter recording.
    EXPECT_EQ(o.reader->status(), av::AssetReaderStatus::Failed);
    ASSERT_TRUE(o.reader->error());
    EXPECT_FALSE(o.reader->error()->message.empty());

    // A file gone between the asset and the reading.
    const std::string gone = path("gone.wav");
    ASSERT_TRUE(avtest::writeToneWav(gone, 0.2));
    auto vanished = openMix(gone);
    ASSERT_TRUE(vanished.reader);
    // Removed after the asset was opened and the output added, so startReading is the first to
    // meet the missing file.
    ASSERT_TRUE(fnd::files::remove(gone));
    EXPECT_FALSE(vanished.reader->startReading());
    EXPECT_EQ(vanished.reader->status(), av::AssetReaderStatus::Failed);
    ASSERT_TRUE(vanished.reader->error());
    EXPECT_EQ(vanished.reader->error()->code, av::kErrorFileNotFound);
}

TEST_F(AssetReaderTest, ACancelledReadingHandsOutNothingMore) {
    const std::string file = path("tone.wav");
    ASSERT_TRUE(avtest::writeToneWav(file, 1.0));
    auto o = openMix(file);
    ASSERT_TRUE(o.reader);
    ASSERT_TRUE(o.reader->startReading());
    // One block is taken first, so that the cancel meets a reading already under way.
    ASSERT_TRUE(o.output->copyNextSampleBuffer());
    o.reader->cancelReading();
    EXPECT_EQ(o.reader->status(), av::AssetReaderStatus::Cancelled);
    EXPECT_FALSE(o.output->copyNextSampleBuffer());
    // A cancel is not a failure: it leaves no error behind.
    EXPECT_FALSE(o.reader->error());
    EXPECT_FALSE(o.reader->startReading()) << "a reader reads once";

    // Cancelled before it started: it never reads.
    auto early = openMix(file);
    // The cancelled state sticks: a later start is refused and does not turn it into Failed.
    early.reader->cancelReading();
    EXPECT_FALSE(early.reader->startReading());
    EXPECT_EQ(early.reader->status(), av::AssetReaderStatus::Cancelled);
    EXPECT_FALSE(early.output->copyNextSampleBuffer());
}

}  // namespace assetreadertest
