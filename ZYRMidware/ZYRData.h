#pragma once
// One observable device value: the last value read from (or written to) the
// device, an owner-supplied reading and writing block, the readers waiting
// for a read, one writer at a time and observers (tokens or weakly held
// targets). Optionally kept in a cache file "<identifier>.cah" in the
// caches folder. Readers and the writer are called on the thread that
// completes; observers as their fnd::Delivery says (by default on the main
// thread when registered there). All outside the value's lock: a block may
// use the value again.
//
// Hold values in std::shared_ptr (objectWithIdentifier / create, or
// std::make_shared): the blocks are handed the owning pointer.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZYRMidware/ZYRCirularQueue.h"
#include "ZYRMidware/ZYRDataUser.h"
#include "fnd/Observation.h"
#include "fnd/Value.h"

// Bits of ZYRData::flag().
enum ZYRDataFlag : unsigned {
    ZYRDataFlagValid = 0x1,         // a value is cached
    ZYRDataFlagChanged = 0x2,       // a read brought a different value
    ZYRDataFlagWritePending = 0x4,  // writes started and not all completed
    ZYRDataFlagReadPending = 0x8,   // the reading block runs
};

// Errors passed to the completion blocks.
enum ZYRDataError : unsigned {
    ZYRDataErrorNone = 0,
    ZYRDataErrorReset = 1,
    ZYRDataErrorExchangeFailed = 3,
};

class ZYRData : public std::enable_shared_from_this<ZYRData> {
public:
    // Reading and writing blocks: run with the value itself.
    using OperationBlock = std::function<void(const std::shared_ptr<ZYRData>& data)>;

    ZYRData();
    explicit ZYRData(std::string identifier, fnd::Dictionary property = {});
    virtual ~ZYRData();
    ZYRData(const ZYRData&) = delete;
    ZYRData& operator=(const ZYRData&) = delete;

    static std::shared_ptr<ZYRData> create();
    static std::shared_ptr<ZYRData> objectWithIdentifier(std::string identifier, fnd::Dictionary property = {});

    // The cached value while valid, else null.
    fnd::Value currentData() const;
    // The value being written while a write is pending, else null.
    fnd::Value writingData() const;

    void readDataByTarget(const std::shared_ptr<void>& target, ZYRDataCompletionBlock completion);
    void writeData(fnd::Value value, const std::shared_ptr<void>& target, ZYRDataCompletionBlock completion);
    void readyToWriteData(fnd::Value value);
    // Called by the reading block when the device answered.
    void completeReadingWithData(fnd::Value value, unsigned error, const fnd::Value& info = {});
    // Called by the writing block when the device answered.
    void completeWritingWithError(unsigned error, const fnd::Value& info = {});

    // Lives as long as the returned observation; answered at once when a
    // value is valid.
    [[nodiscard]] fnd::Observation observe(ZYRDataCompletionBlock block,
                                           fnd::Delivery delivery = fnd::Delivery::Default);
    void removeAllObserver();
    void removeAllReader();

    void resetData();

    bool saveToCache();
    bool loadFromCache();
    void clearCache();
    // "<identifier>.cah" in the caches folder; empty without identifier.
    std::string cachePath() const;

    const std::string& identifier() const { return identifier_; }
    unsigned flag() const;
    const fnd::Dictionary& property() const { return property_; }
    OperationBlock readingBlock() const;
    void setReadingBlock(OperationBlock block);
    OperationBlock writingBlock() const;
    void setWritingBlock(OperationBlock block);
    std::shared_ptr<ZYRDataUser> writer() const;
    void setWriter(std::shared_ptr<ZYRDataUser> writer);
    unsigned readyToWriteCount() const;
    unsigned completeWriteCount() const;
    unsigned observerCount() const { return static_cast<unsigned>(observers_.count()); }
    unsigned readerCount() const { return readerQueue_.count(); }

private:
    std::shared_ptr<ZYRData> self();
    // Under the lock: stages the value and counts the write.
    void stageWrite(fnd::Value value);
    // Under the lock: the readers to answer, taken out of the queue.
    std::vector<std::shared_ptr<ZYRDataUser>> takeReaders();
    // Outside the lock.
    void callReaders(const std::vector<std::shared_ptr<ZYRDataUser>>& readers, unsigned error,
                     const fnd::Value& info);
    void callObservers(unsigned error);
    // Answers a new observer at once when a value is valid.
    void answerIfValid(const ZYRDataCompletionBlock& block);

    const std::string identifier_;
    const fnd::Dictionary property_{};
    unsigned flag_ = 0;
    fnd::Value data_;
    fnd::Value writingData_;
    OperationBlock readingBlock_;
    OperationBlock writingBlock_;
    unsigned readyToWriteCount_ = 0;
    unsigned completeWriteCount_ = 0;
    fnd::ObserverList<const std::shared_ptr<ZYRData>&, unsigned, const fnd::Value&> observers_;
    ZYRCirularQueue<ZYRDataUser> readerQueue_;
    std::shared_ptr<ZYRDataUser> writer_;
    // Guards the state above; never held while a block runs.
    mutable std::mutex lock_;
};
