/*
 * Drives the middleware's links and decides which one carries commands. Links call back on their
 * own threads: their events choose or drop the transport bits in serviceType_, and their bytes,
 * apart from live UDT video, are checked against those bits before reaching the commands delegate
 * or the video sink. Replayed recordings are collected in usbBuffer_, cut into records and sent to
 * the same two receivers. startListen must run before links can report here, and it needs the
 * manager to be owned by a shared_ptr.
 */
#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"

#include <algorithm>

#include "ZYRMidware/ZYRComm/ZYRByteSearch.h"
#include "fnd/Singleton.h"
#include "fnd/UserDefaults.h"

namespace {
std::mutex configMutex;
// Hands out a reference to the one shared object, so callers hold configMutex for as long as they
// use it.
ZYRServiceManager::Configuration& storedConfiguration() {
    static ZYRServiceManager::Configuration configuration;
    return configuration;
}

// Low byte first, whatever the byte order of the host: the bytes 0x11 0x00 give 17.
std::uint16_t readU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift, since a top byte of 0x80 or more shifted by 24 as an int
// would run into the sign bit.
std::uint32_t readU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Looked up when a manager is constructed, so a later change of the user default reaches only a
// manager built after it.
std::string wifiHost(const ZYRServiceManager::Configuration& c) {
    if (!c.wifiHost.empty()) return c.wifiHost;
    std::string configured = fnd::UserDefaults::standard().stringForKey(ZYRAircraftWiFiAddressKey);
    return configured.empty() ? std::string(ZYRAircraftWiFiAddressDefault) : configured;
}
}  // namespace

std::shared_ptr<ZYRServiceManager> ZYRServiceManager::sharedInstance() {
    return fnd::SingletonRegistry::instance().getWith<ZYRServiceManager>([] {
        auto manager = std::make_shared<ZYRServiceManager>(defaultConfiguration());
        // This cannot move into the constructor: setUp calls shared_from_this, which throws until
        // a shared_ptr owns the object.
        manager->setUp();
        return manager;
    });
}

std::shared_ptr<ZYRServiceManager> ZYRServiceManager::existingInstance() {
    // Tested first because sharedInstance would create the manager merely by being asked.
    if (!fnd::SingletonRegistry::instance().exists<ZYRServiceManager>()) return nullptr;
    return sharedInstance();
}

void ZYRServiceManager::setDefaultConfiguration(const Configuration& configuration) {
    std::lock_guard lock(configMutex);
    storedConfiguration() = configuration;
}

ZYRServiceManager::Configuration ZYRServiceManager::defaultConfiguration() {
    std::lock_guard lock(configMutex);
    return storedConfiguration();
}

// The base gets type 0 because the manager stands for no single transport. Its own serviceType_,
// which hides the base's constant of that name, holds the current choice.
ZYRServiceManager::ZYRServiceManager(const Configuration& c) : ZYRBaseService(0) {
    const std::string host = wifiHost(c);
    udtLiveVideoService_ = ZYRUdtService::create(host.c_str(), c.udtLiveVideoPort);
    udtCameraCommandService_ = ZYRUdtService::create(host.c_str(), c.udtCameraCommandPort);
    usbService_ = ZYRUsbService::create(c.usbPort);
    usbVideoService_ = ZYRUsbService::create(c.usbVideoPort);
    tcpService_ = ZYRTcpService::create(host, c.tcpPort, c.tcpTimeout);
    mfiVideoService_ = ZYRMFIService::create(c.videoProtocol, true);
    mfiControlService_ = ZYRMFIService::create(c.controlProtocol, false);
}

ZYRServiceManager::~ZYRServiceManager() {
    backgroundToken_.reset();
    foregroundToken_.reset();
    for (ZYRBaseService* s : std::initializer_list<ZYRBaseService*>{
             tcpService_.get(), usbService_.get(), usbVideoService_.get(), udtLiveVideoService_.get(),
             udtCameraCommandService_.get(), mfiVideoService_.get(), mfiControlService_.get()}) {
        // The delegate is cleared before the close, the reverse of stopListen, so that closing
        // reports nothing to an object already being destroyed.
        s->clearDelegate();
        s->close();
    }
    mfiVideoService_->shutdown();
    mfiControlService_->shutdown();
}

void ZYRServiceManager::setUp() {
    // The observers capture a weak pointer. A strong one would keep the manager alive through its
    // own registrations, and the destructor that ends them would never run.
    std::weak_ptr<ZYRServiceManager> weak = std::static_pointer_cast<ZYRServiceManager>(shared_from_this());
    auto& center = fnd::NotificationCenter::defaultCenter();
    backgroundToken_ = center.addObserver(fnd::kApplicationDidEnterBackgroundNotification, [weak](const fnd::Notification&) {
        if (auto self = weak.lock()) self->stopListen();
    });
    foregroundToken_ = center.addObserver(fnd::kApplicationWillEnterForegroundNotification, [weak](const fnd::Notification&) {
        if (auto self = weak.lock()) self->startListen();
    });
}

std::string ZYRServiceManager::description() const { return "<ZYRServiceManager>"; }

// A non-zero type is forced: connect events then leave serviceType_ alone and a lost link does not
// reset it. With 0 both values are cleared, and the next command link to connect is chosen
// automatically.
void ZYRServiceManager::setServiceType(unsigned type) {
    setServiceType_ = type;
    serviceType_ = type;
}

// Delegates are attached before any link starts, so an early connect event is not missed. The TCP
// link gets its delegate here but is not started, and the two UDT links get neither.
void ZYRServiceManager::startListen() {
    std::weak_ptr<ZYRServiceDelegate> me = std::static_pointer_cast<ZYRServiceManager>(shared_from_this());
    tcpService_->setDelegate(me);
    usbVideoService_->setDelegate(me);
    usbService_->setDelegate(me);
    mfiVideoService_->setDelegate(me);
    mfiControlService_->setDelegate(me);
    usbService_->start();
    usbVideoService_->start();
    mfiVideoService_->start();
    mfiControlService_->start();
    addStatus(ZYRServiceStatusBit::isConnecting);
}

void ZYRServiceManager::stopListen() {
    const std::initializer_list<ZYRBaseService*> services = {
        tcpService_.get(),  usbService_.get(),        usbVideoService_.get(),   udtLiveVideoService_.get(),
        udtCameraCommandService_.get(), mfiVideoService_.get(), mfiControlService_.get()};
    // All links are closed while their delegates are still set, so an event raised by the close
    // can still arrive here; only then are they detached.
    for (ZYRBaseService* s : services) s->close();
    for (ZYRBaseService* s : services) s->clearDelegate();
    removeStatus(ZYRServiceStatusBit::isConnected);
    // A forced type survives the stop, so the same transport is used after the next startListen.
    if (setServiceType_ == 0) serviceType_ = 0;
    commandLinkClosed();
    postConnectionBrokenNotification();
}

bool ZYRServiceManager::writeData(const fnd::Data& data) {
    // Callers of this form ignore the result; sendCommandData tells the truth.
    sendCommandData(data);
    return true;
}

bool ZYRServiceManager::start() {
    startListen();
    return true;
}

// The same full start as start(), because pause closes the links and detaches their delegates; no
// lighter suspended state exists.
bool ZYRServiceManager::resume() {
    startListen();
    return true;
}

bool ZYRServiceManager::pause() {
    stopListen();
    return true;
}

bool ZYRServiceManager::close() {
    stopListen();
    return true;
}

// The type is read once, so a change made on a link thread cannot split the decision. If a forced
// type has several bits, TCP wins over USB and USB over MFI. activeCommandLink must keep the same
// order, or writes and connection events would concern different links.
bool ZYRServiceManager::sendCommandData(const fnd::Data& data) {
    const unsigned type = serviceType_;
    if (type & ZYRServiceTypeTCP) return tcpService_->writeData(data);
    if (type & ZYRServiceTypeUSB) return usbService_->writeData(data);
    if (type & ZYRServiceTypeMFI) return mfiControlService_->writeData(data);
    return false;
}

void ZYRServiceManager::removeAllListener() { mCommStatusListeners_.removeAll(); }

fnd::Observation ZYRServiceManager::observeCommStatus(std::function<void(bool connected)> block) {
    return mCommStatusListeners_.add(std::move(block));
}

fnd::Observation ZYRServiceManager::observeCommStatus(const std::shared_ptr<ZYRCommStatusListener>& listener) {
    if (!listener) return {};
    return observeCommStatus([weak = std::weak_ptr<ZYRCommStatusListener>(listener)](bool connected) {
        auto kept = weak.lock();
        // Once the listener is gone the block stays registered and does nothing until its
        // observation ends.
        if (!kept) return;
        if (connected) kept->onCommConnectSuccessed();
        else kept->onCommConnectBroken();
    });
}

void ZYRServiceManager::notifyCommStatus(bool connected) { mCommStatusListeners_.notifyOnMain(connected); }

void ZYRServiceManager::setCommandsDelegate(std::weak_ptr<ZYRCommandDelegate> delegate) {
    // This is the manager's own mutex. The base class has a private one of the same name, which
    // guards the service delegate instead.
    std::lock_guard lock(delegateMutex_);
    commandsDelegate_ = std::move(delegate);
}

std::shared_ptr<ZYRCommandDelegate> ZYRServiceManager::commandsDelegate() const {
    std::lock_guard lock(delegateMutex_);
    // The strong copy outlives the lock, so the receiver can be called with the mutex free and may
    // itself call setCommandsDelegate.
    return commandsDelegate_.lock();
}

void ZYRServiceManager::setVideoSink(std::weak_ptr<ZYRVideoSink> sink) {
    std::lock_guard lock(delegateMutex_);
    videoSink_ = std::move(sink);
}

std::shared_ptr<ZYRVideoSink> ZYRServiceManager::videoSink() const {
    std::lock_guard lock(delegateMutex_);
    return videoSink_.lock();
}

void ZYRServiceManager::setIsDownload(bool value) {
    // Repeating the current value does nothing, so the sink is not paused or resumed twice in a
    // row.
    if (isDownload_ == value) return;
    auto sink = videoSink();
    if (value) {
        // The flag changes first on the way in and last on the way out. Video-link bytes are thus
        // already diverted when the sink pauses, and return to it only after it has resumed.
        isDownload_ = true;
        if (sink) sink->pause();
    } else {
        if (sink) sink->safeResume();
        isDownload_ = false;
    }
}

void ZYRServiceManager::commandLinkClosed() {
    if (auto delegate = commandsDelegate()) delegate->commandLinkClosed();
}

void ZYRServiceManager::postConnectionSuccessedNotification() {
    notifyCommStatus(true);
    fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationSuccess);
}

void ZYRServiceManager::postConnectionBrokenNotification() {
    notifyCommStatus(false);
    fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationBroken);
}

ZYRBaseService* ZYRServiceManager::activeCommandLink() const {
    const unsigned type = serviceType_;
    if (type & ZYRServiceTypeTCP) return tcpService_.get();
    if (type & ZYRServiceTypeUSB) return usbService_.get();
    if (type & ZYRServiceTypeMFI) return mfiControlService_.get();
    return nullptr;
}

// Handles an event in three steps: video links flag the sink, a connecting command link may become
// the chosen transport, and then only the active command link changes the connection state and is
// reported. The choice must come before the activeCommandLink test, or the first link to connect
// would not pass it.
void ZYRServiceManager::serviceDidReceiveEvent(ZYRBaseService& service, unsigned event) {
    if (&service == usbVideoService_.get() || &service == mfiVideoService_.get()) videoSideServiceEvent();

    if (event == ZYRServiceEventConnected && setServiceType_ == 0) {
        const unsigned type = serviceType_;
        if (type == 0) {
            // In automatic mode the first command link to connect wins. TCP also brings the
            // camera-command bit, giving 2 | 8 = 10, which lets serviceDidReadBuffer accept bytes
            // from that UDT link.
            if (&service == tcpService_.get()) serviceType_ = ZYRServiceTypeTCP | ZYRServiceTypeUDTCameraCommand;
            else if (&service == usbService_.get()) serviceType_ = ZYRServiceTypeUSB;
            else if (&service == mfiControlService_.get()) serviceType_ = ZYRServiceTypeMFI;
        } else if ((type & ZYRServiceTypeTCP) && &service == tcpService_.get()) {
            serviceType_ = ZYRServiceTypeTCP | ZYRServiceTypeUDTCameraCommand;
        } else if ((type & ZYRServiceTypeUSB) && &service == usbService_.get()) {
            serviceType_ = ZYRServiceTypeUSB;
        } else if ((type & ZYRServiceTypeMFI) && &service == mfiControlService_.get()) {
            serviceType_ = ZYRServiceTypeMFI;
        }
    }
    if (&service != udtLiveVideoService_.get()) service.logEvent(event);

    // A second transport connecting while another is chosen stops here: with type 1 (USB), a TCP
    // connect changes nothing and is only logged. Video links stop here too.
    if (&service != activeCommandLink()) return;
    switch (event) {
        case ZYRServiceEventConnected:
            // The sink learns the encoder type before listeners hear of the connection, so they
            // find it already set.
            videoSideConnected(service);
            addStatus(ZYRServiceStatusBit::isConnected);
            postConnectionSuccessedNotification();
            break;
        case ZYRServiceEventBroken:
        case ZYRServiceEventClosed:
            removeStatus(ZYRServiceStatusBit::isConnected);
            // Back to 0 before anyone is told, so a link that connects during the reports can
            // already be chosen.
            if (setServiceType_ == 0) serviceType_ = 0;
            commandLinkClosed();
            postConnectionBrokenNotification();
            videoSideLost();
            break;
        case ZYRServiceEventFailed:
            // A failed attempt keeps the chosen type and posts only its own notification; the comm
            // status listeners are not called.
            removeStatus(ZYRServiceStatusBit::isConnected);
            fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationFailed);
            videoSideLost();
            break;
        default:
            break;
    }
}

void ZYRServiceManager::serviceDidUpdateStatus(ZYRBaseService& service) { service.logStatus(); }

void ZYRServiceManager::serviceDidReadBuffer(ZYRBaseService& service, const std::uint8_t* buffer, int length,
                                             const void*) {
    // Rejecting lengths below 1 also keeps the later casts to size_t from turning a negative
    // length into a huge one.
    if (length < 1 || !buffer) return;
    const unsigned type = serviceType_;
    if (&service == udtLiveVideoService_.get()) {
        // Live UDT video goes to the sink whatever the transport type, and even during a download.
        if (auto sink = videoSink()) sink->push(buffer, length);
        return;
    }
    if (&service == usbVideoService_.get()) {
        // Bytes from a link whose transport is not the chosen one are dropped, here and in the
        // branches below.
        if (type & ZYRServiceTypeUSB) routeVideo(buffer, length, true);
        return;
    }
    if (&service == mfiVideoService_.get()) {
        if (type & ZYRServiceTypeMFI) routeVideo(buffer, length, true);
        return;
    }
    auto delegate = commandsDelegate();
    if (!delegate) return;
    if (&service == usbService_.get()) {
        if (type & ZYRServiceTypeUSB) delegate->receiveCommandData(fnd::Data(buffer, static_cast<std::size_t>(length)));
    } else if (&service == udtCameraCommandService_.get()) {
        if (type & ZYRServiceTypeUDTCameraCommand)
            delegate->receiveUdtCameraCommandData(fnd::Data(buffer, static_cast<std::size_t>(length)));
    } else if (&service == tcpService_.get()) {
        if (type & ZYRServiceTypeTCP) delegate->receiveCommandData(fnd::Data(buffer, static_cast<std::size_t>(length)));
    } else if (&service == mfiControlService_.get()) {
        if (type & ZYRServiceTypeMFI) delegate->receiveCommandData(fnd::Data(buffer, static_cast<std::size_t>(length)));
    }
}

// --- video side ---

void ZYRServiceManager::videoSideServiceEvent() {
    if (auto sink = videoSink()) sink->setShouldVerifyVideoStream(true);
}

void ZYRServiceManager::videoSideConnected(ZYRBaseService& link) {
    if (auto sink = videoSink()) sink->setEncoderType(&link == tcpService_.get() ? 2 : 1);
}

void ZYRServiceManager::videoSideLost() {
    if (auto sink = videoSink()) sink->clearVideoData();
}

void ZYRServiceManager::routeVideo(const std::uint8_t* buffer, int length, bool downloadable) {
    // During a download the video link carries file data, so its bytes go to the commands
    // delegate. Without a delegate they are dropped and do not fall through to the sink.
    if (downloadable && isDownload_) {
        if (auto delegate = commandsDelegate())
            delegate->receiveDownloadData(fnd::Data(buffer, static_cast<std::size_t>(length)));
        return;
    }
    if (auto sink = videoSink()) sink->push(buffer, length);
}

// --- replay stream ---

void ZYRServiceManager::receiveFileData(const std::uint8_t* bytes, int length) {
    // Records are gathered under the lock and handed out after it. The transport type is tested
    // again before delivery, because it may have changed since parsing.
    std::vector<ReplayRecord> records;
    {
        std::lock_guard lock(mutex_);
        // The consumed front is let go before more is appended, so a stream
        // whose chunks never end on a record boundary does not grow the buffer
        // without bound.
        if (readPosition_ > 0) {
            usbBuffer_.erase(0, readPosition_);
            readPosition_ = 0;
        }
        if (bytes && length > 0) usbBuffer_.append(bytes, static_cast<std::size_t>(length));
        parseReplay(records);
    }
    // Delivered with the lock free: the decoders and their listeners may call back.
    if (!(serviceType_ & ZYRServiceTypeUSB)) return;
    for (ReplayRecord& r : records) {
        if (r.video) {
            if (auto sink = videoSink()) {
                // A full queue is emptied before the new payload is added, so replay never waits
                // for the decoder and older queued video is lost.
                if (sink->dataQueueIsFull()) sink->clearDataQueue();
                sink->pushToDataQueue(std::move(r.payload));
            }
        } else if (auto delegate = commandsDelegate()) {
            delegate->receiveCommandData(r.payload);
        }
    }
}

// Under mutex_: the complete records, copied out.
void ZYRServiceManager::parseReplay(std::vector<ReplayRecord>& records) {
    // Each pass takes one record: marker (2 bytes), type (2), size (4), then the payload. For 55
    // CC 11 00 03 00 00 00 and three payload bytes, type is 17 and size 3; 11 - 8 is not below 3,
    // so the record is copied and readPosition_ moves on by 11.
    for (;;) {
        if (readPosition_ >= usbBuffer_.size()) {
            readPosition_ = 0;
            usbBuffer_.clear();
            return;
        }
        const int from = static_cast<int>(readPosition_);
        int found = zyr_find_bytes(usbBuffer_.bytes() + from, static_cast<int>(usbBuffer_.size()) - from,
                                   kReplayMarker, 2);
        if (found < 0) {
            // Nothing to keep but a last byte that may begin a marker split
            // across two chunks.
            const bool halfMarker = usbBuffer_[usbBuffer_.size() - 1] == kReplayMarker[0];
            readPosition_ = 0;
            usbBuffer_.clear();
            if (halfMarker) usbBuffer_.append(kReplayMarker[0]);
            return;
        }
        // Skips whatever precedes the marker. The returns below leave readPosition_ on the marker,
        // so the next chunk resumes with this same record.
        readPosition_ += static_cast<std::size_t>(found);
        const std::size_t remaining = usbBuffer_.size() - readPosition_;
        // Eight header bytes and at least one more must be present, so a record of size 0 waits
        // for the byte after it. This also keeps the subtraction below from wrapping.
        if (remaining < 9) return;
        const std::uint8_t* header = usbBuffer_.bytes() + readPosition_;
        const std::uint16_t type = readU16(header + 2);
        const std::uint32_t size = readU32(header + 4);
        if (remaining - 8 < size) {
            // The limit applies only to incomplete records; a larger one whose payload is already
            // buffered is accepted.
            if (size <= kReplayMaxWaitSize) return;
            // A header announcing more than can be waited for is damage.
            readPosition_ += 8;
            continue;
        }
        // Without the USB bit the record is still consumed but not copied, so the stream stays in
        // step while another transport is active.
        if (serviceType_ & ZYRServiceTypeUSB) records.push_back({type == kReplayVideoType, fnd::Data(header + 8, size)});
        readPosition_ += 8 + static_cast<std::size_t>(size);
    }
}
