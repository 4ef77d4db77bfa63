/*
 * Turns the aircraft's pushes and the app's photo, video and text notifications into the frames of
 * a record file. The constructor subscribes to all of them; listenOSDpacket then drives the life
 * of a record through startRecord, resumeRecord and closeRecord, while the other listeners only
 * add frames or notes to a record that is already open. Frames pass through pushStructIntoQueue to
 * the writer's queue. Two writer flags steer this: detailFileOpen lets listeners queue data, and
 * detailQueueWrite holds back the next record while the previous file is unfinished. motorflag_
 * keeps the last motor state acted on, and errorFileName_ carries an interrupted file from the
 * connection handler to the telemetry listener.
 */
#include "records/ZYRFlightRecordReceiverBinary.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dispatch/Dispatch.h"
#include "fnd/Clock.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCenterCommands.h"
#include "protocol/commands/ZYRGimbalCommands.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/params/ZYRParamValue.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/product/ZYRProductManager.h"
#include "records/ZYRFlightRecordNotifications.h"
#include "records/ZYRFlightRecordWriterThread.h"
#include "remote/ZYRRCLogic.h"
#include "video/VideoPreviewer.h"

namespace {

// The centred square of side min(width, height).
ui::ImagePtr centredSquare(const ui::Image& image) {
    // The shorter side sets the square and the surplus of the longer one is split evenly: 1280 x
    // 720 gives side 720 at x = 280, y = 0.
    const int w = image.pixelWidth(), h = image.pixelHeight();
    const int side = std::min(w, h);
    return image.cropped(ui::Rect((w - side) / 2, (h - side) / 2, side, side));
}

}  // namespace

std::shared_ptr<ZYRFlightRecordReceiverBinary> ZYRFlightRecordReceiverBinary::sharedInstance() {
    return fnd::singleton<ZYRFlightRecordReceiverBinary>();
}

ZYRFlightRecordReceiverBinary::ZYRFlightRecordReceiverBinary()
    : writer_(std::make_shared<ZYRFlightRecordWriterThread>(kDetailRecordQueueSize)) {
    initMomentPic();
    auto& centre = fnd::NotificationCenter::defaultCenter();
    observations_.push_back(centre.addObserver(kPhotoShootNotification, [this](const fnd::Notification&) { getPhotoShootEvent(); }));
    observations_.push_back(centre.addObserver(kVideoStartNotification, [this](const fnd::Notification&) { getVideoStartEvent(); }));
    observations_.push_back(centre.addObserver(kVideoStopNotification, [this](const fnd::Notification&) { getVideoEndEvent(); }));
    observations_.push_back(centre.addObserver(kShowTipsNotification, [this](const fnd::Notification& n) { getShowTipsEvent(n); }));
    observations_.push_back(centre.addObserver(kShowWarningNotification, [this](const fnd::Notification& n) { getShowWarningEvent(n); }));
    observations_.push_back(centre.addObserver(kZYRDeviceConnectionNotification,
                                               [this](const fnd::Notification& n) { receiverDeviceConnection(n); }));

    auto packs = ZYRPackManager::sharedInstance();
    // The untyped form: the flight controller's own copies of the two records come too.
    observations_.push_back(packs->listenPackClass(ZYROFDMPushOsdPack::staticPackClass(),
                                                   [this](const ZYRPackPtr& p) { listenOSDpacket(*p); }));
    observations_.push_back(packs->listenPackClass(ZYROFDMPushLowFreqOsdPack::staticPackClass(), [this](const ZYRPackPtr& p) {
        listenChanged(*p, home_, FrameTypeHome);
    }));
    observations_.push_back(packs->listenPackClass(ZYRGimbalPushGimbalAttiPack::staticPackClass(), [this](const ZYRPackPtr& p) {
        listenChanged(*p, gimbal_, FrameTypeGimbal);
    }));
    observations_.push_back(packs->listenPackClass(ZYRRCPushChannelParamsPack::staticPackClass(), [this](const ZYRPackPtr& p) {
        listenChanged(*p, rc_, FrameTypeRc);
    }));
    observations_.push_back(packs->listenPackClass(ZYRMCPushTripodStatePack::staticPackClass(), [this](const ZYRPackPtr& p) {
        listenChanged(*p, tripod_, FrameTypeTripod);
    }));
    observations_.push_back(packs->listenPackClass(ZYRCenterPushBatteryCommonInfoPack::staticPackClass(),
                                                   [this](const ZYRPackPtr& p) { listenChanged(*p, battery_, FrameTypeBattery); }));
    observations_.push_back(packs->listenPackClass(ZYRMCPushElectricityDataPack::staticPackClass(), [this](const ZYRPackPtr& p) {
        auto mc = std::dynamic_pointer_cast<ZYRMC>(ZYRProductManager::deviceByName(ZYRMC::typeName()));
        // Unlike the other pushes, this one is recorded only when a flight controller device
        // exists and its hideVersion is above zero; otherwise it is dropped.
        if (mc && mc->hideVersion() > 0) listenChanged(*p, pushedBattery_, FrameTypePushedBattery);
    }));
    getAircraftName();
    getAppVersion();
}

ZYRFlightRecordReceiverBinary::~ZYRFlightRecordReceiverBinary() { writer_->stop(); }

// ---------------------------------------------------------------- shared state

void ZYRFlightRecordReceiverBinary::setSimulatorIsOn(bool on) {
    ZYR_ASSERT_MAIN_THREAD();
    simulatorIsOn_ = on;
}

void ZYRFlightRecordReceiverBinary::setSimulatorHeight(float metres) {
    ZYR_ASSERT_MAIN_THREAD();
    simulatorHeight_ = metres;
}

void ZYRFlightRecordReceiverBinary::setSimulatorSpeeds(float horizontal, float vertical) {
    ZYR_ASSERT_MAIN_THREAD();
    simulatorHorizontalSpeed_ = horizontal;
    simulatorVerticalSpeed_ = vertical;
}

void ZYRFlightRecordReceiverBinary::setSimulatorYawAngleOppositeDrone(float degrees) {
    ZYR_ASSERT_MAIN_THREAD();
    simulatorYawAngleOppositeDrone_ = degrees;
}

void ZYRFlightRecordReceiverBinary::setRcLocation(std::optional<geo::Location> location) {
    ZYR_ASSERT_MAIN_THREAD();
    rcLocation_ = std::move(location);
}

// ---------------------------------------------------------------- helpers

std::int64_t ZYRFlightRecordReceiverBinary::getNowTimeStamp() {
    return static_cast<std::int64_t>(fnd::Clock::current().wallNow());
}

std::string ZYRFlightRecordReceiverBinary::getDateFromTimeStamp(std::int64_t secondsSince1970) {
    return flightRecordDateString(secondsSince1970);
}

void ZYRFlightRecordReceiverBinary::getAircraftName() {
    // The store is the app shell's; without it there is nobody to ask.
    if (!fnd::SingletonRegistry::instance().exists<ZYRDataManager>()) return;
    // The answer comes through the callback, so a record closed before it arrives carries the name
    // held until then. A failed read keeps the former name; a good one clears the buffer first, so
    // that a shorter name leaves no tail of a longer one.
    aircraftNameRead_ = ZYRDataManager::readByName(kParam_MC_AircraftName, [this](const std::shared_ptr<ZYRParamValue>& value, ParamState state) {
        if (state != ParamStateSuccess || !value) return;
        aircraftName_.fill(0);
        value->readBytesValue(aircraftName_.data(), static_cast<int>(aircraftName_.size()));
    });
}

void ZYRFlightRecordReceiverBinary::getAppVersion() {
    const std::string version = fnd::bundle::infoValue("CFBundleVersion");
    std::vector<std::string> parts;
    std::size_t from = 0;
    // The test is <= so that a trailing dot still yields an empty last part: "4.3." gives "4", "3"
    // and "", while an empty version gives one empty part.
    while (from <= version.size()) {
        const std::size_t dot = version.find('.', from);
        parts.push_back(version.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    // The first byte stays 1 and the parts fill the other three: "4.3.12" becomes 1, 4, 3, 12.
    // Parts after the third are ignored, and text that is no number counts as 0.
    appVersion_ = {1, 0, 0, 0};
    if (parts.size() < 3) return;
    for (std::size_t i = 0; i < 3; ++i)
        appVersion_[i + 1] = static_cast<std::uint8_t>(std::atoi(parts[i].c_str()));
}

bool ZYRFlightRecordReceiverBinary::detailFileOpen() const { return writer_->detailFileOpen; }
bool ZYRFlightRecordReceiverBinary::detailQueueWrite() const { return writer_->detailQueueWrite; }
int ZYRFlightRecordReceiverBinary::detailQueueCount() const { return writer_->queue().count(); }
bool ZYRFlightRecordReceiverBinary::isWriteDetailThreadRunning() const { return writer_->isWriteDetailThreadRunning; }

bool ZYRFlightRecordReceiverBinary::rcIsSlave() const {
    // Looks the remote controller logic up without creating it; while none exists the remote does
    // not count as a slave and recording is allowed.
    auto rc = fnd::SingletonRegistry::instance().existing<ZYRRCLogic>();
    return rc && rc->rcType() != 0;
}

bool ZYRFlightRecordReceiverBinary::pushStructIntoQueue(std::uint8_t type, const void* bytes, int size) {
    return writer_->queue().push(encodeFlightRecordFrame(type, bytes, size));
}

void ZYRFlightRecordReceiverBinary::startDetailThread(int fd) { writer_->start(fd, fileWritePathDetail_); }

// ---------------------------------------------------------------- pushes

template <class Record>
void ZYRFlightRecordReceiverBinary::listenChanged(const ZYRBasePack& pack, Record& stored, FlightRecordFrameType type) {
    // Compares the whole record byte by byte and queues it only on a change, so a repeated push
    // costs no queue slot. The stored copy moves only while a record is open, so it is the last
    // state handed to the queue and not the last one received.
    Record fresh;
    pack.getBytes(&fresh, static_cast<int>(sizeof fresh));
    if (!detailFileOpen() || std::memcmp(&fresh, &stored, sizeof fresh) == 0) return;
    stored = fresh;
    pushStructIntoQueue(type, &stored, static_cast<int>(sizeof stored));
}

void ZYRFlightRecordReceiverBinary::listenOSDpacket(const ZYRBasePack& pack) {
    // The copy is refreshed before the simulator and slave checks, so osd_ and everyMotor_ follow
    // the aircraft even when nothing is recorded.
    pack.getBytes(&osd_, static_cast<int>(sizeof osd_));
    const bool up = osd_.isMotorUp();
    everyMotor_ = up;
    if (simulatorIsOn_ || rcIsSlave()) return;
    // An edge against the last motor state acted on: 1 when the motors have just started, -1 when
    // they have just stopped, 0 without change.
    const int d = int(up) - int(motorflag_);
    const bool air = osd_.groundOrSky() == 2;
    // While the writer still finishes the previous file neither branch opens one. motorflag_ then
    // stays false, so the edge is still 1 at the next packet and the start is tried again.
    const bool idle = !detailFileOpen() && !detailQueueWrite();
    if (air && errorFileName_ && d == 1 && idle) {
        resumeRecord();
    } else if (d == 1 && idle) {
        startRecord();
    } else if (d == -1 && detailFileOpen()) {
        motorflag_ = false;
        closeRecord(true);
        errorFileName_.reset();
    }
    // Follows the motors only with a record open. If opening the file failed the flag stays false,
    // and the next packet with running motors tries once more.
    if (detailFileOpen()) motorflag_ = up;
    if (up && detailFileOpen()) telemetryFrame();
}

// Goes on with the file named by errorFileName_. The track, line count, start time and pictures
// are left as they are, so the next trailer covers the flight before and after the loss. A failed
// open keeps errorFileName_, and a later packet in the air can try again.
bool ZYRFlightRecordReceiverBinary::resumeRecord() {
    const int fd = ::open(errorFileName_->c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    DetailFilePrefix prefix{};
    const bool read = ::pread(fd, &prefix, sizeof prefix, 0) == static_cast<ssize_t>(sizeof prefix);
    // New frames overwrite the old trailer; a prefix without one appends.
    const bool fits = read && prefix.detailInfoOffsetFromHead >= static_cast<std::int64_t>(sizeof prefix);
    ::lseek(fd, fits ? prefix.detailInfoOffsetFromHead : 0, fits ? SEEK_SET : SEEK_END);
    fileWritePathDetail_ = *errorFileName_;
    errorFileName_.reset();
    writer_->detailFileOpen = true;
    writer_->detailQueueWrite = true;
    startDetailThread(fd);
    return true;
}

void ZYRFlightRecordReceiverBinary::startRecord() {
    // A new record gives up the interrupted one, which can no longer be resumed after this.
    errorFileName_.reset();
    recordTimeStamp_ = getNowTimeStamp();
    longitude_ = osd_.longitude * kFlightRecordDegreesPerRadian;
    latitude_ = osd_.latitude * kFlightRecordDegreesPerRadian;
    track_ = FlightRecordTrack{};
    recordLineCount_ = 0;
    // Both times begin at the same packet value, so the flight time is 0 until telemetryFrame
    // moves endTime_ on.
    startTime_ = endTime_ = osd_.lastFlightTime;
    droneType_ = static_cast<std::int8_t>(osd_.droneType);
    captureNum_ = 0;
    videoTime_ = 0;
    initMomentPic();
    resetGimbalCopy();
    const std::string path = fnd::files::join(fnd::container::documentsPath(),
                                              getDetailFilePrefix() + getDateFromTimeStamp(recordTimeStamp_) + kFlightRecordFileExtension);
    // The name is built from whole seconds, so a second start within the same second truncates the
    // file of the first.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    fileWritePathDetail_ = path;
    const DetailFilePrefix prefix{0, kDetailInfoLength, kDetailInfoFormatVersionWriter};
    // The prefix is queued before detailFileOpen lets the listeners add frames, so it stands at
    // the head of the file. Its first field is 0 because no trailer exists yet.
    writer_->queue().push(fnd::Data(&prefix, sizeof prefix));
    writer_->detailFileOpen = true;
    writer_->detailQueueWrite = true;
    startDetailThread(fd);
}

void ZYRFlightRecordReceiverBinary::telemetryFrame() {
    // The track must take in the packet before the custom-info frame is filled, because Hspeed and
    // Mileage come from that step.
    const float hs = track_.add(osd_);
    ++recordLineCount_;
    endTime_ = osd_.lastFlightTime;
    pushStructIntoQueue(FrameTypeOsd, &osd_, static_cast<int>(sizeof osd_));
    customInfo_.camereShoot = cameraShootHappen_ ? 1 : 0;
    customInfo_.videoShoot = videoState_;
    customInfo_.Hspeed = hs;
    customInfo_.Mileage = totalDistance();
    customInfo_.updateTimeStamp = getNowTimeStamp();
    pushStructIntoQueue(FrameTypeCustomInfo, &customInfo_, static_cast<int>(sizeof customInfo_));
    // The marks are cleared once queued, so an event shows in a single frame: a photo between two
    // packets sets camereShoot to 1 in the next frame and to 0 in the one after.
    cameraShootHappen_ = false;
    videoState_ = 0;
}

void ZYRFlightRecordReceiverBinary::closeRecord(bool motorStop) {
    DetailInfo info = freshDetailInfo();
    info.recordLineCount = recordLineCount_;
    info.recordTimeStamp = recordTimeStamp_;
    info.longitude = longitude_;
    info.latitude = latitude_;
    setDetailInfoTrack(info, track_);
    // Counted on the flight controller's own clock: a start at 1200 and a last packet at 1500 give
    // 300.
    info.flightTime = endTime_ - startTime_;
    info.captureNum = captureNum_;
    info.videoTime = videoTime_;
    std::memcpy(info.boardNum, boardNum_.data(), sizeof info.boardNum);
    info.droneType = droneType_;
    std::memcpy(info.aircraftName, aircraftName_.data(), sizeof info.aircraftName);
    if (motorStop) {
        std::memcpy(info.cameraSN, cameraSN_.data(), sizeof info.cameraSN);
        std::memcpy(info.rcSN, rcSN_.data(), sizeof info.rcSN);
        std::memcpy(info.batterySN, batterySN_.data(), sizeof info.batterySN);
        std::memcpy(info.appVersion, appVersion_.data(), sizeof info.appVersion);
    }
    // One buffer: the marker, pictures, crops and trailer are written whole or dropped whole.
    fnd::Data block(&kMomentImageCheckSum, sizeof kMomentImageCheckSum);
    std::vector<std::vector<std::uint8_t>> crops;
    // Full pictures come first in slot order, then the crops in the same order, then the trailer.
    // With slots 0 and 1 filled the block is marker, picture 0, picture 1, crop 0, crop 1,
    // trailer. The pictures have no separators, so the lengths noted in the trailer are what tells
    // them apart, and the order here must match them.
    for (std::size_t slot = 0; slot < 4; ++slot) {
        if (!savedMomentPic_[slot]) continue;
        const auto jpeg = savedMomentPic_[slot]->jpegData(kMomentPicJpegQuality);
        block.append(jpeg.data(), jpeg.size());
        info.momentPicImageBufferLen[slot] = static_cast<std::int32_t>(jpeg.size());
        info.momentPicLongitude[slot] = momentPicLongitude_[slot];
        info.momentPicLatitude[slot] = momentPicLatitude_[slot];
    }
    for (std::size_t slot = 0; slot < 4; ++slot) {
        if (!savedMomentPic_[slot]) continue;
        auto crop = centredSquare(*savedMomentPic_[slot]);
        // A crop that could not be made adds no bytes and is noted with length 0, so the lengths
        // still match the block.
        const auto jpeg = crop ? crop->jpegData(kMomentPicJpegQuality) : std::vector<std::uint8_t>{};
        block.append(jpeg.data(), jpeg.size());
        info.momentPicShrinkImageBufferLen[slot] = static_cast<std::int32_t>(jpeg.size());
    }
    block.append(&info, sizeof info);
    writer_->queue().push(std::move(block));
    // Cleared only after the closing block has been offered to the queue, since the writer thread
    // shares this flag.
    writer_->detailFileOpen = false;
}

// ---------------------------------------------------------------- events

void ZYRFlightRecordReceiverBinary::noteMomentPosition() {
    // Kept in the packet's radians, unlike longitude_ and latitude_, which startRecord converts to
    // degrees.
    momentSavedLongitude_ = osd_.longitude;
    momentSavedLatitude_ = osd_.latitude;
}

void ZYRFlightRecordReceiverBinary::askSnapshot() {
    std::weak_ptr<ZYRFlightRecordReceiverBinary> weak = weak_from_this();
    // The snapshot may come on the drawing thread.
    VideoPreviewer::instance()->snapshotPreview([weak](const gl::ImagePtr& image) {
        if (!image || image->empty()) return;
        auto picture = ui::Image::fromRGBA(image->rgba.data(), image->width, image->height);
        // setFlightRecordMomentPic insists on the main thread, hence the hop. The weak pointer
        // lets a late snapshot find the receiver gone and do nothing.
        dispatch::asyncMain([weak, picture] {
            if (auto self = weak.lock()) self->setFlightRecordMomentPic(picture);
        });
    });
}

void ZYRFlightRecordReceiverBinary::getPhotoShootEvent() {
    if (!detailFileOpen()) return;
    noteMomentPosition();
    // Each photo during an open record is counted, but the frame mark and the snapshot also need
    // the motors to be running.
    ++captureNum_;
    if (!motorflag_) return;
    cameraShootHappen_ = true;
    std::weak_ptr<ZYRFlightRecordReceiverBinary> weak = weak_from_this();
    // The position was noted at the shot itself; only the picture waits for the delay.
    dispatch::afterMain(kPhotoSnapshotDelaySeconds, [weak] {
        if (auto self = weak.lock()) self->askSnapshot();
    });
}

void ZYRFlightRecordReceiverBinary::getVideoStartEvent() {
    if (!detailFileOpen()) return;
    noteMomentPosition();
    if (!motorflag_) return;
    // 1 marks a start and 2 a stop in the next custom-info frame; telemetryFrame sets it back to
    // 0.
    videoState_ = 1;
    // A repeated start keeps the first start time, so the clip is measured from its real
    // beginning.
    if (!isVideoOn_) {
        videoStartTime_ = osd_.lastFlightTime;
        isVideoOn_ = true;
    }
    askSnapshot();
}

void ZYRFlightRecordReceiverBinary::getVideoEndEvent() {
    if (!detailFileOpen()) return;
    noteMomentPosition();
    if (!motorflag_) return;
    videoState_ = 2;
    if (isVideoOn_) {
        // Adds this clip to the record's total: a start at 100 and a stop at 160 add 60. A stop
        // without a start adds nothing.
        videoTime_ += osd_.lastFlightTime - videoStartTime_;
        isVideoOn_ = false;
    }
    askSnapshot();
}

void ZYRFlightRecordReceiverBinary::setFlightRecordMomentPic(const ui::ImagePtr& image) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!image) return;
    // The first four pictures take the free slots in order. After that a random number from 0 to 5
    // decides: 0 to 3 replaces that slot, 4 or 5 drops the new picture, so about two of three
    // later pictures are kept.
    int slot = -1;
    for (int i = 0; i < 4 && slot < 0; ++i)
        if (!momentPicSetFlag_[static_cast<std::size_t>(i)]) slot = i;
    if (slot < 0) {
        slot = std::rand() % 6;
        if (slot > 3) return;
    }
    const auto s = static_cast<std::size_t>(slot);
    savedMomentPic_[s] = image;
    momentPicSetFlag_[s] = true;
    momentPicLongitude_[s] = momentSavedLongitude_;
    momentPicLatitude_[s] = momentSavedLatitude_;
}

void ZYRFlightRecordReceiverBinary::initMomentPic() {
    savedMomentPic_ = {};
    momentPicSetFlag_ = {};
    momentPicLongitude_ = {};
    momentPicLatitude_ = {};
}

void ZYRFlightRecordReceiverBinary::resetGimbalCopy() {
    // Zeroing makes the next gimbal push differ from the copy, unless it is the same zero state,
    // so a new record gets its own gimbal frame. The calibration state is carried over the reset.
    const bool calibrated = gimbal_.calibrationState();
    std::memset(&gimbal_, 0, sizeof gimbal_);
    gimbal_.setCalibrationState(calibrated);
}

void ZYRFlightRecordReceiverBinary::getShowTipsEvent(const fnd::Notification& note) { queueText(note, FrameTypeTips); }
void ZYRFlightRecordReceiverBinary::getShowWarningEvent(const fnd::Notification& note) { queueText(note, FrameTypeWarning); }

void ZYRFlightRecordReceiverBinary::queueText(const fnd::Notification& note, FlightRecordFrameType type) {
    const auto* text = note.objectAs<std::string>();
    if (!detailFileOpen() || !text) return;
    // Readers take the length byte as signed: cut at a whole character.
    const std::string_view cut = cutUtf8(*text, kFlightRecordMaxPayload);
    pushStructIntoQueue(type, cut.data(), static_cast<int>(cut.size()));
}

void ZYRFlightRecordReceiverBinary::receiverDeviceConnection(const fnd::Notification& note) {
    const auto* name = note.objectAs<std::string>();
    if (!name || *name != ZYRMC::typeName()) return;
    // A note without "isConnected" is handled like a lost connection.
    const fnd::Value* connected = note.userInfo.find("isConnected");
    if (connected && connected->toBool()) {
        getAircraftName();
        getAppVersion();
        motorflag_ = false;
        // Ends an open record without its closing block; the reader rebuilds it.
        writer_->detailFileOpen = false;
        return;
    }
    if (!detailFileOpen()) return;
    // Remembered before closing, so that listenOSDpacket can resume this file. With motorflag_
    // false, the first packet with running motors counts as a start again: in the air it resumes
    // the file, on the ground it begins a new one.
    errorFileName_ = fileWritePathDetail_;
    motorflag_ = false;
    closeRecord(false);
}
