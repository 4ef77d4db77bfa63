/*
 * Points the readback target at the output buffer's memory for the length of one frame.
 */
#include "VEKernel/Film/FilmComposition/CustomComposition/VEPixelBufferFilterWriter.h"

#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"

void VEPixelBufferFilterWriter::setOutputBuffer(vt::PixelBuffer* buffer) {
    output_ = buffer;
    videoSize_ = buffer ? gl::FrameSize{buffer->width(), buffer->height()} : gl::FrameSize{};
}

void VEPixelBufferFilterWriter::newFrameReady(double time, int index) {
    // The base class still gets the frame, but with an empty destination, so nothing is written to
    // the buffer.
    if (!output_ || output_->pixelFormat() != vt::kPixelFormat_32BGRA) {
        if (output_) ZYRLog("pixel-buffer writer: output buffer is not BGRA");
        setDestination({});
        gl::PixelReadbackTarget::newFrameReady(time, index);
        return;
    }
    // The plane's address holds only while the buffer is locked, so the destination is set after
    // locking and cleared before unlocking.
    output_->lockBaseAddress();
    setDestination({output_->baseAddressOfPlane(0), output_->bytesPerRowOfPlane(0), videoSize_});
    gl::PixelReadbackTarget::newFrameReady(time, index);
    setDestination({});
    output_->unlockBaseAddress();
}
