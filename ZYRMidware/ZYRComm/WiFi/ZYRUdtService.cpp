/*
 * Keeps a UDT client connection on a work thread of its own. start() launches workLoop(), which
 * resolves the address, then connects, receives and reconnects until isClosing is set. close()
 * only sets that flag; the thread itself closes the socket. Writers on other threads reach the
 * connection through the atomic mUdtSocket_, which is -1 while there is none to write to.
 */
#include "ZYRMidware/ZYRComm/WiFi/ZYRUdtService.h"

#include "ZYRMidware/ZYRComm/WiFi/ZYRUdtLibrary.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <pthread.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "fnd/Console.h"
#include "fnd/Format.h"

namespace {
constexpr auto kRetryDelay = std::chrono::milliseconds(500);
// The work thread looks at the closing flag at least this often while receiving.
constexpr int kReceiveTimeoutMs = 500;

// Accepts dotted IPv4 text only; null, a host name or malformed text gives 0.
std::uint32_t parseIPv4(const char* host) {
    in_addr a{};
    if (host && inet_pton(AF_INET, host, &a) == 1) return a.s_addr;
    return 0;
}
}  // namespace

std::shared_ptr<ZYRUdtService> ZYRUdtService::create(const char* host, int port) {
    return std::make_shared<ZYRUdtService>(host, port);
}

ZYRUdtService::ZYRUdtService(const char* host, int port)
    : ZYRBaseService(ZYRServiceTypeUDTCameraCommand), ip_(parseIPv4(host)), port_(port) {
    addStatus(ZYRServiceStatusBit::isInit);
}

ZYRUdtService::~ZYRUdtService() {
    // The work thread uses this object through a bare pointer, so it is told to stop and then
    // waited for.
    addStatus(ZYRServiceStatusBit::isClosing);
    if (serviceThread_.joinable()) {
        if (serviceThread_.get_id() == std::this_thread::get_id()) serviceThread_.detach();
        else serviceThread_.join();
    }
}

std::string ZYRUdtService::description() const {
    in_addr a{};
    a.s_addr = ip_.load();
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return fnd::format("<ZYRUdtService: %s:%d>", std::string(text), port_.load());
}

// Does not start the link again. Once the work thread has resolved an address it keeps using it,
// so the new values then need another start().
void ZYRUdtService::setUpHost(const char* host, int port) {
    if (hasStatus(ZYRServiceStatusBit::isConnected)) close();
    ip_ = parseIPv4(host);
    port_ = port;
}

// workLoop() clears threadRunning_ as its last step, so this join hardly waits. It leaves
// serviceThread_ not joinable, which start() requires before making a new thread.
void ZYRUdtService::joinFinishedThread() {
    if (!threadRunning_ && serviceThread_.joinable()) serviceThread_.join();
}

bool ZYRUdtService::start() {
    std::lock_guard lock(mutex_);
    joinFinishedThread();
    // Soon after close() the old thread may still be winding down; start() then returns false and
    // the caller has to try again.
    if (hasStatus(ZYRServiceStatusBit::isConnected) || serviceThread_.joinable()) return false;
    removeStatus(ZYRServiceStatusBit::isClosing);
    addStatus(ZYRServiceStatusBit::isConnecting);
    // Set before the thread exists; set afterwards, it could overwrite the false stored by a
    // thread that finished at once.
    threadRunning_ = true;
    serviceThread_ = std::thread([this] { workLoop(); });
    fnd::consoleLog("@==> udt service thread started\n");
    return true;
}

// Returns at once, with the socket still open until the work thread sees the flag. A receive that
// is waiting delays that by up to about 500 ms.
bool ZYRUdtService::close() {
    addStatus(ZYRServiceStatusBit::isClosing);
    return true;
}

bool ZYRUdtService::writeData(const fnd::Data& data) {
    if (hasStatus(ZYRServiceStatusBit::isClosing)) return false;
    const UDTSOCKET sock = mUdtSocket_.load();
    const ZYRUdtLibrary* udt = ZYRUdtLibrary::shared();
    if (sock < 0 || data.empty() || !udt) return false;
    // Success only when every byte went out; a partial send is a failure.
    std::size_t sent = 0;
    while (sent < data.size()) {
        // send may take fewer bytes than offered, so each pass continues after those already sent:
        // if 4000 of 10,000 go out, the next call offers 6000.
        int n = udt->send(sock, reinterpret_cast<const char*>(data.bytes()) + sent,
                         static_cast<int>(data.size() - sent), 0);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void ZYRUdtService::workLoop() {
    pthread_setname_np(pthread_self(), "ZYRUdtService");
    std::vector<char> buffer(mRecvBufferSize);
    fnd::consoleLog("connnect 2");
    auto closing = [this] { return hasStatus(ZYRServiceStatusBit::isClosing); };

    addrinfo* address = nullptr;
    while (!closing()) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        in_addr a{};
        // Read anew on each try, so an address set while resolving still fails is picked up.
        a.s_addr = ip_.load();
        char host[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &a, host, sizeof host);
        std::string service = std::to_string(port_.load());
        if (getaddrinfo(host, service.c_str(), &hints, &address) == 0 && address &&
            address->ai_addrlen == sizeof(sockaddr_in))
            break;
        if (address) freeaddrinfo(address);
        // Reset after freeing, so that the code after the loop neither uses nor frees a stale
        // list.
        address = nullptr;
        fnd::consoleLog("failed to get address");
        std::this_thread::sleep_for(kRetryDelay);
    }

    const ZYRUdtLibrary* udt = ZYRUdtLibrary::shared();
    UDTSOCKET sock = -1;
    // Every socket is made after a start-up of the library and closed before
    // its clean-up, so the library's count stays balanced.
    auto closeSocket = [&] {
        if (sock < 0) return;
        // Withdrawn before the socket closes, so that new writes stop picking it up.
        mUdtSocket_ = -1;
        udt->close(sock);
        udt->cleanup();
        sock = -1;
    };
    // Without the library the loop is skipped and the thread ends. closeSocket() then returns
    // early on sock being -1 and does not touch the null table.
    while (address && udt && !closing()) {
        if (sock < 0) {
            fnd::consoleLog("connnect 1");
            udt->startup();
            sock = udt->socket(address->ai_family, address->ai_socktype, address->ai_protocol);
            if (sock == udt->invalidSocket) {
                sock = -1;
                // closeSocket() would skip a socket of -1, so the start-up above is balanced here.
                udt->cleanup();
                std::this_thread::sleep_for(kRetryDelay);
                continue;
            }
            fnd::consoleLog("connnect 5");
            // Buffer sizes are in bytes and time-outs in milliseconds. They are set before
            // connecting because UDT does not accept new buffer sizes on an open connection. With
            // blocking sends, the send time-out keeps a writer from waiting without end on a
            // stalled peer.
            int udpSend = 1024, udpRecv = 65536, udtRecv = 262144, sendTimeout = 1000, recvTimeout = kReceiveTimeoutMs;
            bool sync = true;
            udt->setsockopt(sock, 0, UDP_SNDBUF, &udpSend, sizeof udpSend);
            udt->setsockopt(sock, 0, UDP_RCVBUF, &udpRecv, sizeof udpRecv);
            udt->setsockopt(sock, 0, UDT_RCVBUF, &udtRecv, sizeof udtRecv);
            udt->setsockopt(sock, 0, UDT_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
            udt->setsockopt(sock, 0, UDT_SNDSYN, &sync, sizeof sync);
            udt->setsockopt(sock, 0, UDT_RCVTIMEO, &recvTimeout, sizeof recvTimeout);
            // Sends each new socket, including one made after a break, through the connect step
            // below.
            addStatus(ZYRServiceStatusBit::isConnecting);
        }
        if (hasStatus(ZYRServiceStatusBit::isConnecting)) {
            if (udt->connect(sock, address->ai_addr, static_cast<int>(address->ai_addrlen)) == udt->error) {
                fnd::consoleLog("%d failed to connect, with address %p", sock, static_cast<const void*>(address));
                // A socket whose connection failed cannot connect again: a new one is made.
                closeSocket();
                std::this_thread::sleep_for(kRetryDelay);
                continue;
            }
            fnd::consoleLog("Connection finished");
            fnd::consoleLog("UDT Connect Successed");
            // Published before the event, so a delegate can already write from its connected
            // callback.
            mUdtSocket_ = sock;
            markConnected();
            reportEvent(ZYRServiceEventConnected);
        }
        bool announced = false;
        while (hasStatus(ZYRServiceStatusBit::isConnected) && sock >= 0 && !closing()) {
            if (!announced) {
                fnd::consoleLog("start reveive");
                announced = true;
            }
            int n = udt->recv(sock, buffer.data(), mRecvBufferSize, 0);
            if (n == udt->error) {
                // A time-out only means that no data came; going round again rechecks the closing
                // flag.
                if (udt->getlasterror_code() == udt->timeoutCode) continue;
                fnd::consoleLog("reveive 5");
                fnd::consoleLog("reveive 6");
                // Leaves sock at -1, so the outer loop makes a new socket and reconnects.
                closeSocket();
                markBroken();
                break;
            }
            if (n > 0) reportBytes(reinterpret_cast<const std::uint8_t*>(buffer.data()), n);
        }
    }
    closeSocket();
    if (address) freeaddrinfo(address);
    markBroken();
    // Stays last: once this is false, start() may join the thread and launch another.
    threadRunning_ = false;
}
