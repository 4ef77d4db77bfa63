#pragma once
// The camera's playback of its card and the card's download, as the
// application's playback screen and download session meet them.
//
// Playback (work mode 2; enter and leave are the camera words 3 and 1, or a
// "Camera_Mode" write of 2): the camera words of the control record, each
// acted on once per new word or data, in the playback modes of the push
//   0 one file, 1 one photo zoomed, 2 a clip playing, 3 paused,
//   4 the grid selecting, 5 the grid (8 files a page):
//   1 << 21, 1 << 22   next, previous file (0, 1; round the card)
//   1 << 26, 1 << 25   zoom in, out a photo by 100 % (100 ... 300; 1 above 100)
//   1 << 30 data %     zoom to data (100 ... 300); 1 << 31 data x/20 | y/20 << 8
//                      the centre; both kept inside the photo and reported
//                      kSettleSeconds later
//   1 << 27            the grid (0, 1 → 5) on the current file's page
//   1 << 20, 1 << 19   the page before, after (4, 5)
//   1 << 18            5 → 4 selecting; in 0, 1 deletes the current file
//   1 << 16            4 → 5 (selection let go), 5 → 0
//   1 << 29 data       4: file data of the page on/off, 253 all, 255 the page,
//                      252 none, 254 none of the page
//   1 << 28 data       4, 5: opens file data of the page (→ 0)
//   1 << 17            4: deletes the selection; 0 on a clip: plays it (2);
//                      2 → 3 → 2 pause and go on
//   1 << 13 data %     2, 3: the clip's position at data percent
//   1 << 24            2, 3 → 0
// A delete holds the busy byte (38 = 2) kDeleteBusySeconds, and the camera
// takes no word while busy. The push (2,130) goes out every 0.2 s in work
// modes 2 and 6 while the device pushes, every field filled; byte 40 marks a
// file whose pieces were all sent. A clip whose length the card does not
// know plays kUnknownClipSeconds; at its end it stops (0).
//
// Download: "Camera_Mode" 6 is reported (status byte 4) after the camera's
// download-mode delay; then virtual button 18 (2,5) starts it: the H.264
// stream pauses and the camera speaks on the video link with frames of its
// own (sender type 1): it announces (0,35) the first file at once (the
// current one, or the grid's selection in mode 4, in card order), each next
// one on the application's request (0,34) once the current one's pieces are
// all sent, again every kReannounceSeconds without an answer, and length 0
// when no file is left. The answer (the reply to 35: 0 accept, 34 skip, any
// other code skips too) is recorded; after 0 the pieces (0,36) follow, u32
// number from 0 then 1 000 bytes, as fast as the sink takes them but at most
// kTurnBytes a run-loop turn (or at `dl-rate`); a resend request (0,37)
// starts again from its number. Leaving work mode 6 resumes the stream.
//
// Standard input: `download-mode-delay S|never`, `dl-drop N`, `dl-repeat N`,
// `dl-reorder`, `dl-stall S`, `dl-corrupt`, `dl-zero-md5 [on|off]`,
// `dl-reannounce`, `dl-rate KBPS|off`, `playback-busy S`; `state` adds
// "playback" (work mode, mode, zoom and centre acted on, current file,
// selection, the transfer, resends and answers) and "cardFiles".

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fnd/Clock.h"
#include "fnd/Data.h"
#include "fnd/RunLoop.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "tools/emulator/protocol/EmulatorCard.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/src/EmulatorCommands.h"
#include "tools/emulator/video/EmulatorPlaybackScreen.h"

namespace emulator {

class EmulatorCamera;
class EmulatorLink;

extern const char* const kPlaybackHelp;

class EmulatorPlayback final : public EmulatorCommandExtension, public std::enable_shared_from_this<EmulatorPlayback> {
public:
    // The bytes the camera sends on the video link (whole frames).
    using VideoSink = std::function<void(fnd::ByteView bytes)>;
    // Pauses (true) or resumes (false) the camera's H.264 stream.
    using StreamControl = std::function<void(bool paused)>;

    static constexpr double kPushSeconds = 0.2;
    static constexpr double kSettleSeconds = 0.3;
    static constexpr double kDeleteBusySeconds = 0.5;
    static constexpr double kReannounceSeconds = 2.0;
    static constexpr double kTickSeconds = 0.01;
    static constexpr double kUnknownClipSeconds = 10;
    static constexpr std::size_t kPieceBytes = 1000;
    static constexpr std::size_t kTurnBytes = 256 * 1024;
    static constexpr std::size_t kFilesPerPage = 8;
    static constexpr std::size_t kLogKept = 64;
    static constexpr std::uint8_t kCodeAccept = 0;
    static constexpr std::uint8_t kCodeSkip = 34;

    // Plays the camera's playback and download on `device` with `card` (null:
    // no files); the camera's words and work mode come from `camera`, which
    // is given the card. The device and the camera must outlive the returned
    // object's use; the sink is called on the thread that sends (the device's
    // run loop, or the link thread that brought a request).
    static std::shared_ptr<EmulatorPlayback> install(EmulatorProtocolDevice& device, EmulatorCamera& camera,
                                                     std::shared_ptr<EmulatorCard> card, VideoSink sink);
    // The same, sending on the video link of `link` (the Emulator) while it is up.
    static std::shared_ptr<EmulatorPlayback> install(EmulatorProtocolDevice& device, EmulatorCamera& camera,
                                                     std::shared_ptr<EmulatorCard> card, EmulatorLink& link);
    ~EmulatorPlayback() override;

    void setStreamControl(StreamControl control);

    // What the camera's screen shows; none outside work modes 2 and 6. Any thread.
    std::optional<PlaybackScreenState> screenState() const;
    // The playback push as it would go out now.
    PlaybackParamInfo pushRecord() const;

    struct Answer {
        std::uint8_t code = 0;
        std::uint16_t seq = 0;
        std::string path;  // the file announced ("" for none left)
    };
    struct Progress {
        bool active = false;    // button 18 taken, still in work mode 6
        bool finished = false;  // the no-more-files announcement answered
        std::string path;       // the file announced last ("" none left)
        std::uint64_t length = 0;
        bool accepted = false;
        bool complete = false;  // every piece sent
        std::uint32_t nextPiece = 0;
        std::uint32_t pieceCount = 0;
        std::uint64_t bytesSent = 0;  // this file's, the resent ones too
        std::uint32_t piecesSent = 0;
        std::size_t announcements = 0;  // of all files
    };
    std::uint8_t playbackMode() const;
    std::size_t currentIndex() const;  // card index
    std::vector<std::size_t> selection() const;
    Progress progress() const;
    std::vector<Answer> answers() const;
    std::vector<std::uint32_t> resends() const;
    std::vector<std::string> downloaded() const;

    std::optional<std::string> perform(std::string_view command) override;
    void addState(fnd::Dictionary& state) const override;
    std::string help() const override;

private:
    EmulatorPlayback(EmulatorProtocolDevice& device, EmulatorCamera& camera, std::shared_ptr<EmulatorCard> card,
                     VideoSink sink);
    struct Transfer {
        std::vector<CardFile> queue;  // what is to be sent, in card order
        std::size_t next = 0;         // the queue's next file to announce
        std::optional<CardFile> file; // announced last; none: no files left
        fnd::Data bytes;
        std::vector<std::uint16_t> seqs;  // its announcements
        fnd::Micros announcedAt = 0;
        bool answered = false;
        bool accepted = false;
        bool complete = false;
        std::uint32_t nextPiece = 0;
        std::uint32_t pieceCount = 0;
        std::uint64_t bytesSent = 0;
        std::uint32_t piecesSent = 0;
    };

    void takeWord(std::uint32_t word, std::uint16_t data);
    void workModeChanged(std::uint8_t from, std::uint8_t to);
    bool takeRequest(const EmulatorProtocolDevice::Request& request, EmulatorProtocolDevice& device);
    void heardAnswer(const PackExtHeader& ext, fnd::ByteView body);
    void pushTick();
    void downloadTick();
    void startDownload();
    void endDownload();

    // Under the lock.
    void advance(fnd::Micros now);
    std::vector<CardFile> files() const;
    void resetView(const std::vector<CardFile>& files);
    void settleTo(fnd::Micros now, std::uint16_t zoom, std::uint32_t x, std::uint32_t y, const CardFile& file);
    std::pair<int, int> photoSize(const CardFile& file);
    double clipSeconds(const CardFile& file) const;
    double videoPosition(fnd::Micros now, const CardFile& file) const;
    void deleteFiles(fnd::Micros now, std::vector<std::size_t> indices);
    // The next file's (or no file's) announcement into `out`.
    void announceNext(fnd::Micros now, std::vector<fnd::Data>& out);
    void announce(fnd::Micros now, std::vector<fnd::Data>& out);
    void sendPieces(fnd::Micros now, std::vector<fnd::Data>& out);
    fnd::Data frame(std::uint8_t cmdID, fnd::ByteView body, bool needsReply);
    PlaybackParamInfo recordLocked(fnd::Micros now);
    // Sends the frames under the send lock (taken before the state's).
    void emit(const std::vector<fnd::Data>& frames);

    EmulatorProtocolDevice& device_;
    EmulatorCamera& camera_;
    std::shared_ptr<EmulatorCard> card_;
    VideoSink sink_;
    StreamControl stream_;
    std::shared_ptr<fnd::Timer> pushTimer_;
    std::shared_ptr<fnd::Timer> downloadTimer_;

    std::recursive_mutex sendMutex_;  // orders the frames on the video link
    mutable std::mutex mutex_;
    std::uint8_t workMode_ = 0;
    std::uint8_t mode_ = 0;
    std::size_t current_ = 0;
    std::uint16_t zoom_ = 100, zoomTarget_ = 100;  // reported, acted on
    std::uint32_t centreX_ = 0, centreY_ = 0, targetX_ = 0, targetY_ = 0;
    fnd::Micros settleAt_ = 0;  // the target is reported from then on
    std::set<std::size_t> selected_;
    fnd::Micros busyUntil_ = 0;
    double videoFrom_ = 0;           // the clip's position when it last started or stopped
    fnd::Micros playingSince_ = 0;   // mode 2 since
    std::map<std::string, std::pair<int, int>> sizes_;  // photo sizes by camera path
    std::set<std::string> downloaded_;
    bool streamPaused_ = false;
    std::optional<Transfer> transfer_;
    bool finished_ = false;
    std::size_t announcements_ = 0;
    std::uint16_t seq_ = 0;
    fnd::Micros lastTick_ = 0;
    double credit_ = 0;  // bytes the rate allows now
    // The dl-* hooks.
    unsigned drop_ = 0, repeat_ = 0;
    bool reorder_ = false, corruptNext_ = false, zeroMd5_ = false;
    fnd::Micros stallUntil_ = 0;
    std::optional<double> rate_;  // kilobytes (1 000 bytes) a second; none: as fast as the link takes
    std::deque<Answer> answers_;
    std::deque<std::uint32_t> resends_;
    std::size_t resendCount_ = 0;
};

}  // namespace emulator
