// blank-movie: writes the bundle's blank filler movie, one second of black
// H.264 video at 64 x 36 and 30 frames a second in a QuickTime file.
//
//   blank-movie OUT.mov

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "av/MovieWriter.h"
#include "vt/PixelBuffer.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 36;
constexpr int kFramesPerSecond = 30;

// Video-range black: luma 16, both chroma planes at their middle.
vt::PixelBufferRef blackPicture() {
    auto picture = vt::PixelBuffer::create(kWidth, kHeight, vt::kPixelFormat_420YpCbCr8Planar);
    picture->lockBaseAddress();
    for (std::size_t plane = 0; plane < 3; ++plane)
        std::memset(picture->baseAddressOfPlane(plane), plane == 0 ? 16 : 128,
                    picture->bytesPerRowOfPlane(plane) * std::size_t(picture->heightOfPlane(plane)));
    picture->unlockBaseAddress();
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: blank-movie OUT.mov\n", stderr);
        return 2;
    }
    const std::string path = argv[1];
    fnd::OptionalError error;
    auto writer = av::MovieWriter::create(path, av::kFileTypeQuickTimeMovie, &error);
    // The settings the device emulator encodes its live video with, as far
    // as the writer takes them: H.264 at the frame rate, quality-based.
    av::VideoSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.expectedFrameRate = kFramesPerSecond;
    auto input = writer ? av::WriterInput::create(settings) : nullptr;
    if (!writer || !input || !writer->canAddInput(input)) {
        std::fprintf(stderr, "blank-movie: cannot write %s\n", path.c_str());
        return 1;
    }
    writer->addInput(input);
    auto adaptor = av::PixelBufferAdaptor::create(input, vt::kPixelFormat_420YpCbCr8Planar);
    if (!writer->startWriting()) {
        std::fprintf(stderr, "blank-movie: cannot start writing %s\n", path.c_str());
        return 1;
    }
    writer->startSessionAtSourceTime(av::Time::zero());
    const auto picture = blackPicture();
    for (int frame = 0; frame < kFramesPerSecond; ++frame) {
        if (!adaptor->append(picture, av::Time::make(frame, kFramesPerSecond))) {
            std::fprintf(stderr, "blank-movie: picture %d was not taken\n", frame);
            writer->cancelWriting();
            return 1;
        }
    }
    input->markAsFinished();
    writer->finishWriting(nullptr);
    if (writer->status() != av::WriterStatus::Completed) {
        std::fprintf(stderr, "blank-movie: %s\n", writer->error() ? writer->error()->description().c_str() : "failed");
        return 1;
    }
    return 0;
}
