/*
 * Keeps one device value and arranges its reads and writes around blocks supplied by the owner. A
 * read is answered from the cached value or queued until a completion arrives, and a write is
 * staged first and becomes the cached value when it succeeds. The flag bits decide which path is
 * taken and change under the lock together with the data. Callbacks run after the lock is
 * released, first the writer, then the readers, then the observers. Loading from the cache file
 * goes through the same completion as a device read.
 */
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
    // The fallback pointer keeps nothing alive, so whoever stores it must not use it after this
    // object is gone.
    if (auto strong = weak_from_this().lock()) return strong;
    // Not owned by a shared_ptr: hand out a non-owning pointer.
    return std::shared_ptr<ZYRData>(std::shared_ptr<ZYRData>(), this);
}

fnd::Value ZYRData::currentData() const {
    std::lock_guard lock(lock_);
    // A staged write leaves the valid bit alone, so the old value is still returned until that
    // write completes.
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
        // Only a valid value with nothing pending is answered at once. Flags 0x1 and 0x3 pass,
        // while 0x5, valid with a write pending, queues the reader so that it gets the outcome of
        // the write.
        if ((flag_ & pendingOrValid) != ZYRDataFlagValid) {
            readerQueue_.enqueue(std::make_shared<ZYRDataUser>(target, std::move(completion)));
            if (flag_ & (ZYRDataFlagWritePending | ZYRDataFlagReadPending)) return;
            // Without a reading block nothing starts: the reader waits for the
            // next completed read or write.
            if (!readingBlock_) return;
            // Set under the lock before the block runs, so readers arriving meanwhile only queue
            // up and the block is not started twice.
            flag_ |= ZYRDataFlagReadPending;
            reading = readingBlock_;
        }
    }
    // An empty block here means that the cached value was usable, as the other cases without a
    // block have already returned.
    if (!reading) {
        completion(self(), ZYRDataErrorNone, fnd::Value());
        return;
    }
    // The block may complete at once on this thread, or later from any thread.
    reading(self());
}

void ZYRData::writeData(fnd::Value value, const std::shared_ptr<void>& target, ZYRDataCompletionBlock completion) {
    // Without a target the value is dropped and the completion is not called.
    if (!target) return;
    OperationBlock writing = writingBlock();
    if (writing) {
        {
            // Staging comes before the block runs, so the block can fetch the value with
            // writingData(), and a completion made at once finds the write pending.
            std::lock_guard lock(lock_);
            stageWrite(std::move(value));
            // Replaces an earlier writer, which is then never called back.
            writer_ = std::make_shared<ZYRDataUser>(target, std::move(completion));
        }
        writing(self());
        return;
    }
    // With no writing block the value is taken as if it had been read, so waiting readers and
    // observers hear of it before the caller's completion runs.
    completeReadingWithData(std::move(value), ZYRDataErrorNone);
    if (completion) completion(self(), ZYRDataErrorNone, fnd::Value());
}

// Stages and counts a write without running the writing block or touching the writer.
void ZYRData::readyToWriteData(fnd::Value value) {
    std::lock_guard lock(lock_);
    stageWrite(std::move(value));
}

void ZYRData::stageWrite(fnd::Value value) {
    writingData_ = std::move(value);
    flag_ |= ZYRDataFlagWritePending;
    ++readyToWriteCount_;
}

void ZYRData::completeReadingWithData(fnd::Value value, unsigned error, const fnd::Value& info) {
    std::vector<UserPtr> readers;
    {
        std::lock_guard lock(lock_);
        // A failed read leaves the earlier value and its valid bit as they were.
        if (error == ZYRDataErrorNone) {
            // Without a valid value the comparison is against null, so a first value that is not
            // null counts as changed. An equal value later does not clear the bit.
            const fnd::Value previous = (flag_ & ZYRDataFlagValid) ? data_ : fnd::Value();
            data_ = std::move(value);
            flag_ |= ZYRDataFlagValid;
            if (!(data_ == previous)) flag_ |= ZYRDataFlagChanged;
        }
        // Cleared after a failure too, or later reads would queue and never start the block again.
        flag_ &= ~static_cast<unsigned>(ZYRDataFlagReadPending);
        // A pending write answers the readers when it completes.
        if (flag_ & ZYRDataFlagWritePending) return;
        readers = takeReaders();
    }
    callReaders(readers, error, info);
    // Observers are not told of a failed read, whereas a failed write does reach them.
    if (error == ZYRDataErrorNone) callObservers(ZYRDataErrorNone);
}

void ZYRData::completeWritingWithError(unsigned error, const fnd::Value& info) {
    UserPtr writer;
    std::vector<UserPtr> readers;
    {
        std::lock_guard lock(lock_);
        // A completion that arrives after resetData finds no pending write and is ignored.
        if (!(flag_ & ZYRDataFlagWritePending)) return;
        ++completeWriteCount_;
        // An earlier of several overlapping writes finished.
        if (completeWriteCount_ < readyToWriteCount_) return;
        completeWriteCount_ = 0;
        readyToWriteCount_ = 0;
        flag_ &= ~static_cast<unsigned>(ZYRDataFlagWritePending);
        writer = std::exchange(writer_, nullptr);
        if (error != ZYRDataErrorNone) {
            // The device may or may not hold the new value: forget both.
            flag_ &= ~static_cast<unsigned>(ZYRDataFlagValid | ZYRDataFlagChanged);
            data_ = fnd::Value();
        } else {
            flag_ |= ZYRDataFlagValid;
            data_ = std::move(writingData_);
            readers = takeReaders();
        }
        writingData_ = fnd::Value();
    }
    if (writer && writer->isLive()) writer->block()(self(), error, info);
    callReaders(readers, ZYRDataErrorNone, info);
    callObservers(error);
}

std::vector<UserPtr> ZYRData::takeReaders() {
    // Taken out first, so a reader that reads again joins the next round.
    std::vector<UserPtr> readers = snapshot(readerQueue_);
    readerQueue_.clear();
    return readers;
}

void ZYRData::callReaders(const std::vector<UserPtr>& readers, unsigned error, const fnd::Value& info) {
    if (readers.empty()) return;
    const auto me = self();
    for (const UserPtr& reader : readers) {
        if (reader->isLive()) reader->block()(me, error, info);
    }
}

void ZYRData::callObservers(unsigned error) { observers_.notify(self(), error, fnd::Value()); }

void ZYRData::answerIfValid(const ZYRDataCompletionBlock& block) {
    bool valid;
    {
        std::lock_guard lock(lock_);
        valid = (flag_ & (ZYRDataFlagValid | ZYRDataFlagWritePending)) == ZYRDataFlagValid;
    }
    if (valid) block(self(), ZYRDataErrorNone, fnd::Value());
}

fnd::Observation ZYRData::observe(ZYRDataCompletionBlock block, fnd::Delivery delivery) {
    if (!block) return {};
    answerIfValid(block);
    return observers_.add(std::move(block), delivery);
}

void ZYRData::removeAllObserver() { observers_.removeAll(); }

void ZYRData::removeAllReader() {
    std::lock_guard lock(lock_);
    readerQueue_.clear();
}

void ZYRData::resetData() {
    {
        std::lock_guard lock(lock_);
        flag_ = 0;
        readyToWriteCount_ = 0;
        completeWriteCount_ = 0;
        data_ = fnd::Value();
        writingData_ = fnd::Value();
        writer_.reset();
    }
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
