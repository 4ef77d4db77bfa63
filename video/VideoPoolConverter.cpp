/*
 * Reads a pool frame by frame, decodes the frames and feeds the pictures to a movie writer, then
 * hands the finished file to the album writer. startWithBlock stores the block and calls setUp,
 * which builds decoder and writer and lets the writer input call frameLoop on a work queue.
 * frameLoop moves index_ up to total_frame_count_ and then calls finish, whose completion leads on
 * to saveMovie. The software decoder's pictures are appended inside the loop, while the session
 * decoder's arrive through decompressedFrame. Outcomes go through report, which lets a single end
 * state pass.
 */
#include "video/VideoPoolConverter.h"

#include "av/MovieWriter.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "video/H264VTDecode.h"
#include "video/VideoFrameExtractor.h"
#include "vt/DecompressionSession.h"

namespace {
std::mutex albumWriterMutex;
VideoPoolConverter::AlbumWriter albumWriter;
}  // namespace

void VideoPoolConverter::setAlbumWriter(AlbumWriter writer) {
    std::lock_guard<std::mutex> lock(albumWriterMutex);
    albumWriter = std::move(writer);
}

VideoPoolConverter::VideoPoolConverter(VideoPoolWriterContextPtr pool)
    : ctx_(std::move(pool)), systemVersion_(vt::systemVersion()) {}

std::shared_ptr<VideoPoolConverter> VideoPoolConverter::initWithPool(const VideoPoolWriterContextPtr& pool) {
    if (!pool) return nullptr;
    std::shared_ptr<VideoPoolConverter> converter(new VideoPoolConverter(pool));
    converter->extractor_ = std::make_unique<VideoFrameExtractor>();
    std::lock_guard<std::mutex> lock(albumWriterMutex);
    // The converter keeps its own copy, so a later setAlbumWriter affects only converters created
    // after it.
    converter->albumWriter_ = albumWriter;
    return converter;
}

VideoPoolConverter::~VideoPoolConverter() {
    if (extractor_) extractor_->freeExtractor();
}

fnd::Error VideoPoolConverter::error(std::int64_t code, const std::string& message) const {
    return fnd::Error{kErrorDomain, code, message};
}

// Depends only on the pool's file name, so the path stays the same when setUp changes the pool's
// folder: "a.cache" in whatever folder gives "a.mov".
std::string VideoPoolConverter::outputPath() const {
    const std::string name = fnd::files::deletingPathExtension(fnd::files::lastPathComponent(ctx_->poolFilePath()));
    return fnd::files::join(fnd::container::tmpPath(), name + ".mov");
}

void VideoPoolConverter::report(std::int32_t state, float progress, const fnd::OptionalError& err,
                                const std::string& result) {
    // One end only: after a failure or the completion nothing more is told.
    if (state != 0 && failedReported_.exchange(true)) return;
    if (state == 0 && failedReported_) return;
    ReportBlock block;
    {
        // The block is copied under the lock and called without it, so it may call back into the
        // converter.
        std::lock_guard<std::mutex> lock(blockMutex_);
        block = block_;
    }
    if (!block) return;
    dispatch::asyncMain([block, state, progress, err, result] { block(state, progress, err, result); });
}

void VideoPoolConverter::startWithBlock(ReportBlock block) {
    {
        std::lock_guard<std::mutex> lock(blockMutex_);
        block_ = std::move(block);
    }
    // Failures inside setUp are also posted to the main queue, so a caller on that queue has this
    // call behind it before the block runs.
    setUp(systemVersion_ >= 8.0);
}

void VideoPoolConverter::setUp(bool hardware) {
    hardware_ = hardware;
    // Only the file name of the context's path is kept; the folder is taken afresh from
    // VideoCachePath, and the existence check below uses the result.
    ctx_->setPoolFilePath(
        fnd::files::join(VideoPoolWriterContext::VideoCachePath(), fnd::files::lastPathComponent(ctx_->poolFilePath())));
    // The extractor must have a decoder on both roads, even when the session decoder does the
    // work.
    if (!extractor_ || !extractor_->hasDecoder() || !fnd::files::exists(ctx_->poolFilePath())) {
        report(1, 0, error(-1000, "the pool cannot be read"), {});
        return;
    }
    if (!albumWriter_) {
        report(1, 0, error(-1000, "no album to save the movie into"), {});
        return;
    }
    total_frame_count_ = ctx_->frameCount();
    videoWriter_.reset();
    writerInput_.reset();
    adaptor_.reset();
    // The rate is also the time scale of the stamps: picture 45 at 30 fps stands at 45/30 = 1.5
    // seconds. A pool without a positive rate counts as 30.
    const int fps = ctx_->playbackFps() > 0 ? ctx_->playbackFps() : 30;
    if (hardware_) {
        vtDecoder_ = H264VTDecode::create();
        if (!vtDecoder_) {
            report(1, 0, error(-1000, "no decoder"), {});
            return;
        }
        vtDecoder_->setDelegate(std::static_pointer_cast<H264DecoderOutput>(shared_from_this()));
        vtDecoder_->setFps(fps);
        vtDecoder_->setEncoderType(1);
    }
    fnd::OptionalError writerError;
    const std::string out = outputPath();
    fnd::files::remove(out);
    videoWriter_ = av::MovieWriter::create(out, av::kFileTypeQuickTimeMovie, &writerError);
    if (!videoWriter_) {
        fnd::consoleLog("error = %@", writerError ? writerError->description() : std::string("?"));
        report(1, 0, writerError, {});
        return;
    }
    const VideoSize res = ctx_->frameResolution();
    av::VideoSettings settings;
    settings.codec = av::kVideoCodecH264;
    settings.width = int(res.width);
    settings.height = int(res.height);
    settings.expectedFrameRate = fps;
    writerInput_ = av::WriterInput::create(settings);
    if (writerInput_) adaptor_ = av::PixelBufferAdaptor::create(writerInput_, vt::kPixelFormat_420YpCbCr8Planar);
    // An empty pool also ends here, with -1001, before the input is added and writing starts.
    if (!writerInput_ || !adaptor_ || !videoWriter_->canAddInput(writerInput_) || total_frame_count_ == 0) {
        report(1, 0, error(-1001, "the movie writer cannot take the pool"), {});
        return;
    }
    videoWriter_->addInput(writerInput_);
    if (!videoWriter_->startWriting()) {
        const fnd::OptionalError e = videoWriter_->error();
        fnd::consoleLog("error = %@", e ? e->description() : std::string("?"));
        report(1, 0, e, {});
        return;
    }
    videoWriter_->startSessionAtSourceTime(av::Time::zero());
    dispatchQueue_ = dispatch::createSerialQueue(kWorkQueueName);
    std::weak_ptr<VideoPoolConverter> weakSelf = weak_from_this();
    // The loop holds the converter while it runs.
    writerInput_->requestMediaDataWhenReady(dispatchQueue_, [weakSelf] {
        if (auto self = weakSelf.lock()) self->frameLoop();
    });
}

// Runs once for each time the input asks for data and goes on from index_, so the position
// outlives a return on a full input. A call that comes after finish has begun does nothing.
void VideoPoolConverter::frameLoop() {
    auto input = writerInput_;
    if (!input || finishing_) return;
    const int fps = ctx_->playbackFps() > 0 ? ctx_->playbackFps() : 30;
    while (input->isReadyForMoreMediaData()) {
        if (canceled_) return;
        if (index_ < total_frame_count_) {
            std::uint32_t size = 0;
            const std::uint8_t* frame = ctx_->readFrameAt(index_, &size);
            // A frame that cannot be read or is empty is skipped, yet index_ still advances. On
            // the software road the stamp is the index, so the gap stays in the movie's timing.
            if (frame && size != 0) {
                if (!hardware_) {
                    const std::uint32_t at = index_;
                    // The callback captures locals by reference and therefore has to run before
                    // decodeVideo returns.
                    extractor_->decodeVideo(frame, int(size), [&](bool got) {
                        if (!got) return;
                        if (auto image = extractor_->getCVImage()) adaptor_->append(image, av::Time::make(at, fps));
                    });
                } else if (vtDecoder_) {
                    vtDecoder_->decodeCompleteFrame(frame, int(size));
                }
                const float p = float(index_) / float(total_frame_count_);
                // Progress is told only after a step of more than 0.01: with 1000 frames the first
                // report comes at index 11, not 10. The value stays below 1 here; saveMovie sets 1
                // once the album has the movie.
                if (p - progress_ > 0.01f) {
                    progress_ = p;
                    report(0, p, std::nullopt, {});
                }
            }
            ++index_;
            continue;
        }
        finish();
        return;
    }
}

void VideoPoolConverter::finish() {
    finishing_ = true;
    if (!hardware_) {
        if (extractor_) extractor_->freeExtractor();
    } else if (vtDecoder_) {
        // The flag is set after this call, so pictures delivered during it are still appended and
        // later ones are dropped by decompressedFrame. Marking the input finished has to wait
        // until then, as it takes nothing afterwards.
        vtDecoder_->dequeueAllFrames();
        frameReadCompleted_ = true;
    }
    writerInput_->markAsFinished();
    auto self = shared_from_this();
    videoWriter_->finishWriting([self] {
        // Status and error are read before the writer is released below. The captured self keeps
        // the converter alive until this completion has run.
        const av::WriterStatus status = self->videoWriter_->status();
        const fnd::OptionalError e = self->videoWriter_->error();
        self->writerInput_.reset();
        self->adaptor_.reset();
        self->videoWriter_.reset();
        self->vtDecoder_.reset();
        if (self->canceled_) return;
        if (status != av::WriterStatus::Completed) {
            fnd::consoleLog("error = %@", e ? e->description() : std::string("?"));
            fnd::files::remove(self->outputPath());
            self->report(1, self->progress_, e, {});
            return;
        }
        self->saveMovie();
    });
}

void VideoPoolConverter::saveMovie() {
    auto self = shared_from_this();
    const std::string path = outputPath();
    const bool hardware = hardware_;
    albumWriter_(path, kAlbumName, [self, path, hardware](const std::string& result,
                                                           const fnd::OptionalError& err) {
        // The temporary movie is removed whatever the album answered.
        fnd::files::remove(path);
        if (!result.empty() && !err) {
            self->progress_ = 1.0f;
            self->report(2, 1.0f, std::nullopt, result);
        } else if (err) {
            self->report(1, self->progress_, err, {});
        } else {
            // Neither a URL nor an error came back; the code is -1001 on the session road and 1 on
            // the software road.
            self->report(1, self->progress_, self->error(hardware ? -1001 : 1, "the album did not take the movie"), {});
        }
    });
}

void VideoPoolConverter::cancel() {
    // Set first, so frameLoop stops at its next pass and the writer's completion leaves without
    // saving. If an end was already reported, the report below is dropped.
    canceled_ = true;
    if (writerInput_) writerInput_->markAsFinished();
    if (auto writer = videoWriter_) writer->cancelWriting();
    report(1, progress_, error(-1000, "cancelled"), {});
}

void VideoPoolConverter::decompressedFrame(const vt::PixelBufferRef& imageBuffer) {
    auto input = writerInput_;
    auto adaptor = adaptor_;
    if (!input || !videoWriter_ || !adaptor || frameReadCompleted_) return;
    // Counts delivered pictures, not pool indexes. In a pool of 101 or more frames, pictures 0 to
    // 14 are dropped and picture 15 gets time 0, so picture 45 at 30 fps stands at one second. A
    // pool of 100 keeps them all.
    const std::uint32_t n = on_video_frame_;
    const int fps = ctx_->playbackFps() > 0 ? ctx_->playbackFps() : 30;
    if (total_frame_count_ >= 101) {
        // The first pictures of a long pool (the priming picture among them)
        // are left out.
        if (n <= 14) {
            ++on_video_frame_;
            return;
        }
        adaptor->append(imageBuffer, av::Time::make(std::int64_t(n) - 15, fps));
    } else {
        adaptor->append(imageBuffer, av::Time::make(n, fps));
    }
    ++on_video_frame_;
}
