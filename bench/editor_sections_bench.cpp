// The editor's main track, fixtures made at the start in a temporary home,
// each against its plain baseline in the same run:
// (a) 50 library clips appended in one call (each opened by the parser:
// tracks, natural size, turn, duration) against a plain libavformat open and
// stream probe of the same 50 files: goal <= 1.3x;
// (b) a photo's check (a 4000 x 3000 JPEG decoded and turned upright)
// against a plain libavcodec decode of the same file: <= 1.3x;
// (c) one live trim on a 200-section track (duration, in-point, the
// followers re-laid, the project duration, movieChange:): <= 20 us;
// (d) the commit of that drag (one step writing 200 sections, 201 items and
// the project, the recomposition queued) against the plain transaction of
// bench_editor_store: <= 2x. Medians of the repetitions.
//
// The kernel's own append, live trim and commit are not in this tree yet:
// (a) runs the builder and the manager as the append does, (c) and (d) the
// manager, the history and the store as the live trim and its commit do.
#include <sqlite3.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchHome.h"
#include "bench/BenchTiming.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VETransitionItem.h"
#include "VEKernel/Film/VEVideoBuilder.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Helper/VEAssetParser.h"
#include "VEKernel/Helper/VEHelper.h"
#include "VEKernel/Messenger/IVEMovieChanging.h"
#include "VEKernel/Store/VEEntityAccessor.h"
#include "VEKernel/Store/VEEnvironment.h"
#include "VEKernel/Store/VEProjectEntityAccessor.h"
#include "VEKernel/Store/VEStoreModel.h"
#include "VEKernel/Store/VEVideoEntityAccessor.h"
#include "VEKernel/Undo/VEUndoActionNames.h"
#include "VEKernel/Undo/VEUndoHistoryManager.h"
#include "VEKernel/VEKernel.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/MovieWriter.h"
#include "dispatch/Dispatch.h"
#include "fnd/Clock.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/RunLoop.h"
#include "photos/PhotoLibrary.h"
#include "ui/Image.h"
#include "platform/av/tests/TestMedia.h"
#include "vt/PixelBuffer.h"

namespace {

using bench::millisecondsOf;
using bench::median;

constexpr int kClips = 50;
constexpr int kSections = 200;
constexpr int kRepetitions = 9;
constexpr int kTrims = 2000;

using Bytes = std::vector<std::uint8_t>;

// A one-second 320 x 180 movie of greys, made with the movie writer.
bool sectionsClip(const std::string& path) {
    return avtest::writeGreyClip(path, 30, [](int i) { return std::uint8_t(40 + i * 4); });
}

// A real JPEG of a soft gradient with an EXIF orientation of 6 (stored a
// quarter turn from upright).
Bytes sectionsJpeg(int width, int height) {
    std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = rgba.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
            p[0] = std::uint8_t(x * 255 / width);
            p[1] = std::uint8_t(y * 255 / height);
            p[2] = std::uint8_t((x ^ y) & 0x7F);
            p[3] = 255;
        }
    }
    Bytes encoded = ui::Image::fromRGBA(rgba.data(), width, height)->jpegData(0.85);
    const Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
    Bytes app1 = {0xFF, 0xE1, 0, std::uint8_t(tiff.size() + 8), 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    encoded.insert(encoded.begin() + 2, app1.begin(), app1.end());
    return encoded;
}

// libavformat's open and stream probe of a file; whether it found a stream.
bool plainProbe(const std::string& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
    const bool found = avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams > 0;
    avformat_close_input(&format);
    return found;
}

// libavcodec's decode of a whole JPEG file; whether it gave a picture.
bool plainDecode(const Bytes& file) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!context || avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return false;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    av_new_packet(packet, int(file.size()));
    std::memcpy(packet->data, file.data(), file.size());
    bool decoded = avcodec_send_packet(context, packet) >= 0;
    avcodec_send_packet(context, nullptr);
    decoded = decoded && avcodec_receive_frame(context, frame) >= 0 && frame->width > 0;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return decoded;
}

void exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", message ? message : "?");
        std::exit(1);
    }
}

std::string uuidOf(const char* kind, int serial, int i) {
    char text[64];
    std::snprintf(text, sizeof text, "%s-%04d-%06d", kind, serial, i);
    return text;
}

// bench_editor_store's plain transaction: 200 sections updated, 201
// transitions inserted, the project updated, with prepared statements.
void plainTransaction(sqlite3* db, const std::string& projectUUID, const std::vector<std::string>& sections,
                      int serial, double shift) {
    exec(db, "BEGIN");
    sqlite3_stmt* section = nullptr;
    sqlite3_prepare_v2(db,
                       "UPDATE EntityFilmVideo SET uuid_project=?2, url=?3, asset_type=1, startInTrack_value=?4, "
                       "startInTrack_timescale=600, startInTrack_epoch=0, duration_value=1800, "
                       "duration_timescale=600, duration_epoch=0, max_duration_value=6000, "
                       "max_duration_timescale=600, max_duration_epoch=0, split_value=?5, split_timescale=600, "
                       "split_epoch=0, render_width=1920, render_height=1080, mute=0, thumbW=71.1, thumbH=40, "
                       "volume=1, isSilent=0 WHERE uuid=?1",
                       -1, &section, nullptr);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::string url = "assets-library://asset/asset.MOV?id=" + std::to_string(i);
        sqlite3_bind_text(section, 1, sections[i].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(section, 2, projectUUID.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(section, 3, url.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(section, 4, int((double(i) * 3 + shift) * 600));
        sqlite3_bind_int(section, 5, int((1 + shift) * 600));
        sqlite3_step(section);
        sqlite3_reset(section);
    }
    sqlite3_finalize(section);
    sqlite3_stmt* transition = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO EntityFilmTransition (uuid, uuid_project, uuid_open_node, uuid_close_node, "
                       "style, duration_open_value, duration_open_scale, duration_open_epoch, duration_close_value, "
                       "duration_close_scale, duration_close_epoch) VALUES (?1, ?2, ?3, ?4, ?5, 300, 600, 0, 300, "
                       "600, 0)",
                       -1, &transition, nullptr);
    for (std::size_t i = 0; i <= sections.size(); ++i) {
        const std::string uuid = uuidOf("T", serial, int(i));
        const std::string open = i < sections.size() ? sections[i] : "", close = i > 0 ? sections[i - 1] : "";
        sqlite3_bind_text(transition, 1, uuid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(transition, 2, projectUUID.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(transition, 3, open.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(transition, 4, close.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(transition, 5, int(i % 8));
        sqlite3_step(transition);
        sqlite3_reset(transition);
    }
    sqlite3_finalize(transition);
    sqlite3_stmt* project = nullptr;
    sqlite3_prepare_v2(db, "UPDATE EntityFilmProject SET duration=?2, latest=1 WHERE uuid=?1", -1, &project, nullptr);
    sqlite3_bind_text(project, 1, projectUUID.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(project, 2, 600 + shift);
    sqlite3_step(project);
    sqlite3_finalize(project);
    exec(db, "COMMIT");
}

// The transition rows of a track, as the commit writes them: one item
// ahead of every section and one after the last.
void writeTransitionRows(ZYRManagedObjectContext& context, const std::string& projectUUID,
                         const std::vector<std::shared_ptr<VEVideoSegment>>& sections, int serial) {
    for (std::size_t i = 0; i <= sections.size(); ++i) {
        auto row = context.insertNewObjectForEntityForName(VEStoreModel::kEntityFilmTransition);
        row->setValueForKey("uuid", uuidOf("T", serial, int(i)));
        row->setValueForKey("uuid_project", projectUUID);
        row->setValueForKey("uuid_open_node", i < sections.size() ? sections[i]->uuid() : "");
        row->setValueForKey("uuid_close_node", i > 0 ? sections[i - 1]->uuid() : "");
        row->setInt64ForKey("style", std::int64_t(i % 8));
        VEEntityAccessor::setTimeForKey(*row, av::Time::make(300, 600), "duration_open", "scale");
        VEEntityAccessor::setTimeForKey(*row, av::Time::make(300, 600), "duration_close", "scale");
    }
}

class DurationSink final : public IVEMovieChanging {
public:
    void movieChange(const std::shared_ptr<VEFilmProject>& project) override { last = project->duration(); }
    double last = 0;
};

// Lets the main queue run what the kernel queued.
void pumpMain() {
    for (int i = 0; i < 20; ++i) fnd::RunLoop::main().runUntil(fnd::Clock::monotonicNow() + 1000);
}

}  // namespace

int main() {
    const std::string folder = bench::makeHome("editor_sections_bench");
    if (folder.empty()) return 1;
    av_log_set_level(AV_LOG_QUIET);

    // Fixtures: 50 library clips, one 4000 x 3000 photo.
    const auto library = photos::Library::shared();
    const std::string movie = fnd::files::join(folder, "clip.mov");
    if (!sectionsClip(movie)) {
        std::fprintf(stderr, "cannot write the clip\n");
        return 1;
    }
    std::vector<photos::Asset> clips;
    fnd::OptionalError error;
    for (int i = 0; i < kClips; ++i) {
        auto asset = library->writeVideoAtPath(movie, &error);
        if (!asset) {
            std::fprintf(stderr, "cannot save a clip\n");
            return 1;
        }
        clips.push_back(*asset);
    }
    const Bytes jpeg = sectionsJpeg(4000, 3000);
    const auto photo = library->writeImageData(jpeg, "JPG", &error);
    if (!photo) {
        std::fprintf(stderr, "cannot save the photo\n");
        return 1;
    }

    // (a) The append: a section from each asset through the parser, then
    // the manager lays them end to end in one call.
    std::vector<double> append, probe;
    for (int r = 0; r < kRepetitions; ++r) {
        auto project = std::make_shared<VEFilmProject>();
        auto manager = std::make_shared<VEVideoManager>();
        VEVideoBuilder builder;
        builder.setProject(project);
        std::size_t made = 0;
        append.push_back(millisecondsOf([&] {
            VEFilmSegmentManager::SegmentList sections;
            for (const auto& asset : clips)
                if (auto s = builder.videoSegmentWithAsset(asset)) sections.push_back(s);
            made = sections.size();
            manager->addSegments(sections, manager->endTimeCM());
            project->setRenderSize(manager->composeSize());
        }));
        std::size_t probed = 0;
        probe.push_back(millisecondsOf([&] {
            for (const auto& asset : clips) probed += plainProbe(asset.path) ? 1 : 0;
        }));
        if (made != std::size_t(kClips) || probed != std::size_t(kClips)) {
            std::fprintf(stderr, "appended %zu, probed %zu of %d\n", made, probed, kClips);
            return 1;
        }
    }

    // (b) The photo's check against a decode of the same file.
    std::vector<double> check, decode;
    for (int r = 0; r < kRepetitions; ++r) {
        bool checked = false, decoded = false;
        check.push_back(millisecondsOf([&] { checked = VEAssetParser::parser()->checkAsset(*photo, *library); }));
        decode.push_back(millisecondsOf([&] { decoded = plainDecode(jpeg); }));
        if (!checked || !decoded) {
            std::fprintf(stderr, "the photo: checked %d, decoded %d\n", checked, decoded);
            return 1;
        }
    }

    // Where (b)'s time goes: the library's decode, then the turn.
    std::vector<double> loadRuns, turnRuns;
    for (int r = 0; r < kRepetitions; ++r) {
        std::shared_ptr<ui::Image> stored;
        loadRuns.push_back(millisecondsOf([&] { stored = library->fullResolutionImage(*photo); }));
        bool quarterTurn = false;
        turnRuns.push_back(millisecondsOf([&] {
            if (stored) VEHelper::fixImageOrientation(*stored, photo->orientation, &quarterTurn);
        }));
    }

    // (c) and (d): a project of 200 sections in the kernel on a real store.
    const auto kernel = VEKernel::defaultKernel();
    auto sink = std::make_shared<DurationSink>();
    kernel->registerMovieChanging(sink);
    kernel->createFilmProjectWithProjectName("sections");
    const auto project = kernel->filmProject();
    const auto manager = kernel->videoManager();
    const std::string url = "file://" + movie;
    VEFilmSegmentManager::SegmentList track;
    std::vector<std::string> uuids;
    for (int i = 0; i < kSections; ++i) {
        auto s = std::make_shared<VEVideoSegment>();
        s->setUuid(VEHelper::createUUID());
        s->setUuid_project(project->UUID());
        s->setURL(url);
        s->setType(VEVideoSegment::kTypeVideo);
        s->setStartTimeInTrack(av::Time::make(i * 1800, 600));
        s->setDurationTime(av::Time::make(1800, 600));
        s->setMaxOfDurationTime(av::Time::make(6000, 600));
        s->setSplitTime(av::Time::make(600, 600));
        s->setRenderSize({1920, 1080});
        s->setVolume(1);
        uuids.push_back(s->uuid());
        track.push_back(std::move(s));
    }
    manager->addSegments(track);
    kernel->videoAccessor()->writeObjects(track);
    kernel->videoAccessor()->save();
    kernel->updateProjectDuration();
    pumpMain();

    // One live trim at the start edge of the middle section: the in-point
    // moves by what the duration lost, the followers close up, the project
    // duration is announced. Nothing is written.
    const std::size_t middle = kSections / 2;
    auto dragged = std::static_pointer_cast<VEVideoSegment>(manager->segments()[middle]);
    std::vector<double> trimRuns;
    for (int r = 0; r < kRepetitions; ++r) {
        trimRuns.push_back(millisecondsOf([&] {
            for (int i = 0; i < kTrims; ++i) {
                const av::Time before = dragged->durationTime();
                const av::Time after = av::Time::make(1200 + (i % 300), 600);
                av::Time in = dragged->splitTime().add(before.subtract(after));
                if (in.seconds() < 0) in = av::Time::zero();
                dragged->setDurationTime(after);
                dragged->setSplitTime(in);
                manager->adjustNextSegmentsWithIndex(middle + 1, dragged->endTimeInTrack());
                kernel->updateProjectDuration();
            }
        }) * 1000.0 / kTrims);
    }
    // The plain cost of the same arithmetic on a vector of numbers.
    std::vector<double> plainTrimRuns;
    {
        std::vector<std::int64_t> starts(kSections), durations(kSections, 1800);
        std::int64_t in = 600;
        volatile double total = 0;
        for (int r = 0; r < kRepetitions; ++r) {
            plainTrimRuns.push_back(millisecondsOf([&] {
                for (int i = 0; i < kTrims; ++i) {
                    const std::int64_t after = 1200 + (i % 300);
                    in = std::max<std::int64_t>(0, in + durations[middle] - after);
                    durations[middle] = after;
                    for (std::size_t k = middle + 1; k < starts.size(); ++k)
                        starts[k] = starts[k - 1] + durations[k - 1];
                    total = double(starts.back() + durations.back()) / 600;
                }
            }) * 1000.0 / kTrims);
        }
        (void)total;
    }

    // (d) The commit: one step writing copies of the 200 sections, the 201
    // items and the project, then the recomposition queued.
    const std::string plainPath = fnd::files::join(folder, "plain.sqlite");
    ZYRManagedObjectContext::open(plainPath, VEStoreModel::entities());
    sqlite3* plain = nullptr;
    sqlite3_open(plainPath.c_str(), &plain);
    {
        const std::string attach = "ATTACH DATABASE '" + VEEnvironment::storePath() + "' AS store";
        exec(plain, attach.c_str());
        exec(plain, "INSERT INTO EntityFilmProject SELECT * FROM store.EntityFilmProject");
        exec(plain, "INSERT INTO EntityFilmVideo SELECT * FROM store.EntityFilmVideo");
        exec(plain, "DETACH DATABASE store");
    }
    const auto context = kernel->environment()->objectContext();
    std::vector<double> commit, commitPlain;
    for (int r = 0; r < kRepetitions; ++r) {
        commit.push_back(millisecondsOf([&] {
            const auto copy = project->copy();
            VEEntityAccessor::SegmentList copies;
            std::vector<std::shared_ptr<VEVideoSegment>> own;
            for (const auto& s : manager->segments()) {
                own.push_back(std::static_pointer_cast<VEVideoSegment>(s));
                copies.push_back(s->copy());
            }
            kernel->undoHistoryManager()->undoPreset(
                [&] {
                    kernel->videoAccessor()->writeObjects(copies);
                    writeTransitionRows(*context, copy->UUID(), own, r + 1);
                    kernel->projectAccessor()->writeObject(copy);
                },
                [&] { kernel->projectAccessor()->save(); }, veundoaction::kVideoChangeFilmSection);
            kernel->composition();
        }));
        commitPlain.push_back(millisecondsOf([&] { plainTransaction(plain, project->UUID(), uuids, r + 1, 0.5 * r); }));
        exec(plain, "DELETE FROM EntityFilmTransition");
        pumpMain();
    }
    sqlite3_close(plain);
    kernel->cancelFilmExport();
    pumpMain();

    std::printf("editor sections, medians of %d runs:\n", kRepetitions);
    bench::ratioLine("(a) 50 library clips appended (ms)", median(append), "ms", median(probe), 1.3);
    bench::ratioLine("(b) 4000x3000 photo checked, upright (ms)", median(check), "ms", median(decode), 1.3);
    std::printf("%-52s %9.3f ms decoded by the library, %.3f ms turned upright\n", "    (b) of which", median(loadRuns),
                median(turnRuns));
    const double trim = median(trimRuns);
    std::printf("%-52s %9.3f us, plain arithmetic %6.3f us (goal <= 20 us: %s)\n",
                "(c) one live trim on 200 sections", trim, median(plainTrimRuns), trim <= 20 ? "met" : "NOT met");
    bench::ratioLine("(d) commit of the drag: 200 + 201 rows, project (ms)", median(commit), "ms", median(commitPlain), 2);
    std::printf("last announced duration %.1f s\n", sink->last);
    fnd::files::remove(folder);
    return 0;
}
