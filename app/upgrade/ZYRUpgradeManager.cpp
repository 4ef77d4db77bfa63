/*
 * Runs two kinds of firmware upgrade. In sky mode it only sends start, pause, cancel and terminate
 * actions and follows the status the aircraft pushes back. Otherwise it transfers a list of images
 * itself, and each reply handler starts the next step: load the image, request entry, poll for
 * readiness, agree a block size, send the blocks, finish, then take the next image. The steps
 * share the current image, the block index and the retry counters, so one packet is outstanding
 * per run. A run number, raised at each start and end, makes late replies, loads and timers of an
 * earlier run do nothing.
 */
#include "app/upgrade/ZYRUpgradeManager.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/upgrade/ZYRFirmware.h"
#include "app/upgrade/ZYRFirmwarePack.h"
#include "crypto/Md5.h"
#include "dispatch/Dispatch.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "fnd/RunLoop.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "ui/Strings.h"

namespace {

// The result by which a block reply asks for the transfer to go on from an index it carries,
// instead of counting as a failed attempt.
constexpr std::uint8_t kResultResync = 240;
constexpr std::size_t kBlockHeaderSize = 7;  // encryption type, u32 index, u16 size

// The string-table keys by the low four bits of a module id (0 has none).
constexpr const char* kModuleNameKeys[16] = {
    nullptr,
    "ZYRDevice_Camera",
    "ZYRDevice_Mobile",
    "ZYRDevice_MC",
    "ZYRDevice_Gimbal",
    "ZYRDevice_Center",
    "ZYRDevice_RC",
    "ZYRDevice_Wifi",
    "ZYRDevice_AirDM368",
    "ZYRDevice_AirOFDM",
    "ZYRDevice_PC",
    "ZYRDevice_Battery",
    "ZYRDevice_ElectricallyControll",
    "ZYRDevice_GroundDM368",
    "ZYRDevice_GroundOFDM",
    "ZYRDevice_AirConvert",
};

std::string upgradeVersionText(const std::uint8_t* v) {
    return fnd::format("%d.%d.%d.%d", static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                       static_cast<int>(v[3]));
}

// Records cut from a body, a shorter remainder ignored.
template <class Record>
std::vector<std::shared_ptr<Record>> upgradeRecordsOf(const ZYRPackPtr& pack) {
    // The stride is the record type's own size: a 25-byte body holds three 8-byte status records
    // with one byte left over, or two 10-byte module records with five left over. A null pack or
    // an empty body gives an empty list, which the callers treat as nothing received.
    std::vector<std::shared_ptr<Record>> out;
    if (!pack || !pack->body() || pack->bodyLength() <= 0) return out;
    const std::size_t n = static_cast<std::size_t>(pack->bodyLength());
    for (std::size_t at = 0; at + Record::kRecordSize <= n; at += Record::kRecordSize) {
        if (auto r = Record::initWithData(fnd::ByteView(pack->body() + at, Record::kRecordSize))) out.push_back(r);
    }
    return out;
}

fnd::Error upgradeErrorOf(std::int64_t code) { return fnd::Error{ZYRUpgradeManager::kUpgradeErrorDomain, code, {}}; }

}  // namespace

// ---- records -----------------------------------------------------------------

std::shared_ptr<ZYRUpgradeModule> ZYRUpgradeModule::initWithData(fnd::ByteView data) {
    // The exact length matters because the copy below fills a fixed array: a longer view would run
    // past its end, and a shorter one would leave fields at zero that look like real values.
    if (data.size() != kRecordSize) return nullptr;
    auto m = std::make_shared<ZYRUpgradeModule>();
    std::copy(data.begin(), data.end(), m->mUpgradeModule_.begin());
    return m;
}

std::uint32_t ZYRUpgradeModule::firmwareSize() const {
    // Bytes 6 to 9 are little-endian, and each is widened before its shift so that the top byte
    // does not land in a signed int's sign bit. For example 00 10 02 00 gives 0x00021000, or
    // 135168.
    const auto& r = mUpgradeModule_;
    return static_cast<std::uint32_t>(r[6]) | static_cast<std::uint32_t>(r[7]) << 8 |
           static_cast<std::uint32_t>(r[8]) << 16 | static_cast<std::uint32_t>(r[9]) << 24;
}

std::string ZYRUpgradeModule::firmwareVersion() const { return upgradeVersionText(mUpgradeModule_.data() + 2); }

std::string ZYRUpgradeModule::moduleNameFromId(std::uint8_t moduleId) {
    // The mask keeps the index within the 16 keys. An id of 0x23 looks up entry 3, while 0x20
    // falls on the null entry 0 and is reported with the whole id, as 32.
    const char* key = kModuleNameKeys[moduleId & 0x0F];
    if (!key) return fnd::format("Unknow device:%d", static_cast<int>(moduleId));
    return ui::localizedString(key);
}

std::uint32_t ZYRUpgradeModule::typeOfFirmware(std::uint8_t code) {
    switch (code) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    default: return 3;
    }
}

std::shared_ptr<ZYRModuleStatus> ZYRModuleStatus::initWithData(fnd::ByteView data) {
    if (data.size() != kRecordSize) return nullptr;
    auto s = std::make_shared<ZYRModuleStatus>();
    std::copy(data.begin(), data.end(), s->mStatus_.begin());
    return s;
}

std::int32_t ZYRModuleStatus::upgradeStatus() const {
    // The byte is read as signed, so 0xFF becomes -1 and falls outside 0 to 2 like any other
    // unknown value. The resulting 3 is not 0, so a module with an unknown status keeps
    // onReceiveUpgradeStatus from seeing everything as idle.
    const auto v = static_cast<std::int8_t>(mStatus_[6]);
    return v >= 0 && v <= 2 ? v : 3;
}

// ---- the manager ---------------------------------------------------------------

ZYRUpgradeManager::ZYRUpgradeManager() = default;

ZYRUpgradeManager::~ZYRUpgradeManager() {
    // The destructor can run while a poll is pending because the timer's closure holds the manager
    // only weakly; a strong capture there would keep the manager alive until the timer fired.
    if (pollTimer_) pollTimer_->invalidate();
}

std::shared_ptr<ZYRUpgradeManager> ZYRUpgradeManager::create() {
    // The constructor is private, so make_shared cannot reach it. Listening starts only after the
    // shared_ptr exists, because startListenUpgradeStatus calls shared_from_this, which throws
    // when no shared_ptr owns the object yet.
    std::shared_ptr<ZYRUpgradeManager> m(new ZYRUpgradeManager());
    m->startListenUpgradeStatus();
    return m;
}

void ZYRUpgradeManager::startListenUpgradeStatus() {
    // The handler captures the weak pointer, so it does not itself keep the manager alive and a
    // push arriving after its end is dropped.
    std::weak_ptr<ZYRUpgradeManager> weak = weak_from_this();
    ZYRPackManager::sharedInstance()->addListenPackClass(
        ZYRCommonUpgradePushStatusPack::staticPackClass(), shared_from_this(), [weak](const ZYRPackPtr& pack) {
            if (auto self = weak.lock()) self->onReceiveUpgradeStatus(pack);
        });
}

void ZYRUpgradeManager::stopListenUpgradeStatus() {
    ZYRPackManager::sharedInstance()->removeListenPackClass(ZYRCommonUpgradePushStatusPack::staticPackClass(), this);
}

void ZYRUpgradeManager::onReceiveUpgradeStatus(const ZYRPackPtr& pack) {
    const auto records = upgradeRecordsOf<ZYRModuleStatus>(pack);
    if (records.empty()) return;
    // The delegate gets the records before the state below is cleared, so inside this callback
    // upgradeMode() and isUpgrading() still show the values from before this push.
    if (auto d = delegate()) d->upgradeManagerDidUpdateSkyModulesStatus(*this, records);
    // A single module with a status other than 0 keeps the mode and the flag as they are. The
    // empty case has already returned above; all_of is true for an empty range, so without that
    // return an empty push would count as all idle.
    const bool allIdle = std::all_of(records.begin(), records.end(),
                                     [](const auto& r) { return r->upgradeStatus() == 0; });
    if (allIdle) {
        mUpgradeMode_ = kModeNone;
        isUpgrading_ = false;  // the aircraft is done with it
    }
}

void ZYRUpgradeManager::onReceiveUpgradeRequest(const ZYRPackPtr& pack) {
    // The stored list is replaced even when the pack yields no records, but then the mode stays as
    // it was and the delegate is not told.
    mUpgradeModules_ = upgradeRecordsOf<ZYRUpgradeModule>(pack);
    if (mUpgradeModules_.empty()) return;
    // The mode turns to kModeSky only after this call returns, so a delegate that reads
    // upgradeMode() inside the callback still gets the previous mode.
    if (auto d = delegate()) d->upgradeManagerDidReceivedSkyModuleUpgradeRequest(*this, mUpgradeModules_);
    mUpgradeMode_ = kModeSky;
}

void ZYRUpgradeManager::onReceiveUpgradeCompleted(const ZYRPackPtr& pack) {
    if (!pack || pack->result() != 0) return;
    // The first body byte becomes the error code handed to the delegate. The response is sent
    // before that callback and carries the notice's own sequence number, which ties it to this
    // notice.
    const std::uint8_t code = pack->u8At(0);
    ZYRPackManager::sharedInstance()->sendPack(ZYRCommonUpgradeCompletedPack::createResponseSeqNum(pack->seqNum()));
    isUpgrading_ = false;
    if (auto d = delegate()) d->upgradeManagerDidEndUpgradeModuleWithError(*this, upgradeErrorOf(code));
}

bool ZYRUpgradeManager::setUpgradeMode(std::uint32_t mode) {
    // A mode that has been chosen cannot be swapped here: with kModeGround set, a call with
    // kModeSky gives false and changes nothing. The way back to kModeNone is a status push in
    // which all modules are idle.
    if (isUpgrading_ || mUpgradeMode_ != kModeNone) return false;
    mUpgradeMode_ = mode;
    return true;
}

// ---- dispatch --------------------------------------------------------------------

void ZYRUpgradeManager::startUpgrade(Completion completion) {
    if (isUpgrading_ || mUpgradeMode_ == kModeNone) {
        if (completion) completion(false);
        return;
    }
    if (mUpgradeMode_ == kModeGround) startGroundUpgrade(std::move(completion));
    else if (mUpgradeMode_ == kModeSky) startSkyUpgrade(std::move(completion));
}

void ZYRUpgradeManager::cancelUpgrade(Completion completion) {
    if (mUpgradeMode_ == kModeSky) sendSkyAction(UpgradeActionCancel, std::move(completion));
    else if (mUpgradeMode_ == kModeGround && completion) completion(false);  // cancelGroundUpgrade
}

void ZYRUpgradeManager::pauseUpgrade(Completion completion) {
    if (mUpgradeMode_ == kModeSky) sendSkyAction(UpgradeActionPause, std::move(completion));
    else if (mUpgradeMode_ == kModeGround && completion) completion(false);  // pauseGroundUpgrade
}

void ZYRUpgradeManager::terminateUpgrade(Completion completion) {
    if (mUpgradeMode_ == kModeSky) sendSkyAction(UpgradeActionTerminate, std::move(completion));
    else if (mUpgradeMode_ == kModeGround && completion) completion(false);  // terminateGroundUpgrade
}

void ZYRUpgradeManager::startSkyUpgrade(Completion completion) { sendSkyAction(UpgradeActionStart, std::move(completion)); }

void ZYRUpgradeManager::sendSkyAction(std::uint32_t action, Completion completion) {
    // Unlike sendStep, this reply is not tied to run_, since a sky action is not part of the image
    // transfer; it is dropped only when the manager is gone, and then the completion is not called
    // either.
    std::weak_ptr<ZYRUpgradeManager> weak = weak_from_this();
    ZYRPackManager::sharedInstance()->sendPack(
        ZYRCommonUpgradeSetActionPack::createWithAction(action),
        [weak, action, completion = std::move(completion)](const ZYRPackPtr& reply, unsigned state) {
            auto self = weak.lock();
            if (!self) return;
            // The flag follows what the aircraft accepted, not what was asked: a timeout or a
            // nonzero result leaves isUpgrading_ alone and reports false. An accepted pause also
            // leaves it set, as the upgrade is still open.
            const bool ok = state == PackStateReplied && reply && reply->result() == 0;
            if (ok && action == UpgradeActionStart) self->isUpgrading_ = true;
            if (ok && (action == UpgradeActionCancel || action == UpgradeActionTerminate)) self->isUpgrading_ = false;
            if (completion) completion(ok);
        });
}

// ---- preparing images --------------------------------------------------------------

void ZYRUpgradeManager::startUpgradeWithFirmwarePack(const std::shared_ptr<ZYRFirmwarePack>& pack) {
    ZYR_ASSERT_MAIN_THREAD();
    auto list = pack ? pack->getSplitedFirmwareList() : std::nullopt;
    mFirmwareList_ = list ? std::move(*list) : ZYRFirmwareList{};
    if (mFirmwareList_.empty()) return;
    // The pack is kept for the whole run because the list may hold only entries; an image's bytes
    // are read through the pack when its turn comes.
    pack_ = pack;
    groundImage_ = false;
    if (auto d = delegate()) d->upgradeManagerDidPrepareUpgradeModules(*this, nullptr);
    upgradeStarted();
}

void ZYRUpgradeManager::startGroundUpgrade(Completion completion) {
    ZYR_ASSERT_MAIN_THREAD();
    mFirmwareList_.clear();
    pack_.reset();
    groundImage_ = false;
    // Only the file's size here; its bytes and MD5 come with its turn, off the main thread.
    std::error_code ec;
    const std::filesystem::path path(groundUpgradeFilePath_);
    // The error_code overloads are used so that a missing or unreadable path does not throw. An
    // empty path is ruled out first, and a failure in file_size shows up in ec, which the next
    // test checks before the size is trusted.
    const bool regular = !groundUpgradeFilePath_.empty() && std::filesystem::is_regular_file(path, ec);
    const std::uintmax_t size = regular ? std::filesystem::file_size(path, ec) : 0;
    if (regular && !ec && size <= kZYRFirmwareMaxImageSize) {
        // This entry carries only the length, so that the list has an image to hand out. Its MD5
        // is filled in by currentFirmwareLoaded, and the file must still have this length when it
        // is read.
        ZYRFirmwareEntry entry{};
        entry.mDataLength = entry.mDataOriginLength = static_cast<std::uint32_t>(size);
        mFirmwareList_.push_back(std::make_shared<ZYRFirmware>(entry));
        groundImage_ = true;
    }
    if (mFirmwareList_.empty()) {
        if (completion) completion(false);
        return;
    }
    if (auto d = delegate()) d->upgradeManagerDidPrepareUpgradeModules(*this, nullptr);
    upgradeStarted();
    // True means that the run has begun, not that the image has arrived; the outcome comes later
    // through the delegate's end callback.
    if (completion) completion(true);
}

void ZYRUpgradeManager::upgradeStarted() {
    // The number is raised before anything is sent, so replies still due from an earlier run no
    // longer match and cannot move the new run's index or counters.
    ++run_;
    resetFirmwareIndex();
    upgradeNext();
}

void ZYRUpgradeManager::resetFirmwareIndex() {
    // The index starts one before the first image because getNextFirmware advances it before
    // reading the list.
    mCurrentFirmwareIndex_ = -1;
    mCurrentFirmware_.reset();
    currentData_.reset();
}

std::shared_ptr<ZYRFirmware> ZYRUpgradeManager::getNextFirmware() {
    // With two images the index goes -1, 0, 1; the next call finds 1 + 1 >= 2 and returns null
    // without advancing, which upgradeNext takes as the end of the list.
    if (mCurrentFirmwareIndex_ + 1 >= static_cast<std::int32_t>(mFirmwareList_.size())) return nullptr;
    ++mCurrentFirmwareIndex_;
    return mFirmwareList_[static_cast<std::size_t>(mCurrentFirmwareIndex_)];
}

// The ground file's bytes and their digest; or the image's own bytes, or
// else the pack's read of them, checked against the entry's size and MD5.
std::optional<ZYRUpgradeManager::LoadedImage> ZYRUpgradeManager::readFirmwareImage(
    const ZYRFirmware& f, const std::shared_ptr<ZYRFirmwarePack>& pack, const std::string& groundPath) {
    std::optional<fnd::Data> bytes;
    if (!groundPath.empty()) bytes = fnd::files::readRegularFile(groundPath, kZYRFirmwareMaxImageSize);
    else if (!f.data().empty()) bytes = f.data();
    else if (f.firmwareSize() == 0) bytes = fnd::Data{};
    else if (pack) bytes = pack->dataOfFirmware(f);  // checked against the MD5 as it is read
    // The size is compared again for whichever source was used. It catches a ground file that grew
    // or shrank since startGroundUpgrade measured it, and keeps the firmwareSize announced to the
    // device equal to the bytes that are sent.
    if (!bytes || bytes->size() != f.firmwareSize() || bytes->size() > kZYRFirmwareMaxImageSize) return std::nullopt;
    LoadedImage image{std::move(*bytes), f.md5()};
    // The ground file has no digest to be checked against, so its own is computed here. Bytes held
    // by the image itself are verified at this point, since they did not go through the pack's
    // check.
    if (!groundPath.empty()) image.digest = crypto::md5(image.bytes.view());
    else if (!f.data().empty() && crypto::md5(image.bytes.view()) != f.md5()) return std::nullopt;
    return image;
}

void ZYRUpgradeManager::loadCurrentFirmwareData() {
    loadingFirmware_ = true;
    std::weak_ptr<ZYRUpgradeManager> weak = weak_from_this();
    // Everything the read needs is captured by value, so the worker does not touch the manager's
    // members while the main thread may change them.
    dispatch::globalQueue()->async([weak, run = run_, firmware = mCurrentFirmware_, pack = pack_,
                                    groundPath = groundImage_ ? groundUpgradeFilePath_ : std::string()] {
        auto image = readFirmwareImage(*firmware, pack, groundPath);
        dispatch::asyncMain([weak, run, image = std::move(image)]() mutable {
            // The weak pointer is locked only here on the main queue, so the worker never holds
            // what could be the last reference. The run is compared before the image is accepted,
            // so an image loaded for an ended run is thrown away.
            auto self = weak.lock();
            if (self && self->run_ == run) self->currentFirmwareLoaded(std::move(image));
        });
    });
}

void ZYRUpgradeManager::currentFirmwareLoaded(std::optional<LoadedImage> image) {
    loadingFirmware_ = false;
    if (!image) {
        upgradeError(kErrorImageData);
        return;
    }
    if (groundImage_) {
        // The ground file is its own reference: its entry takes the MD5 of what was read.
        ZYRFirmwareEntry entry{};
        entry.mDataLength = entry.mDataOriginLength = static_cast<std::uint32_t>(image->bytes.size());
        std::memcpy(entry.mMD5, image->digest.data(), image->digest.size());
        mCurrentFirmware_ = std::make_shared<ZYRFirmware>(entry);
        // The list entry is replaced together with the current firmware so that both name the same
        // object. The finish packet takes its digest from this entry, so leaving the old one in
        // place would send an MD5 that was never computed.
        mFirmwareList_[static_cast<std::size_t>(mCurrentFirmwareIndex_)] = mCurrentFirmware_;
    }
    currentData_ = std::make_shared<const fnd::Data>(std::move(image->bytes));
    if (auto d = delegate()) {
        d->upgradeManagerDidStartUpgradeModule(*this, mCurrentFirmware_);
        d->upgradeManagerDidUpgradModule(*this, mCurrentFirmware_, 0);
    }
    // The target must be set before the enter request, which addresses its packet with it, as do
    // all the later steps.
    resetUpgradeTarget(*mCurrentFirmware_);
    requestForEnterUpgradeMode();
}

void ZYRUpgradeManager::upgradeNext() {
    // With -1 here, the first transferBlock of this image computes block 0. The old image is let
    // go before the next is loaded, so two are not held by the manager at once.
    mCurrentBlockIndex_ = -1;
    currentData_.reset();
    mCurrentFirmware_ = getNextFirmware();
    if (!mCurrentFirmware_) {
        upgradeCompleted();
        return;
    }
    loadCurrentFirmwareData();
}

void ZYRUpgradeManager::resetUpgradeTarget(const ZYRFirmware&) { mUpgradeTarget_ = kUpgradeTarget; }

// ---- steps -------------------------------------------------------------------------

void ZYRUpgradeManager::sendStep(const ZYRPackPtr& pack,
                                 std::function<void(ZYRUpgradeManager&, const ZYRPackPtr&, unsigned)> step) {
    std::weak_ptr<ZYRUpgradeManager> weak = weak_from_this();
    const std::uint64_t run = run_;
    ZYRPackManager::sharedInstance()->sendPack(pack, [weak, run, step = std::move(step)](const ZYRPackPtr& reply,
                                                                                       unsigned state) {
        // The run was noted when the packet was sent. If it went out in run 5 and endUpgrade has
        // since made it 6, the reply is ignored. The locked pointer also keeps the manager alive
        // while the step runs.
        auto self = weak.lock();
        if (self && self->run_ == run) step(*self, reply, state);
    });
}

void ZYRUpgradeManager::requestForEnterUpgradeMode() {
    auto pack = ZYRCommonUpgradeRequestEnterPack::createWithReceiver(static_cast<std::uint8_t>(mUpgradeTarget_));
    pack->requestBody()->encryptionType = mCurrentFirmware_->encryptionType();
    sendStep(pack, [](ZYRUpgradeManager& m, const ZYRPackPtr&, unsigned state) {
        // Any reply moves on, whatever its result, since readiness is settled by the query that
        // follows. Only a missing reply uses up a retry: with the counter at 3 the request goes
        // out up to four times before kErrorEnter.
        if (state == PackStateReplied) {
            m.mRequestEnterRetryTime_ = kStepRetries;
            m.mWaitTimeTicks_ = kReadinessPolls;
            m.queryDeviceStatus();
        } else if (m.mRequestEnterRetryTime_ > 0) {
            --m.mRequestEnterRetryTime_;
            m.requestForEnterUpgradeMode();
        } else {
            m.upgradeError(kErrorEnter);
        }
    });
}

void ZYRUpgradeManager::queryDeviceStatus() {
    auto pack = ZYRCommonQueryDeviceStatePack::createWithDeviceID(static_cast<std::uint8_t>(mUpgradeTarget_));
    sendStep(pack, [](ZYRUpgradeManager& m, const ZYRPackPtr& reply, unsigned state) {
        // A reply too short to carry the ready bit is not ready.
        const bool ready = state == PackStateReplied && reply && reply->result() == 0 && reply->bodyLength() >= 2 &&
                           (reply->body()[1] & 0x01) != 0;
        if (ready) {
            m.enterUpgradeMode();
            return;
        }
        // A lost or refused query counts as one poll, just like a clear ready bit. Starting from
        // 50, the fiftieth unready answer brings the count to 0 and ends the run, after 49 waits
        // between the queries.
        if (--m.mWaitTimeTicks_ < 1) {
            m.upgradeError(kErrorNotReady);
            return;
        }
        std::weak_ptr<ZYRUpgradeManager> weak = m.weak_from_this();
        const std::uint64_t run = m.run_;
        // The timer fires once, and a new one is made only after the next answer, so queries do
        // not pile up when replies are slow.
        m.pollTimer_ = fnd::Timer::scheduled(kReadinessInterval, false, [weak, run](fnd::Timer&) {
            auto self = weak.lock();
            if (self && self->run_ == run) self->queryDeviceStatus();
        });
    });
}

void ZYRUpgradeManager::enterUpgradeMode() { requestForReceiveFirmwareData(); }

void ZYRUpgradeManager::requestForReceiveFirmwareData() {
    auto pack = ZYRCommonUpgradeRequestReceivePack::createWithReceiver(static_cast<std::uint8_t>(mUpgradeTarget_));
    pack->requestBody()->encryptionType = mCurrentFirmware_->encryptionType();
    pack->requestBody()->firmwareSize = mCurrentFirmware_->firmwareSize();
    sendStep(pack, [](ZYRUpgradeManager& m, const ZYRPackPtr& reply, unsigned state) {
        // A block size of 0 would send empty blocks for ever; one past a
        // frame's room could not be sent at all.
        std::uint32_t s = 0;
        // The block size is little-endian in the first two body bytes: F4 01 gives 500. A refused,
        // short or missing reply leaves s at 0 and so shares the retry path with an unusable size.
        if (state == PackStateReplied && reply && reply->result() == 0 && reply->bodyLength() >= 2)
            s = static_cast<std::uint32_t>(reply->body()[0]) | static_cast<std::uint32_t>(reply->body()[1]) << 8;
        if (s > 0 && s <= kMaxBlockSize) {
            m.mRequestReceiveRetryTime_ = kStepRetries;
            m.mCurrentTransBlockSize_ = s;  // setCurrentTransBlockSize
            m.transferBlock();
        } else if (m.mRequestReceiveRetryTime_ > 0) {
            --m.mRequestReceiveRetryTime_;
            m.requestForReceiveFirmwareData();
        } else {
            m.upgradeError(kErrorReceive);
        }
    });
}

std::int32_t ZYRUpgradeManager::getProgress() const {
    const std::uint64_t size = mCurrentFirmware_->firmwareSize();
    if (mCurrentBlockIndex_ < 0 || size == 0) return 0;
    // Counts the bytes that lie before the current block: at index 2 with blocks of 1000 in a
    // 2500-byte image, 2000 * 100 / 2500 gives 80. The minimum caps the result at 100 when a
    // resync index points past the end.
    const std::uint64_t done = std::min<std::uint64_t>(size, mCurrentTransBlockSize_ * static_cast<std::uint64_t>(mCurrentBlockIndex_));
    return static_cast<std::int32_t>(done * 100 / size);
}

void ZYRUpgradeManager::transferBlock() {
    if (auto d = delegate()) d->upgradeManagerDidUpgradModule(*this, mCurrentFirmware_, getProgress());
    // getNextBlock: the offset in 64 bits, so no index a device sends can
    // wrap it; at or past the end there is no block and the finish follows.
    const std::uint64_t next = static_cast<std::uint64_t>(mCurrentBlockIndex_ + 1);
    // An index of -1 gives offset 0. With blocks of 1000 in a 2500-byte image, indices 0 to 2
    // start inside it, and index 3 starts at 3000 and leads to the finish. An empty image goes
    // there at once, without sending a block.
    const std::uint64_t offset = next * mCurrentTransBlockSize_;
    if (!currentData_ || offset >= currentData_->size()) {
        writeFirmwareCompleted();
        return;
    }
    mCurrentBlockIndex_ = static_cast<std::int64_t>(next);  // resetBlockIndex
    writeFirmwareBlockData();
}

void ZYRUpgradeManager::writeFirmwareBlockData() {
    const std::uint32_t s = mCurrentTransBlockSize_;
    const std::uint64_t index = static_cast<std::uint64_t>(mCurrentBlockIndex_);
    const std::uint64_t offset = index * s;
    // Relies on transferBlock having placed the offset inside the image; otherwise the subtraction
    // would wrap. In a 2500-byte image sent in blocks of 1000, block 2 copies the last 500 bytes
    // and the rest of the buffer stays zero.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(s, currentData_->size() - offset));
    // Only this block's bytes are copied (into the request), never the image.
    blockBuffer_.assign(kBlockHeaderSize + s, 0);
    blockBuffer_[0] = mCurrentFirmware_->encryptionType();
    const auto i32 = static_cast<std::uint32_t>(index);
    blockBuffer_[1] = static_cast<std::uint8_t>(i32);
    blockBuffer_[2] = static_cast<std::uint8_t>(i32 >> 8);
    blockBuffer_[3] = static_cast<std::uint8_t>(i32 >> 16);
    blockBuffer_[4] = static_cast<std::uint8_t>(i32 >> 24);
    // The size field carries the agreed block size for the last block too, matching the
    // zero-filled length that is sent rather than the count of image bytes in it.
    blockBuffer_[5] = static_cast<std::uint8_t>(s);
    blockBuffer_[6] = static_cast<std::uint8_t>(s >> 8);
    std::memcpy(blockBuffer_.data() + kBlockHeaderSize, currentData_->bytes() + offset, n);
    auto pack = ZYRCommonUpgradeWriteDataPack::createWithData(blockBuffer_.data(), static_cast<int>(blockBuffer_.size()),
                                                             static_cast<std::uint8_t>(mUpgradeTarget_));
    sendStep(pack, [](ZYRUpgradeManager& m, const ZYRPackPtr& reply, unsigned state) {
        const bool replied = state == PackStateReplied && reply;
        if (replied && reply->result() == 0) {
            m.mTransBlockRetryTime_ = kStepRetries;
            m.transferBlock();
        } else if (replied && reply->result() == kResultResync && reply->bodyLength() >= 4) {
            // (A resync reply too short to carry its index is a failed attempt.)
            m.mTransBlockRetryTime_ = kStepRetries;
            // The carried index is treated as the last block done, because transferBlock adds one:
            // a reply of 4 makes block 5 the next to be sent. It may move the transfer backwards
            // or forwards.
            m.mCurrentBlockIndex_ = static_cast<std::int64_t>(reply->u32At(0));
            m.transferBlock();
        } else if (m.mTransBlockRetryTime_ > 0) {
            --m.mTransBlockRetryTime_;
            // The block index has not moved, so the retry rebuilds and sends the same block. The
            // counter is refilled by each accepted block or resync, so it limits failures in a
            // row, not failures over the whole image.
            m.writeFirmwareBlockData();
        } else {
            m.upgradeError(kErrorBlock);
        }
    });
}

void ZYRUpgradeManager::writeFirmwareCompleted() {
    auto pack = ZYRCommonUpgradeWriteFinishPack::createWithReceiver(static_cast<std::uint8_t>(mUpgradeTarget_));
    pack->requestBody()->value = mCurrentFirmware_->encryptionType();
    const auto& md5 = mCurrentFirmware_->md5();
    // The digest is the entry's, which the loaded bytes were checked against or, for a ground
    // file, computed from.
    std::memcpy(pack->requestBody()->digest, md5.data(), md5.size());
    sendStep(pack, [](ZYRUpgradeManager& m, const ZYRPackPtr&, unsigned state) {
        // As with the enter request, any reply counts, whatever its result. The refilled counter
        // then serves the next image, which upgradeNext begins to load or, when none is left, ends
        // the run without an error.
        if (state == PackStateReplied) {
            m.mWriteFinishDataRetryTime_ = kStepRetries;
            m.upgradeNext();
        } else if (m.mWriteFinishDataRetryTime_ > 0) {
            --m.mWriteFinishDataRetryTime_;
            m.writeFirmwareCompleted();
        } else {
            m.upgradeError(kErrorFinish);
        }
    });
}

void ZYRUpgradeManager::upgradeCompleted() { endUpgrade(std::nullopt); }

void ZYRUpgradeManager::upgradeError(std::int64_t code) { endUpgrade(upgradeErrorOf(code)); }

void ZYRUpgradeManager::endUpgrade(const std::optional<fnd::Error>& error) {
    // The number is raised first so that a reply, load or poll still under way finds a different
    // run. The delegate is called last, once the image, pack and timer are released, so a new run
    // started inside that callback is not undone by this cleanup.
    ++run_;
    loadingFirmware_ = false;
    currentData_.reset();
    pack_.reset();
    if (pollTimer_) pollTimer_->invalidate();
    if (auto d = delegate()) d->upgradeManagerDidEndUpgradeModuleWithError(*this, error);
}
