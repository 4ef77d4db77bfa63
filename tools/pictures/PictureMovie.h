/*
 * Turns pictures drawn one at a time by the caller into a finished movie file. The writer's input
 * pulls them: while it has room, a block on a serial queue locks the single shared buffer, has it
 * drawn, unlocks it and appends it, and after the last one it closes the file. The calling thread
 * waits on a semaphore meanwhile, so draw runs on that queue.
 */
#pragma once
// A picture maker's movie: H.264 in QuickTime at a size and rate, each
// picture drawn by the caller into a planar 4:2:0 buffer.

#include <functional>
#include <string>

#include "av/MovieWriter.h"
#include "dispatch/Dispatch.h"
#include "vt/PixelBuffer.h"

namespace picturemovie {

// `draw(buffer, index)` fills picture `index` (the buffer locked meanwhile).
inline bool writeMovie(const std::string& path, int width, int height, int fps, int frames,
                       const std::function<void(vt::PixelBuffer&, int)>& draw, double seconds = 60) {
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
    auto queue = dispatch::createSerialQueue("picture-movie");
    int index = 0;
    dispatch::Semaphore done;
    input->requestMediaDataWhenReady(queue, [&] {
        while (input->isReadyForMoreMediaData()) {
            // The index outlives each run of the block, so a later run resumes where the input
            // filled up.
            if (index == frames) {
                input->markAsFinished();
                writer->finishWriting([&] { done.signal(); });
                return;
            }
            picture->lockBaseAddress();
            draw(*picture, index);
            picture->unlockBaseAddress();
            // Picture 25 at 10 fps is stamped 2.5 s.
            adaptor->append(picture, av::Time::make(index, fps));
            ++index;
        }
    });
    return done.wait(seconds) && writer->status() == av::WriterStatus::Completed;
}

}  // namespace picturemovie
