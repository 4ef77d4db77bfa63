/*
 * Syncs the phone's flight records with the server, one blocking request after another on a single
 * background thread. startUploadThread() stores the request and hops onto a serial queue, where
 * startSyncThreadIfIdle() copies it into a SyncRun and starts the thread. runSynThread() then
 * sends deletions, uploads marked records, pages through the server's list, downloads what the
 * phone lacks and fetches the totals. Uploading fills existedMd5Pair_, which the list step
 * compares against, so that order matters. mutex_ guards the request and the thread state;
 * progress and errors go out as notifications.
 */
#include "records/ZYRUpDownLoadFileManager.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include "ZYRMidware/ZYRDispatch.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "crypto/Md5.h"
#include "fnd/Clock.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/PropertyList.h"
#include "fnd/Singleton.h"
#include "fnd/UserDefaults.h"
#include "fnd/Value.h"
#include "net/Http.h"
#include "records/FlightRecordFile.h"
#include "records/ZYRFlightRecordReaderBinary.h"

namespace {

constexpr const char* kClassName = "ZYRUpDownLoadFileManager";
constexpr int kGetListPageSize = 160;
// A list entry's name is at least this long, or it is skipped.
constexpr std::size_t kMinListFileNameLength = 26;
// Pages one sync fetches at most: a server that keeps sending full pages
// cannot grow the download list without bound (the next sync goes on).
constexpr int kMaxListPagesPerSync = 64;
// The delete list holds about 45 bytes per deleted record.
constexpr std::size_t kMaxDeleteListBytes = 4u << 20;
constexpr const char* kDeleteBodyHead = "{\"List\":[";
constexpr const char* kDeleteBodyTail = "]}";
constexpr const char* kContentType = "application/octet-stream";
// The success test: a reply of at least this many bytes whose byte 8 is '0'.
constexpr std::size_t kSuccessReplyMinLength = 10;
constexpr std::size_t kSuccessReplyCodeIndex = 8;
constexpr std::size_t kDetailInfoOwnerTagOffset = offsetof(DetailInfo, ownerTag);
constexpr std::size_t kDetailInfoMarkerOffset = offsetof(DetailInfo, momentImageCheckSum);
// Room the shared instance's thread gets to end at a test reset, beyond its request's time-out.
constexpr double kResetGraceSeconds = 5;

// The flush belongs to the result: stdio may buffer the bytes and report a failed write no earlier
// than that. It hands the data to the system but does not force it onto the disk.
bool syncWriteAt(std::FILE* file, std::int64_t offset, const void* bytes, std::size_t length) {
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fwrite(bytes, 1, length, file) == length && std::fflush(file) == 0;
}

// The prefix and the trailer of an open record file; none when the prefix
// points outside the file or the trailer lacks its marker.
std::optional<std::pair<DetailFilePrefix, DetailInfo>> readTrailer(std::FILE* file, std::size_t maxRecordBytes) {
    DetailFilePrefix prefix{};
    DetailInfo info;
    std::memset(&info, 0, sizeof info);
    const std::int64_t size = flightRecordFileSize(file);
    // Each test rests on the ones before it: the offset is read, then checked against the file's
    // size and the cap, and just then used to read the trailer. The cap also bounds the body that
    // createBuffer() allocates from this offset.
    if (!flightRecordReadAt(file, 0, &prefix, sizeof prefix) ||
        !flightRecordTrailerOffsetFits(prefix.detailInfoOffsetFromHead, size) ||
        prefix.detailInfoOffsetFromHead + kDetailInfoLength > static_cast<std::int64_t>(maxRecordBytes) ||
        !flightRecordReadAt(file, prefix.detailInfoOffsetFromHead, &info, sizeof info) ||
        info.momentImageCheckSum != kMomentImageCheckSum)
        return std::nullopt;
    return std::make_pair(prefix, info);
}

std::string documentsFile(const std::string& name) { return fnd::files::join(fnd::container::documentsPath(), name); }

fnd::ByteView viewOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void postNotification(const char* name) { fnd::NotificationCenter::defaultCenter().post(name); }

void logSync(const std::string& text) { ZYRLogCenter::log("record sync: " + text); }

bool accountUsable(const std::optional<ZYRRecordSyncAccount>& account) {
    return account && !account->token.empty() && !account->email.empty();
}

// ---- the shared instance and the account source ----------------------------

struct SyncShared {
    // Guards the three members below. It is held for short copies and swaps, never while the
    // account source or a manager's constructor runs.
    std::mutex mutex;
    ZYRUpDownLoadFileManager::AccountSource source;
    std::shared_ptr<ZYRUpDownLoadFileManager> instance;
    bool hookInstalled = false;
};

SyncShared& syncShared() {
    static SyncShared s;
    return s;
}

// The account as the source has it now; `fallback` while no source is installed.
std::optional<ZYRRecordSyncAccount> currentAccount(const std::optional<ZYRRecordSyncAccount>& fallback = std::nullopt) {
    ZYRUpDownLoadFileManager::AccountSource source;
    {
        // The source is copied under the lock and called after it is released, so a source that
        // itself calls setAccountSource() or sharedInstance() does not deadlock.
        std::lock_guard lock(syncShared().mutex);
        source = syncShared().source;
    }
    if (!source) return fallback;
    auto account = source();
    // An installed source has the last word: when it reports no usable account the result is none,
    // not the fallback, which is how a sign-out shows.
    return accountUsable(account) ? account : std::nullopt;
}

std::string serverBase() {
    std::string base = fnd::UserDefaults::standard().stringForKey(kZYRRecordServerURLKey);
    // Request paths such as "flight/list" are appended directly, so "base" must become "base/". An
    // empty setting stays empty rather than turning into a lone slash.
    if (!base.empty() && base.back() != '/') base += '/';
    return base;
}

}  // namespace

// ---------------------------------------------------------------- life

struct ZYRUpDownLoadFileManager::Reply {
    bool ok = false;  // 2xx, within its cap, no transport error
    fnd::Data body;
};

struct ZYRUpDownLoadFileManager::Prepared {
    fnd::Data body;
    // The trailer as it stood in the file when the body was made; only set
    // for a record whose byte 82 is to become 0 once the server took it.
    std::optional<DetailInfo> sentFrom;
    std::int64_t trailerOffset = 0;
    std::string path;
};

ZYRUpDownLoadFileManager::ZYRUpDownLoadFileManager() : ZYRUpDownLoadFileManager(currentAccount()) {}

// emailMD5_ is computed from account_, so account_ has to be declared before it in the class, as
// members are initialised in declaration order. An account without a token or an email counts as
// none and leaves emailMD5_ empty.
ZYRUpDownLoadFileManager::ZYRUpDownLoadFileManager(std::optional<ZYRRecordSyncAccount> account)
    : account_(accountUsable(account) ? std::move(account) : std::nullopt),
      netAddr_(serverBase()),
      emailMD5_(account_ ? getMd5(account_->email.data(), account_->email.size(), true) : std::string()) {}

ZYRUpDownLoadFileManager::~ZYRUpDownLoadFileManager() {
    isNetworking_ = false;
    std::thread thread;
    {
        // The handle is taken out under the lock and joined without it. Destroying a std::thread
        // that is still joinable would terminate the program, hence the join or detach below.
        std::lock_guard lock(mutex_);
        thread = std::move(uploadThread_);
    }
    if (!thread.joinable()) return;
    // The sync thread holds the manager while it runs: when it lets go last, it ends here.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

void ZYRUpDownLoadFileManager::setAccountSource(AccountSource source) {
    std::lock_guard lock(syncShared().mutex);
    syncShared().source = std::move(source);
}

std::shared_ptr<ZYRUpDownLoadFileManager> ZYRUpDownLoadFileManager::sharedInstance() {
    {
        std::lock_guard lock(syncShared().mutex);
        if (syncShared().instance) return syncShared().instance;
        if (!syncShared().hookInstalled) {
            syncShared().hookInstalled = true;
            // Registered once, however often the instance is dropped and rebuilt. The hook also
            // clears the account source, so the next instance starts without an account until a
            // source is set again.
            fnd::SingletonRegistry::instance().addResetHook([] {
                stopSharedInstanceAndWait();
                setAccountSource(nullptr);
            });
        }
    }
    // Built outside the lock: the constructor asks the account source.
    auto made = std::make_shared<ZYRUpDownLoadFileManager>();
    std::lock_guard lock(syncShared().mutex);
    // Two callers can both get here with a manager of their own. The first one stored wins, the
    // other is discarded, and both callers return the stored one.
    if (!syncShared().instance) syncShared().instance = std::move(made);
    return syncShared().instance;
}

// Drops the shared instance without waiting. A running sync holds its own shared pointer, so the
// manager lives until that thread lets go, while the next sharedInstance() builds a new one with
// the account of that moment.
void ZYRUpDownLoadFileManager::resetSharedInstance() {
    std::shared_ptr<ZYRUpDownLoadFileManager> instance;
    {
        std::lock_guard lock(syncShared().mutex);
        instance = std::move(syncShared().instance);
    }
    if (instance) instance->stopThread();
}

void ZYRUpDownLoadFileManager::stopSharedInstanceAndWait() {
    std::shared_ptr<ZYRUpDownLoadFileManager> instance;
    {
        std::lock_guard lock(syncShared().mutex);
        instance = std::move(syncShared().instance);
    }
    if (!instance) return;
    instance->stopThread();
    double timeout;
    {
        std::lock_guard lock(instance->mutex_);
        timeout = instance->limits_.timeout;
    }
    // stopThread() does not interrupt a request under way, so the wait covers a full time-out plus
    // the grace: a time-out of 30 s gives at most 35 s.
    instance->waitForSyncEnd(timeout + kResetGraceSeconds);
}

// ---------------------------------------------------------------- start, stop

void ZYRUpDownLoadFileManager::startUploadThread(const std::vector<std::string>& fileList, long timePeriod) {
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        fileList_ = fileList;
        timePeriod_ = timePeriod;
        nowTimeStamp_ = static_cast<long>(fnd::Clock::current().wallNow());
        // Remembers which generation this request belongs to. A stopThread() before the queued
        // block runs raises generation_, and the block then starts nothing.
        generation = generation_;
    }
    // The sync thread needs shared_from_this(), which works just for a manager owned by a shared
    // pointer. The block holds a weak one, so a request waiting in the queue does not keep the
    // manager alive.
    std::weak_ptr<ZYRUpDownLoadFileManager> weak = weak_from_this();
    if (weak.expired()) {
        logSync("a manager not held by a shared pointer cannot start a sync");
        return;
    }
    // Through the serial queue, so two requests cannot both start a thread.
    ZYRDispatch::sharedInstance()
        ->getDispatchQueueWithName(ZYRDispatch::queueNameForClass(kClassName))
        ->async([weak, generation] {
            if (auto self = weak.lock()) self->startSyncThreadIfIdle(generation);
        });
}

void ZYRUpDownLoadFileManager::startSyncThreadIfIdle(std::uint64_t generation) {
    SyncRun run;
    std::thread ended;
    {
        std::lock_guard lock(mutex_);
        // A request that arrives during a sync starts no second one. The running sync goes on with
        // the list it copied, though fileList_ already holds the newer one.
        if (generation != generation_ || syncRunning_) return;
        // The two flags differ: isNetworking_ is the wish to go on and may be cleared from outside
        // at any time, while syncRunning_ stays true until the thread reaches endSync().
        syncRunning_ = true;
        isNetworking_ = true;
        run.fileList = fileList_;
        run.timePeriod = timePeriod_;
        run.nowTimeStamp = nowTimeStamp_;
        run.limits = limits_;
        ended = std::move(uploadThread_);
    }
    // A thread that ended may still be delivering its last notification.
    if (ended.joinable()) ended.join();
    std::thread thread;
    try {
        thread = std::thread([self = shared_from_this(), run = std::move(run)]() mutable { self->runSynThread(std::move(run)); });
    } catch (const std::system_error& error) {
        logSync(std::string("no sync thread: ") + error.what());
        {
            std::lock_guard lock(mutex_);
            isNetworking_ = false;
            syncRunning_ = false;
        }
        syncEnded_.notify_all();
        return;
    }
    std::lock_guard lock(mutex_);
    // The new thread may have finished before its handle is stored. The handle stays joinable all
    // the same, and the next start or the destructor joins it.
    uploadThread_ = std::move(thread);
}

// Returns at once. A running sync tests isNetworking_ between its steps, so a request already sent
// still completes, and the thread leaves through endSync(). The new generation cancels starts
// still waiting in the serial queue.
void ZYRUpDownLoadFileManager::stopThread() {
    isNetworking_ = false;
    std::lock_guard lock(mutex_);
    fileList_.clear();
    ++generation_;
}

// Gives true when no sync runs, also at once, and false when the time is up. A start still waiting
// in the serial queue does not count as running. True can come before the final notification is
// delivered.
bool ZYRUpDownLoadFileManager::waitForSyncEnd(double realSeconds) const {
    std::unique_lock lock(mutex_);
    return syncEnded_.wait_for(lock, std::chrono::duration<double>(realSeconds), [this] { return !syncRunning_; });
}

// A running sync keeps the limits it copied at its start; new ones apply from the next sync on.
void ZYRUpDownLoadFileManager::setLimits(const Limits& limits) {
    std::lock_guard lock(mutex_);
    limits_ = limits;
}

// ---------------------------------------------------------------- helpers

std::string ZYRUpDownLoadFileManager::getMd5(const void* bytes, std::size_t length, bool is16) {
    const auto digest = crypto::md5(fnd::ByteView(static_cast<const std::uint8_t*>(bytes), length));
    // The short form is bytes 4 to 11 of the 16-byte digest, which makes 16 hex digits: digits 8
    // to 23 of the full 32, counted from 0.
    return is16 ? fnd::Data(digest.data() + 4, 8).toHex() : crypto::toHex(digest);
}

std::string ZYRUpDownLoadFileManager::flightRecordMd5(const std::string& email) { return flightRecordOwnerTag(email); }

long ZYRUpDownLoadFileManager::getTimeStampFromFileName(const std::string& name) {
    const std::string_view prefix = kFlightRecordFilePrefix;
    if (name.rfind(prefix, 0) != 0) return -1;
    const auto stamp = flightRecordTimeStampFromDate(std::string_view(name).substr(prefix.size()));
    return stamp ? static_cast<long>(*stamp) : -1;
}

// Names from the server's list become paths in the documents folder, so the whole name has to
// match: fixed length, prefix, extension, and digits or fixed punctuation between them, which
// leaves no room for a slash. Ranges are not checked: "0000-99-99_[99-99-99]" passes as the date
// part.
bool ZYRUpDownLoadFileManager::isRecordFileName(const std::string& name) {
    const std::string_view prefix = kFlightRecordFilePrefix, extension = kFlightRecordFileExtension;
    static constexpr std::string_view kDatePattern = "dddd-dd-dd_[dd-dd-dd]";
    static_assert(kDatePattern.size() == kDetailFileNameLength);
    if (name.size() != prefix.size() + kDatePattern.size() + extension.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    for (std::size_t i = 0; i < kDatePattern.size(); ++i) {
        const char c = name[prefix.size() + i];
        if (kDatePattern[i] == 'd' ? (c < '0' || c > '9') : c != kDatePattern[i]) return false;
    }
    return true;
}

ZYRUpDownLoadFileManager::Reply ZYRUpDownLoadFileManager::post(const SyncRun& run, const std::string& path,
                                                               const net::Pairs& query, fnd::Data body,
                                                               std::size_t maxBytes) {
    net::Request request;
    request.method = "POST";
    request.url = netAddr_ + path;
    request.query = query;
    request.headers = {{"Content-Type", kContentType}};
    request.contentType = kContentType;
    request.body = std::move(body);
    request.timeout = run.limits.timeout;
    request.maxBodyBytes = maxBytes;
    // The token rides in the query: https only, plain http to this machine alone.
    request.secureOnly = true;
    request.allowLoopbackHttp = true;

    // The logged address never carries the token.
    std::string shown = request.url;
    for (std::size_t i = 0; i < query.size(); ++i)
        shown += (i ? "&" : "?") + query[i].first + "=" + (query[i].first == "token" ? "<redacted>" : query[i].second);

    auto [response, error] = net::sendBlocking(std::move(request));
    Reply reply;
    // The reply stays not ok with an empty body, so callers need no separate error path; the
    // reason is in the log alone.
    if (error) {
        logSync(shown + " failed: " + error->description());
        return reply;
    }
    reply.ok = true;
    reply.body = std::move(response.body);
    return reply;
}

// Looks at one fixed position and parses nothing. The ten bytes {"Abcd":0} pass, with '0' at index
// 8; with a space after the colon, index 8 holds the space and the reply counts as refused.
bool ZYRUpDownLoadFileManager::replySucceeded(const Reply& reply) {
    return reply.ok && reply.body.size() >= kSuccessReplyMinLength &&
           reply.body.bytes()[kSuccessReplyCodeIndex] == static_cast<std::uint8_t>('0');
}

// ---------------------------------------------------------------- the sync

void ZYRUpDownLoadFileManager::runSynThread(SyncRun run) {
    run.random = std::rand() % 7;
    const int r = run.random;
    setProgress(1);
    if (networking()) deleteFileOnSever(run);
    setProgress(r + 17);
    if (networking()) uploadFiles(run);
    setProgress(r + 50);
    finalFetchedList_.clear();
    if (networking()) fetchServerList(run);
    setProgress(53);
    const std::size_t m = finalFetchedList_.size();
    for (std::size_t i = 0; i < m && networking(); ++i) {
        downloadListFile(run, finalFetchedList_[i]);
        // With r = 3 and four files this reports 56, 66, 76 and 86. The largest value possible is
        // 6 + 53 + 39 = 98, so 100 is left to endSync(). With an empty list the loop body, and so
        // the division by m, never runs.
        setProgress(r + 53 + static_cast<int>(40 * i / m));
    }
    if (networking()) fetchOverviewList(run);
    endSync();
}

// Runs at the end of each sync, also of one that was stopped or had errors, which were announced
// when they happened. The flags are cleared before the notification is posted, so an observer that
// asks for a new sync finds the manager idle.
void ZYRUpDownLoadFileManager::endSync() {
    setProgress(100);
    {
        std::lock_guard lock(mutex_);
        isNetworking_ = false;
        syncRunning_ = false;
        finalFetchedList_.clear();
    }
    syncEnded_.notify_all();
    postNotification(kSyncSuccessNotification);
}

void ZYRUpDownLoadFileManager::deleteFileOnSever(SyncRun& run) {
    const std::string path = documentsFile(kFlightRecordDeleteListPrefix + emailMD5_);
    if (!fnd::files::exists(path)) return;
    fnd::files::ReadFailure failure{};
    const auto content = fnd::files::readRegularFile(path, kMaxDeleteListBytes, &failure);
    if (!content) {
        logSync("the delete list cannot be read: " + path);
        postNotification(kSyncDeleteErrorNotification);
        return;
    }
    std::string sent = content->toString();
    if (sent.empty()) {
        fnd::files::remove(path);  // it names nothing
        return;
    }
    // The file holds entries that each end in a comma, and JSON allows none before the bracket:
    // "a,b," is sent as {"List":[a,b]}. sent itself keeps the comma for the comparison below.
    const std::string entries = sent.back() == ',' ? sent.substr(0, sent.size() - 1) : sent;
    const std::string body = kDeleteBodyHead + entries + kDeleteBodyTail;
    const Reply reply = post(run, "flight/delete", {{"token", account_->token}}, fnd::Data::fromString(body),
                             run.limits.maxReplyBytes);
    // The file is left as it is on a refusal, so the next sync sends the same entries again.
    if (!replySucceeded(reply)) {
        postNotification(kSyncDeleteErrorNotification);
        return;
    }
    // Entries the phone appended while the list was on its way stay for the next sync.
    const auto now = fnd::files::readRegularFile(path, kMaxDeleteListBytes);
    const std::string current = now ? now->toString() : std::string();
    // If "a,b," was sent and the file now reads "a,b,c,", the tail "c," is written back as the new
    // list.
    if (current.rfind(sent, 0) == 0 && current.size() > sent.size())
        fnd::files::writeAtomically(path, viewOf(current.substr(sent.size())));
    else
        fnd::files::remove(path);
}

void ZYRUpDownLoadFileManager::uploadFiles(SyncRun& run) {
    const std::size_t n = run.fileList.size();
    for (std::size_t i = 0; i < n && networking(); ++i) {
        const std::string& name = run.fileList[i];
        // createBuffer() returns none for a record that is already uploaded, and the loop then
        // just moves on to the progress.
        if (!isRecordFileName(name)) {
            logSync("not a record's name, not uploaded: " + name);
        } else if (auto prepared = createBuffer(name, run.limits.maxRecordBytes)) {
            const Reply reply = post(run, "flight/upload", {{"token", account_->token}, {"filename", name}},
                                     std::move(prepared->body), run.limits.maxReplyBytes);
            if (!replySucceeded(reply)) {
                postNotification(kSyncUploadErrorNotification);
                // fetchListPage() skips these names, so the server's older copy does not overwrite
                // a record whose upload was refused.
                if (prepared->sentFrom) run.failedUploads.insert(name);
            } else if (prepared->sentFrom) {
                markUploaded(*prepared);
            }
        }
        // With random = 0 and two files this gives 17, then 17 + 30 / 3 = 27. The share stays
        // below 30, so the value stays below random + 47.
        setProgress(run.random + 17 + static_cast<int>(30 * i / (n + 1)));
    }
}

// Has three outcomes: none when the record needs no upload, a Prepared without sentFrom and with
// an empty body when the file cannot be read as a record, and a full body with sentFrom set. Both
// later forms are posted; sentFrom tells the caller whether markUploaded() applies.
std::optional<ZYRUpDownLoadFileManager::Prepared> ZYRUpDownLoadFileManager::createBuffer(const std::string& fileName,
                                                                                         std::size_t maxRecordBytes) {
    Prepared prepared;
    prepared.path = documentsFile(fileName);
    FlightRecordFileHandle file(std::fopen(prepared.path.c_str(), "r+b"));
    auto read = file ? readTrailer(file.get(), maxRecordBytes) : std::nullopt;
    if (!read) return prepared;  // sent with an empty body, as the server expects
    auto& [prefix, info] = *read;
    prepared.trailerOffset = prefix.detailInfoOffsetFromHead;
    // A record without an owner takes this account's tag, in the file and in info, so the hash and
    // the uploaded copy carry it too. If the write fails the upload goes on, but markUploaded()
    // then finds the file differing from sentFrom and leaves the record marked.
    if (std::memcmp(info.ownerTag, kFlightRecordNoOwnerTag, sizeof info.ownerTag) == 0) {
        const std::string tag = flightRecordOwnerTag(account_->email);
        std::memcpy(info.ownerTag, tag.data(), sizeof info.ownerTag);
        if (!syncWriteAt(file.get(), prepared.trailerOffset + kDetailInfoOwnerTagOffset, info.ownerTag, sizeof info.ownerTag))
            logSync("the owner tag was not written: " + prepared.path);
    }
    if (info.needUpload == 0) {
        // Nothing is sent, yet the hash is noted so that fetchListPage() can recognise an equal
        // server copy and not download it.
        existedMd5Pair_[fileName] = getMd5(&info, sizeof info, false);
        return std::nullopt;
    }
    DetailInfo sent = info;
    // The server's copy carries the mark already cleared. The hash is taken over this form of the
    // trailer, because the list's Md5 is compared with it later.
    sent.needUpload = 0;
    existedMd5Pair_[fileName] = getMd5(&sent, sizeof sent, false);
    // The body is everything before the trailer plus the changed trailer: an offset of 1000 gives
    // 1000 bytes and then the struct. Bytes after the trailer in the file are not sent.
    fnd::Data body(static_cast<std::size_t>(prepared.trailerOffset) + sizeof sent);
    if (!flightRecordReadAt(file.get(), 0, body.mutableBytes(), static_cast<std::size_t>(prepared.trailerOffset))) {
        logSync("the record cannot be read: " + prepared.path);
        prepared.trailerOffset = 0;
        return prepared;
    }
    std::memcpy(body.mutableBytes() + prepared.trailerOffset, &sent, sizeof sent);
    prepared.body = std::move(body);
    // Keeps the trailer with its mark still set, as the file has it, for markUploaded() to
    // compare; sent would never match.
    prepared.sentFrom = info;
    return prepared;
}

// Called after the server accepted the record. The file was closed during the upload, so it is
// opened afresh and its trailer compared byte for byte with the one the body was made from.
void ZYRUpDownLoadFileManager::markUploaded(const Prepared& prepared) {
    FlightRecordFileHandle file(std::fopen(prepared.path.c_str(), "r+b"));
    DetailFilePrefix prefix{};
    DetailInfo now;
    // A record edited while it travelled keeps its mark and goes again next time.
    if (!file || !flightRecordReadAt(file.get(), 0, &prefix, sizeof prefix) ||
        prefix.detailInfoOffsetFromHead != prepared.trailerOffset ||
        !flightRecordReadAt(file.get(), prepared.trailerOffset, &now, sizeof now) ||
        std::memcmp(&now, &*prepared.sentFrom, sizeof now) != 0) {
        logSync("changed while uploading, stays to upload: " + prepared.path);
        return;
    }
    // Just the one byte is written, which leaves the rest of the trailer as it stands.
    const std::uint8_t uploaded = 0;
    if (!syncWriteAt(file.get(), prepared.trailerOffset + kDetailInfoNeedUploadOffset, &uploaded, 1))
        logSync("the upload mark was not written: " + prepared.path);
}

void ZYRUpDownLoadFileManager::fetchServerList(SyncRun& run) {
    // Shared by the pages of one sync, so a record named twice, for instance because the list
    // shifted between two requests, is downloaded once.
    std::set<std::string> taken;
    for (int pages = 0; networking() && fetchListPage(run, taken);)
        if (++pages == kMaxListPagesPerSync) {
            logSync("list paging stops for this sync at page " + std::to_string(getListPage_.load()));
            break;
        }
}

bool ZYRUpDownLoadFileManager::fetchListPage(SyncRun& run, std::set<std::string>& taken) {
    const Reply reply = post(run, "flight/list",
                             {{"token", account_->token},
                              {"page", std::to_string(getListPage_.load())},
                              {"pagesize", std::to_string(kGetListPageSize)}},
                             {}, run.limits.maxReplyBytes);
    const auto parsed = reply.ok ? fnd::json::parse(reply.body.toString()) : std::nullopt;
    const fnd::Value* fileList = parsed && parsed->isDictionary() ? parsed->dictionary().find("FileList") : nullptr;
    // An explicit null is the server's way to say there are no entries and ends the paging
    // quietly; a missing or differently typed list is announced as an error.
    if (fileList && fileList->isNull()) return false;
    if (!fileList || !fileList->isArray()) {
        if (reply.ok) logSync("a list page without its file list");
        postNotification(kSyncDownLoadErrorNotification);
        return false;
    }
    for (const fnd::Value& entry : fileList->array()) {
        const fnd::Value& name = entry["FileName"];
        if (!name.isString() || name.string().size() < kMinListFileNameLength) continue;
        const auto local = existedMd5Pair_.find(name.string());
        const fnd::Value& md5 = entry["Md5"];
        // The same trailer hash on both sides means the phone already has this version.
        if (local != existedMd5Pair_.end() && md5.isString() && md5.string() == local->second) continue;
        // A record the server did not take keeps the phone's copy.
        if (run.failedUploads.count(name.string())) continue;
        // Favourites and a period of -1 skip the age test. With now = 1000000 and a period of
        // 86400, a stamp of 913600 is left out and 913601 is taken. A name without a readable date
        // has stamp -1 and so counts as very old.
        if (entry["IsFavourite"].toInt() == 0 && run.timePeriod != -1 &&
            run.nowTimeStamp - getTimeStampFromFileName(name.string()) >= run.timePeriod)
            continue;
        if (taken.insert(name.string()).second) finalFetchedList_.push_back(name.string());
    }
    // Counts the raw entries, skipped ones included: fewer than 160 means the last page. Exactly
    // 160 costs one more request, and getListPage_ moves on after full pages alone.
    if (fileList->array().size() < static_cast<std::size_t>(kGetListPageSize)) return false;
    ++getListPage_;
    return true;
}

void ZYRUpDownLoadFileManager::downloadListFile(SyncRun& run, const std::string& fileName) {
    // The list may name the totals file as well. It is no record, and fetchOverviewList() gets the
    // totals, so it is passed over without an error.
    if (fileName == kFlightRecordOverviewFileName) return;
    if (!isRecordFileName(fileName)) {
        logSync("not a record's name, not downloaded: " + fileName);
        postNotification(kSyncDownLoadErrorNotification);
        return;
    }
    const Reply reply = post(run, "flight/download", {{"token", account_->token}, {"filename", fileName}}, {},
                             run.limits.maxRecordBytes);
    // A download is judged by its content, not with replySucceeded(): the body is the record
    // itself and has no status byte.
    if (!reply.ok || !saveDownloadFile(reply.body, fileName)) postNotification(kSyncDownLoadErrorNotification);
}

bool ZYRUpDownLoadFileManager::saveDownloadFile(const fnd::Data& bytes, const std::string& fileName) {
    if (!isRecordFileName(fileName) || bytes.size() < sizeof(DetailFilePrefix)) return false;
    DetailFilePrefix prefix;
    std::memcpy(&prefix, bytes.bytes(), sizeof prefix);
    std::int32_t marker = 0;
    // This has to pass before the marker is read, since the offset comes from the downloaded bytes
    // and could point past their end.
    if (!flightRecordTrailerOffsetFits(prefix.detailInfoOffsetFromHead, static_cast<std::int64_t>(bytes.size())))
        return false;
    std::memcpy(&marker, bytes.bytes() + prefix.detailInfoOffsetFromHead + kDetailInfoMarkerOffset, sizeof marker);
    if (marker != kMomentImageCheckSum) {
        logSync("a download without its trailer, not saved: " + fileName);
        return false;
    }
    const std::string path = documentsFile(fileName);
    // Written atomically, so a failure midway leaves an existing copy of the record whole.
    if (!fnd::files::writeAtomically(path, fnd::ByteView(bytes.bytes(), bytes.size()))) {
        logSync("a download was not written: " + path);
        return false;
    }
    return true;
}

void ZYRUpDownLoadFileManager::fetchOverviewList(SyncRun& run) {
    // Asked anew because a long sync may outlast a token or a sign-in; account_ serves when no
    // source is installed.
    const auto account = currentAccount(account_);
    if (!account) return;  // signed out meanwhile
    const Reply reply = post(run, "flight/overview", {{"token", account->token}}, {}, run.limits.maxReplyBytes);
    const auto parsed = reply.ok ? fnd::json::parse(reply.body.toString()) : std::nullopt;
    const fnd::Value* list = parsed && parsed->isDictionary() ? parsed->dictionary().find("List") : nullptr;
    if (list && list->isNull()) return;
    if (!list || !list->isArray()) {
        if (reply.ok) logSync("totals without their list");
        postNotification(kSyncDownLoadErrorNotification);
        return;
    }
    // An empty list does not replace the totals stored earlier.
    if (list->array().empty()) return;
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setObject(kFlightRecordOverviewKey, *list);
    defaults.synchronize();
}
