#pragma once
// Small media files the tests write: a grey H.264 clip and a WAV tone.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "av/MovieWriter.h"
#include "dispatch/Dispatch.h"
#include "platform/av/tests/GreyPictures.h"

namespace avtest {

// A clip of `frames` pictures at `fps` a second, picture i drawn by `draw` into a
// 'y420' buffer (reused: each draw fills it whole); waits at most `timeoutSeconds`.
inline bool writeClip(const std::string& path, int frames, int width, int height,
                      const std::function<void(vt::PixelBuffer&, int)>& draw, double timeoutSeconds = 30,
                      int fps = 30) {
    fnd::OptionalError error;
    auto writer = av::MovieWriter::create(path, av::kFileTypeQuickTimeMovie, &error);
    auto input = av::WriterInput::create({av::kVideoCodecH264, width, height});
    if (!writer || !input) return false;
    auto adaptor = av::PixelBufferAdaptor::create(input, vt::kPixelFormat_420YpCbCr8Planar);
    writer->addInput(input);
    if (!writer->startWriting()) return false;
    writer->startSessionAtSourceTime(av::Time::zero());
    auto picture = vt::PixelBuffer::create(width, height, vt::kPixelFormat_420YpCbCr8Planar);
    if (!picture) return false;
    auto queue = dispatch::createSerialQueue("test-media-clip");
    int index = 0;
    dispatch::Semaphore done;
    input->requestMediaDataWhenReady(queue, [&] {
        while (input->isReadyForMoreMediaData()) {
            if (index == frames) {
                input->markAsFinished();
                writer->finishWriting([&] { done.signal(); });
                return;
            }
            draw(*picture, index);
            adaptor->append(picture, av::Time::make(index, fps));
            ++index;
        }
    });
    return done.wait(timeoutSeconds) && writer->status() == av::WriterStatus::Completed;
}

// A clip of `frames` flat grey pictures, picture i of luma `levelOf(i)`
// (video range): a test can tell its pictures apart.
inline bool writeGreyClip(const std::string& path, int frames, const std::function<std::uint8_t(int)>& levelOf,
                          int width = 320, int height = 180) {
    return writeClip(path, frames, width, height, [&](vt::PixelBuffer& b, int i) {
        b.lockBaseAddress();
        for (std::size_t p = 0; p < 3; ++p)
            std::memset(b.baseAddressOfPlane(p), p == 0 ? levelOf(i) : 128,
                        b.bytesPerRowOfPlane(p) * std::size_t(b.heightOfPlane(p)));
        b.unlockBaseAddress();
    });
}

// The same with every picture of luma `level`.
inline bool writeGreyClip(const std::string& path, int frames, std::uint8_t level, int width = 320,
                          int height = 180) {
    return writeGreyClip(path, frames, [level](int) { return level; }, width, height);
}

// A stereo 16-bit 44.1 kHz WAV of a 440 Hz tone at `amplitude`.
inline bool writeToneWav(const std::string& path, double secondsLong, double amplitude = 0.5) {
    const std::uint32_t rate = 44100, frames = std::uint32_t(secondsLong * rate);
    const std::uint32_t bytes = frames * 4;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto u32 = [&](std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto s = std::int16_t(std::lround(amplitude * 32767 * std::sin(2 * M_PI * 440 * i / rate)));
        std::fwrite(&s, 2, 1, f);
        std::fwrite(&s, 2, 1, f);
    }
    return std::fclose(f) == 0;
}

}  // namespace avtest
