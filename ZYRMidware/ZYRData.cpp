#include "ZYRMidware/ZYRData.h"

#include <vector>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "fnd/KeyedArchive.h"

namespace {

using UserPtr = std::shared_ptr<ZYRDataUser>;

// Entries in queue order.
std::vector<UserPtr> snapshot(const ZYRCirularQueue<ZYRDataUser>& queue) {
    std::vector<UserPtr> users;
    const unsigned n = queue.count();
    users.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        if (auto user = queue.objectAtIndex(i)) users.push_back(std::move(user));
    }
    return users;
}

// One rotation: keeps, in order, the entries the predicate accepts.
template <class Keep>
void prune(ZYRCirularQueue<ZYRDataUser>& queue, Keep keep) {
    const unsigned n = queue.count();
    for (unsigned i = 0; i < n; ++i) {
        UserPtr user = queue.front();
        queue.dequeue();
        if (user && keep(*user)) queue.enqueue(std::move(user));
    }
}

}  // namespace

ZYRData::ZYRData() = default;

ZYRData::ZYRData(std::string identifier, fnd::Dictionary property)
    : identifier_(std::move(identifier)), property_(std::move(property)) {}

ZYRData::~ZYRData() = default;

std::shared_ptr<ZYRData> ZYRData::create() { return std::make_shared<ZYRData>(); }

std::shared_ptr<ZYRData> ZYRData::objectWithIdentifier(std::string identifier, fnd::Dictionary property) {
    return std::make_shared<ZYRData>(std::move(identifier), std::move(property));
}

std::shared_ptr<ZYRData> ZYRData::self() {
    if (auto strong = weak_from_this().lock()) return strong;
    // Not owned by a shared_ptr: hand out a non-owning pointer.
    return std::shared_ptr<ZYRData>(std::shared_ptr<ZYRData>(), this);
}

fnd::Value ZYRData::currentData() const {
    std::lock_guard lock(lock_);
    return (flag_ & ZYRDataFlagValid) ? data_ : fnd::Value();
}

fnd::Value ZYRData::writingData() const {
    std::lock_guard lock(lock_);
    return (flag_ & ZYRDataFlagWritePending) ? writingData_ : fnd::Value();
}

void ZYRData::readDataByTarget(const std::shared_ptr<void>& target, ZYRDataCompletionBlock completion) {
    if (!target || !completion) return;
    OperationBlock reading;
    {
        std::lock_guard lock(lock_);
        const unsigned pendingOrValid = ZYRDataFlagValid | ZYRDataFlagWritePending | ZYRDataFlagReadPending;
        if ((flag_ & pendingOrValid) == ZYRDataFlagValid) {
            completion(self(), ZYRDataErrorNone, fnd::Value());
            return;
        }
        readerQueue_.enqueue(std::make_shared<ZYRDataUser>(target, std::move(completion)));
        if (flag_ & (ZYRDataFlagWritePending | ZYRDataFlagReadPending)) return;
        // Without a reading block nothing starts: the reader waits for the
        // next completed read or write.
        if (!readingBlock_) return;
        flag_ |= ZYRDataFlagReadPending;
        reading = readingBlock_;
    }
    // The block may complete at once on this thread (the lock is recursive),
    // or later from any thread.
    reading(self());
}

void ZYRData::writeData(fnd::Value value, const std::shared_ptr<void>& target, ZYRDataCompletionBlock completion) {
    if (!target) return;
    OperationBlock writing = writingBlock();
    if (writing) {
        {
            std::lock_guard lock(lock_);
            readyToWriteData(std::move(value));
            // Replaces an earlier writer, which is then never called back.
            writer_ = std::make_shared<ZYRDataUser>(target, std::move(completion));
        }
        writing(self());
        return;
    }
    std::lock_guard lock(lock_);
    completeReadingWithData(std::move(value), ZYRDataErrorNone);
    if (completion) completion(self(), ZYRDataErrorNone, fnd::Value());
}

void ZYRData::readyToWriteData(fnd::Value value) {
    std::lock_guard lock(lock_);
    writingData_ = std::move(value);
    flag_ |= ZYRDataFlagWritePending;
    ++readyToWriteCount_;
}

void ZYRData::completeReadingWithData(fnd::Value value, unsigned error, const fnd::Value& info) {
    std::lock_guard lock(lock_);
    if (error == ZYRDataErrorNone) {
        const fnd::Value previous = (flag_ & ZYRDataFlagValid) ? data_ : fnd::Value();
        data_ = std::move(value);
        flag_ |= ZYRDataFlagValid;
        if (!(data_ == previous)) flag_ |= ZYRDataFlagChanged;
    }
    flag_ &= ~static_cast<unsigned>(ZYRDataFlagReadPending);
    // A pending write answers the readers when it completes.
    if (flag_ & ZYRDataFlagWritePending) return;
    callReaders(error, info);
    if (error == ZYRDataErrorNone) callObservers(ZYRDataErrorNone);
}

void ZYRData::completeWritingWithError(unsigned error, const fnd::Value& info) {
    std::lock_guard lock(lock_);
    if (!(flag_ & ZYRDataFlagWritePending)) return;
    ++completeWriteCount_;
    // An earlier of several overlapping writes finished.
    if (completeWriteCount_ < readyToWriteCount_) return;
    completeWriteCount_ = 0;
    readyToWriteCount_ = 0;
    flag_ &= ~static_cast<unsigned>(ZYRDataFlagWritePending);

    UserPtr writer = std::move(writer_);
    writer_.reset();
    if (error != ZYRDataErrorNone) {
        // The device may or may not hold the new value: forget both.
        flag_ &= ~static_cast<unsigned>(ZYRDataFlagValid | ZYRDataFlagChanged);
        data_ = fnd::Value();
        writingData_ = fnd::Value();
        if (writer && writer->isLive()) writer->block()(self(), error, info);
        callObservers(error);
        return;
    }
    flag_ |= ZYRDataFlagValid;
    data_ = std::move(writingData_);
    writingData_ = fnd::Value();
    if (writer && writer->isLive()) writer->block()(self(), ZYRDataErrorNone, info);
    callReaders(ZYRDataErrorNone, info);
    callObservers(ZYRDataErrorNone);
}

void ZYRData::callReaders(unsigned error, const fnd::Value& info) {
    // Taken out first, so a reader that reads again joins the next round.
    std::vector<UserPtr> readers = snapshot(readerQueue_);
    readerQueue_.clear();
    const auto me = self();
    for (const UserPtr& reader : readers) {
        if (reader->isLive()) reader->block()(me, error, info);
    }
}

void ZYRData::callObservers(unsigned error) {
    const auto me = self();
    for (const UserPtr& observer : snapshot(observerQueue_)) {
        if (observer->isLive()) observer->block()(me, error, fnd::Value());
    }
    prune(observerQueue_, [](const ZYRDataUser& user) { return user.isLive(); });
}

void ZYRData::addObserver(const std::shared_ptr<void>& observer, ZYRDataCompletionBlock block) {
    if (!observer || !block) return;
    std::lock_guard lock(lock_);
    if ((flag_ & (ZYRDataFlagValid | ZYRDataFlagWritePending)) == ZYRDataFlagValid) {
        block(self(), ZYRDataErrorNone, fnd::Value());
    }
    observerQueue_.enqueue(std::make_shared<ZYRDataUser>(observer, std::move(block)));
}

void ZYRData::removeObserver(const void* observer) {
    std::lock_guard lock(lock_);
    prune(observerQueue_, [observer](const ZYRDataUser& user) { return user.isLive() && !user.isUser(observer); });
}

void ZYRData::removeAllObserver() {
    std::lock_guard lock(lock_);
    observerQueue_.clear();
}

void ZYRData::removeAllReader() {
    std::lock_guard lock(lock_);
    readerQueue_.clear();
}

void ZYRData::resetData() {
    std::lock_guard lock(lock_);
    flag_ = 0;
    readyToWriteCount_ = 0;
    completeWriteCount_ = 0;
    data_ = fnd::Value();
    writingData_ = fnd::Value();
    writer_.reset();
    callObservers(ZYRDataErrorReset);
}

std::string ZYRData::cachePath() const {
    if (identifier_.empty()) return {};
    return fnd::files::join(fnd::container::cachesPath(), fnd::format("%@.cah", identifier_));
}

bool ZYRData::saveToCache() {
    if (identifier_.empty()) return false;
    fnd::Value value;
    {
        std::lock_guard lock(lock_);
        if (!(flag_ & ZYRDataFlagValid)) return false;
        value = data_;
    }
    fnd::Dictionary root;
    root.set(identifier_, std::move(value));
    return fnd::archive::writeFile(cachePath(), root);
}

bool ZYRData::loadFromCache() {
    if (identifier_.empty()) return false;
    const std::string path = cachePath();
    if (!fnd::files::exists(path)) return false;
    // A damaged or foreign file reads as no archive: no cached value.
    std::optional<fnd::Dictionary> root = fnd::archive::readFile(path);
    if (!root) return false;
    if (const fnd::Value* value = root->find(identifier_); value && !value->isNull()) {
        completeReadingWithData(*value, ZYRDataErrorNone);
    }
    return true;
}

void ZYRData::clearCache() {
    const std::string path = cachePath();
    if (!path.empty() && fnd::files::exists(path)) fnd::files::remove(path);
}

unsigned ZYRData::flag() const {
    std::lock_guard lock(lock_);
    return flag_;
}

ZYRData::OperationBlock ZYRData::readingBlock() const {
    std::lock_guard lock(lock_);
    return readingBlock_;
}

void ZYRData::setReadingBlock(OperationBlock block) {
    std::lock_guard lock(lock_);
    readingBlock_ = std::move(block);
}

ZYRData::OperationBlock ZYRData::writingBlock() const {
    std::lock_guard lock(lock_);
    return writingBlock_;
}

void ZYRData::setWritingBlock(OperationBlock block) {
    std::lock_guard lock(lock_);
    writingBlock_ = std::move(block);
}

std::shared_ptr<ZYRDataUser> ZYRData::writer() const {
    std::lock_guard lock(lock_);
    return writer_;
}

void ZYRData::setWriter(std::shared_ptr<ZYRDataUser> writer) {
    std::lock_guard lock(lock_);
    writer_ = std::move(writer);
}

unsigned ZYRData::readyToWriteCount() const {
    std::lock_guard lock(lock_);
    return readyToWriteCount_;
}

unsigned ZYRData::completeWriteCount() const {
    std::lock_guard lock(lock_);
    return completeWriteCount_;
}
