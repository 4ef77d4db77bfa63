/*
 * Tests a cached device value and the parties around it: readers waiting for one answer, a writer,
 * and observers told of later results. The fixture plays the device, recording requests while each
 * test decides when and how they complete. The order of the recorded calls is as much under test
 * as their contents. Later tests cover delivery across threads, the cache file, the registry that
 * creates and binds an owner's values, and the sign word with its own observers.
 */
#include "ZYRMidware/ZYRData.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZYRMidware/ZYRDataMembers.h"
#include "ZYRMidware/ZYRSign.h"
#include "fnd/Files.h"
#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"

namespace {

using fnd::Value;

// One call of a completion block.
struct Call {
    std::string who;
    unsigned error;
    // Taken from the value itself during the call, not from the block's last argument, so it shows
    // what a callback can see at that moment.
    Value value;
};

class ZYRDataTest : public fnd::testing::AppTest {
protected:
    // The name is captured by copy, but the calls go to the fixture, so a recorder must not be
    // called after the test has ended.
    ZYRDataCompletionBlock recorder(const std::string& who) {
        return [this, who](const std::shared_ptr<ZYRData>& data, unsigned error, const Value&) {
            calls.push_back({who, error, data->currentData()});
        };
    }
    // A device stand-in: the reading and writing blocks park here until the
    // test answers.
    void attachDevice(ZYRData& data) {
        data.setReadingBlock([this](const std::shared_ptr<ZYRData>& d) {
            ++reads;
            pendingRead = d;
        });
        data.setWritingBlock([this](const std::shared_ptr<ZYRData>& d) {
            ++writes;
            // Copied at the moment of the request, because a second write replaces writingData
            // while the first is still pending.
            written.push_back(d->writingData());
        });
    }
    std::vector<std::string> whoCalled() const {
        std::vector<std::string> names;
        for (const Call& c : calls) names.push_back(c.who);
        return names;
    }

    // Observations the test keeps for its whole length.
    void keep(fnd::Observation observation) { observations.push_back(std::move(observation)); }

    std::vector<fnd::Observation> observations;
    // Targets that stay alive for the whole test. They stand for whoever is asking; their contents
    // are not read.
    std::shared_ptr<int> screen = std::make_shared<int>(1);
    std::shared_ptr<int> other = std::make_shared<int>(2);
    std::vector<Call> calls;
    int reads = 0;
    int writes = 0;
    std::shared_ptr<ZYRData> pendingRead;
    std::vector<Value> written;
};

TEST_F(ZYRDataTest, ConcurrentReadersShareOneDeviceRead) {
    auto data = ZYRData::objectWithIdentifier("height");
    attachDevice(*data);
    data->readDataByTarget(screen, recorder("a"));
    EXPECT_EQ(data->flag(), static_cast<unsigned>(ZYRDataFlagReadPending));
    // The read is already pending, so the second reader just joins the waiting list and the device
    // is not asked again.
    data->readDataByTarget(other, recorder("b"));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(data->currentData(), Value());

    data->completeReadingWithData(Value(120), ZYRDataErrorNone);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(whoCalled(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(calls[1].value, Value(120));
    EXPECT_EQ(data->flag(), static_cast<unsigned>(ZYRDataFlagValid | ZYRDataFlagChanged));
    // Readers are answered once and then dropped, unlike observers.
    EXPECT_EQ(data->readerCount(), 0u);

    // Valid and idle: answered at once, without the device.
    data->readDataByTarget(screen, recorder("c"));
    EXPECT_EQ(reads, 1);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].value, Value(120));
}

// A failed read is reported to those who asked for it, while observers hear nothing. It also
// clears the pending flag; otherwise the next reader would wait without the device being asked.
TEST_F(ZYRDataTest, FailedReadReachesOnlyReadersAndAllowsANewRead) {
    auto data = ZYRData::objectWithIdentifier("mode");
    attachDevice(*data);
    keep(data->observe(recorder("observer")));
    data->readDataByTarget(other, recorder("reader"));
    data->completeReadingWithData(Value(), ZYRDataErrorExchangeFailed);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].who, "reader");
    EXPECT_EQ(calls[0].error, static_cast<unsigned>(ZYRDataErrorExchangeFailed));
    EXPECT_EQ(data->flag(), 0u);

    data->readDataByTarget(other, recorder("again"));
    EXPECT_EQ(reads, 2);

    // A failed refresh of a valid value keeps the cached one.
    data->completeReadingWithData(Value(4), ZYRDataErrorNone);
    calls.clear();
    data->resetData();
    // A completion is accepted even though no read is pending, and it makes the value valid again.
    data->completeReadingWithData(Value(4), ZYRDataErrorNone);
    data->readDataByTarget(other, recorder("x"));  // valid and idle: at once
    calls.clear();
    // Nobody is waiting and the value is valid, so this failure changes nothing and calls nobody.
    data->completeReadingWithData(Value(), ZYRDataErrorExchangeFailed);
    EXPECT_EQ(data->currentData(), Value(4));
    EXPECT_TRUE(calls.empty());
}

TEST_F(ZYRDataTest, ObserverSeesEveryReadAndIsAnsweredAtOnceWhenValid) {
    auto data = ZYRData::create();
    attachDevice(*data);
    fnd::Observation early = data->observe(recorder("early"));
    EXPECT_TRUE(calls.empty());
    data->readDataByTarget(other, recorder("reader"));
    data->completeReadingWithData(Value(5), ZYRDataErrorNone);
    // Readers are answered before observers, although this observer registered first.
    EXPECT_EQ(whoCalled(), (std::vector<std::string>{"reader", "early"}));

    calls.clear();
    keep(data->observe(recorder("late")));
    EXPECT_EQ(whoCalled(), (std::vector<std::string>{"late"}));

    calls.clear();
    // The value is still 5, and both observers are called all the same: they hear of each
    // successful read, not just of changes.
    data->completeReadingWithData(Value(5), ZYRDataErrorNone);
    // Registration order.
    EXPECT_EQ(whoCalled(), (std::vector<std::string>{"early", "late"}));

    calls.clear();
    early.reset();
    data->completeReadingWithData(Value(6), ZYRDataErrorNone);
    EXPECT_EQ(whoCalled(), (std::vector<std::string>{"late"}));
}

TEST_F(ZYRDataTest, ObserversChangeTheListDuringACallWithoutTheValueLocked) {
    auto data = ZYRData::create();
    // Declared ahead of the callbacks so that the first one can capture them by reference and end
    // or create observations while it runs.
    fnd::Observation first, removed, second, added;
    first = data->observe([&](const std::shared_ptr<ZYRData>& d, unsigned, const Value&) {
        calls.push_back({"first", 0, d->currentData()});  // reads the value: it is not locked
        first.reset();
        removed.reset();
        added = data->observe(recorder("added"));  // answered at once: the value is valid
    });
    removed = data->observe(recorder("removed"));
    second = data->observe(recorder("second"));
    data->completeReadingWithData(Value(1), ZYRDataErrorNone);
    // "added" is called from inside the first callback, as it registers on a valid value, and not
    // again in the same pass. "removed" was ended before its turn and is skipped.
    EXPECT_EQ(whoCalled(), (std::vector<std::string>{"first", "added", "second"}));
    calls.clear();
    data->completeReadingWithData(Value(2), ZYRDataErrorNone);
    // The new observer now takes its place in registration order, after "second".
    EXPECT_EQ(whoCalled(), (std::vector<std::string>{"second", "added"}));
    second.reset();
    added.reset();
    EXPECT_EQ(data->observerCount(), 0u);
}

TEST_F(ZYRDataTest, GoneReadersAndEndedObservationsAreSkipped) {
    auto data = ZYRData::create();
    attachDevice(*data);
    auto shortLived = std::make_shared<int>(3);
    fnd::Observation gone = data->observe(recorder("gone"));
    fnd::Observation kept = data->observe(recorder("kept"));
    data->readDataByTarget(shortLived, recorder("gone-reader"));
    // The reader's target is gone before the answer arrives, so its block is dropped. This also
    // shows that the value does not keep its targets alive.
    shortLived.reset();
    gone.reset();
    data->completeReadingWithData(Value(1), ZYRDataErrorNone);
    EXPECT_EQ(whoCalled(), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(data->observerCount(), 1u);
}

// Overlapping writes are counted, and the result is announced when the completions have caught up
// with the requests. The first writer's block is replaced by the second's and is not called.
TEST_F(ZYRDataTest, TwoWritesInARowAnswerOnlyTheSecondWriterAndObserversOnce) {
    auto data = ZYRData::objectWithIdentifier("limit");
    attachDevice(*data);
    keep(data->observe(recorder("observer")));
    data->writeData(Value(30), other, recorder("first"));
    data->writeData(Value(40), other, recorder("second"));
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(written, (std::vector<Value>{Value(30), Value(40)}));
    // Two writes are out, so two completions are needed before anybody is told.
    EXPECT_EQ(data->readyToWriteCount(), 2u);
    EXPECT_EQ(data->writingData(), Value(40));

    // A reader during the write waits for it.
    data->readDataByTarget(screen, recorder("reader"));
    // The value being written will answer this reader, so the device is not asked.
    EXPECT_EQ(reads, 0);

    data->completeWritingWithError(ZYRDataErrorNone);
    EXPECT_TRUE(calls.empty());
    data->completeWritingWithError(ZYRDataErrorNone);
    // A finished write answers the writer first, then the waiting readers, then the observers.
    EXPECT_EQ(whoCalled(), (std::vector<std::string>{"second", "reader", "observer"}));
    for (const Call& c : calls) EXPECT_EQ(c.value, Value(40));
    EXPECT_EQ(data->flag() & (ZYRDataFlagValid | ZYRDataFlagWritePending), static_cast<unsigned>(ZYRDataFlagValid));
    EXPECT_EQ(data->readyToWriteCount(), 0u);
    EXPECT_EQ(data->completeWriteCount(), 0u);

    // Stray completion without a pending write does nothing.
    calls.clear();
    // Both counters are back at zero, so this failure belongs to no write. If it were honoured, it
    // would drop the valid 40.
    data->completeWritingWithError(ZYRDataErrorExchangeFailed);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(data->currentData(), Value(40));
}

// After a failed write neither the old nor the new value is kept. The writer and the observers get
// the error, but a waiting reader does not, since its own request has not been answered yet.
TEST_F(ZYRDataTest, FailedWriteDropsTheValueAndLeavesReadersWaiting) {
    auto data = ZYRData::create();
    attachDevice(*data);
    data->completeReadingWithData(Value(1), ZYRDataErrorNone);
    keep(data->observe(recorder("observer")));
    calls.clear();
    data->writeData(Value(2), other, recorder("writer"));
    data->readDataByTarget(other, recorder("reader"));
    data->completeWritingWithError(ZYRDataErrorExchangeFailed);
    EXPECT_EQ(whoCalled(), (std::vector<std::string>{"writer", "observer"}));
    EXPECT_EQ(calls[0].error, static_cast<unsigned>(ZYRDataErrorExchangeFailed));
    // The earlier value 1 is not restored; the value counts as unknown until the next read.
    EXPECT_EQ(data->currentData(), Value());
    EXPECT_EQ(data->flag(), 0u);
    EXPECT_EQ(data->readerCount(), 1u);

    // The next read answers the waiting reader.
    calls.clear();
    // The reader left over from the failed write is served by this completion without having to
    // ask again.
    data->completeReadingWithData(Value(3), ZYRDataErrorNone);
    EXPECT_EQ(whoCalled(), (std::vector<std::string>{"reader", "observer"}));
}

TEST_F(ZYRDataTest, WriteWithoutWritingBlockTakesTheValueAsRead) {
    auto data = ZYRData::create();
    keep(data->observe(recorder("observer")));
    data->readDataByTarget(other, recorder("reader"));  // no reading block: waits
    // The reader is queued, but with no reading block the pending flag stays clear.
    EXPECT_EQ(data->flag(), 0u);
    data->writeData(Value("on"), other, recorder("completion"));
    // Without a writing block the new value goes through the reading path first, so the writer's
    // completion comes last instead of first.
    EXPECT_EQ(whoCalled(), (std::vector<std::string>{"reader", "observer", "completion"}));
    EXPECT_EQ(data->currentData(), Value("on"));

    // Nil targets and blocks are ignored.
    calls.clear();
    data->writeData(Value("off"), nullptr, recorder("x"));
    data->readDataByTarget(nullptr, recorder("x"));
    data->readDataByTarget(screen, nullptr);
    // A null block gives an observation that tests false.
    EXPECT_FALSE(data->observe(nullptr));
    EXPECT_TRUE(calls.empty());
    // The write of "off" had no target and was ignored as a whole, not merely left without an
    // answer.
    EXPECT_EQ(data->currentData(), Value("on"));
}

// A reset clears the value, the pending write and the flags, and tells the observers alone. The
// writer whose write was under way gets no call.
TEST_F(ZYRDataTest, ResetTellsObserversWithErrorOne) {
    auto data = ZYRData::create();
    attachDevice(*data);
    data->completeReadingWithData(Value(9), ZYRDataErrorNone);
    keep(data->observe(recorder("observer")));
    data->writeData(Value(10), other, recorder("writer"));
    calls.clear();
    data->resetData();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].who, "observer");
    EXPECT_EQ(calls[0].error, static_cast<unsigned>(ZYRDataErrorReset));
    EXPECT_EQ(data->currentData(), Value());
    EXPECT_EQ(data->writingData(), Value());
    EXPECT_EQ(data->flag(), 0u);
    EXPECT_EQ(data->writer(), nullptr);
    // The write that was pending no longer completes anything.
    calls.clear();
    // The reset also forgot the pending write, so a late answer from the device cannot bring the
    // value 10 back.
    data->completeWritingWithError(ZYRDataErrorNone);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ZYRDataTest, CallbacksMayUseTheSameValueAgain) {
    auto data = ZYRData::create();
    // This device answers inside the request itself, so the completion runs while readDataByTarget
    // is still on the stack.
    data->setReadingBlock([](const std::shared_ptr<ZYRData>& d) { d->completeReadingWithData(Value(77), 0); });
    bool nested = false;
    keep(data->observe([&](const std::shared_ptr<ZYRData>& d, unsigned, const Value&) {
        // By now the value is valid, so the nested read is answered from the cache and does not
        // start another device read. That keeps the recursion finite.
        d->readDataByTarget(screen, [&](const std::shared_ptr<ZYRData>& inner, unsigned, const Value&) {
            nested = inner->currentData() == Value(77);
        });
    }));
    data->readDataByTarget(other, recorder("reader"));
    EXPECT_TRUE(nested);
    EXPECT_EQ(data->currentData(), Value(77));
}

TEST_F(ZYRDataTest, ObserversOfTheMainThreadHearAWorkersCompletionThere) {
    auto data = ZYRData::create();
    std::vector<std::string> heard;
    // With no delivery given, an observer registered on the main thread is called there, whichever
    // thread completes the read.
    keep(data->observe([&](const std::shared_ptr<ZYRData>& d, unsigned, const Value&) {
        heard.push_back((fnd::RunLoop::isMainThread() ? "main " : "worker ") + std::to_string(d->currentData().toInt()));
    }));
    std::thread::id postingThread;
    keep(data->observe([&](const std::shared_ptr<ZYRData>&, unsigned, const Value&) {
        // PostingThread asks for the call on the completing thread, without a trip through the run
        // loop.
        postingThread = std::this_thread::get_id();
    }, fnd::Delivery::PostingThread));

    std::thread::id worker;
    // Joining at once ensures the completion is over before the checks, so an empty list means the
    // call is queued and not just late.
    std::thread([&] {
        worker = std::this_thread::get_id();
        data->completeReadingWithData(Value(1), ZYRDataErrorNone);
    }).join();
    EXPECT_TRUE(heard.empty());  // queued to the main run loop
    EXPECT_EQ(postingThread, worker);
    // Runs what is queued on the main run loop without moving time forward.
    advance(0);
    EXPECT_EQ(heard, std::vector<std::string>{"main 1"});

    data->completeReadingWithData(Value(2), ZYRDataErrorNone);  // on the main thread: at once
    EXPECT_EQ(heard, (std::vector<std::string>{"main 1", "main 2"}));
}

TEST_F(ZYRDataTest, CacheRoundTripRestoresTheValueAndCallsReadersAndObservers) {
    auto data = ZYRData::objectWithIdentifier("PARAMMETER_UNIT");
    // Saving needs a valid value and reports false without one.
    EXPECT_FALSE(data->saveToCache());  // nothing valid yet
    data->completeReadingWithData(Value(1), ZYRDataErrorNone);
    ASSERT_TRUE(data->saveToCache());
    EXPECT_TRUE(fnd::files::exists(data->cachePath()));
    EXPECT_EQ(fnd::files::lastPathComponent(data->cachePath()), "PARAMMETER_UNIT.cah");

    // The identifier names the cache file, so a second object with the same identifier finds what
    // the first one saved.
    auto restored = ZYRData::objectWithIdentifier("PARAMMETER_UNIT");
    keep(restored->observe(recorder("observer")));
    restored->readDataByTarget(other, recorder("reader"));
    // Loading counts as a successful read: the waiting reader is answered first, then the
    // observer.
    EXPECT_TRUE(restored->loadFromCache());
    EXPECT_EQ(restored->currentData(), Value(1));
    EXPECT_EQ(whoCalled(), (std::vector<std::string>{"reader", "observer"}));

    restored->clearCache();
    EXPECT_FALSE(fnd::files::exists(restored->cachePath()));
    auto missing = ZYRData::objectWithIdentifier("PARAMMETER_UNIT");
    EXPECT_FALSE(missing->loadFromCache());
    // Values made by create have no identifier here, and both loading and saving report false for
    // them.
    EXPECT_FALSE(ZYRData::create()->loadFromCache());
    EXPECT_FALSE(ZYRData::create()->saveToCache());
}

// Each damaged file is written over the valid one and loaded by a new object. Loading must fail
// without a call to the observer and leave the object empty, with no flag set, so that a normal
// read can still follow.
TEST_F(ZYRDataTest, DamagedCacheFileReadsAsNoCachedValue) {
    auto data = ZYRData::objectWithIdentifier("damaged");
    data->completeReadingWithData(Value(fnd::Data{1, 2, 3, 4}), ZYRDataErrorNone);
    ASSERT_TRUE(data->saveToCache());
    const auto whole = fnd::files::readAll(data->cachePath());
    ASSERT_TRUE(whole);

    const std::vector<fnd::Data> damaged = {
        whole->subdata(0, whole->size() / 2),  // truncated
        fnd::Data(),                           // empty
        fnd::Data::fromString("not an archive at all"),
        fnd::Data(std::vector<std::uint8_t>(64, 0xFF)),
    };
    for (const fnd::Data& bytes : damaged) {
        // Reuses the path of the first object; the new one below has the same identifier and so
        // reads these bytes.
        ASSERT_TRUE(fnd::files::writeAtomically(data->cachePath(), bytes));
        auto fresh = ZYRData::objectWithIdentifier("damaged");
        keep(fresh->observe(recorder("observer")));
        EXPECT_FALSE(fresh->loadFromCache()) << bytes.size();
        EXPECT_EQ(fresh->currentData(), Value());
        EXPECT_EQ(fresh->flag(), 0u);
    }
    EXPECT_TRUE(calls.empty());
}

// An owner holding its values as members, registered by name.
class TestLogic {
public:
    TestLogic() : members_("ZYRMCLogic") {
        // The registry gets the address of the member, not its current pointer, so it can fill a
        // null member and see later replacements. The owner must therefore stay at the same
        // address while the registry is in use.
        members_.add("_forceTransformation", &forceTransformation_);
        members_.add("_limitHeight", &limitHeight_);
        members_.add("_limitLow", &limitLow_);
        members_.add("_limitDistance", &limitDistance_);
    }
    ZYRDataMembers& members() { return members_; }
    std::shared_ptr<ZYRData> forceTransformation_;
    std::shared_ptr<ZYRData> limitHeight_;
    std::shared_ptr<ZYRData> limitLow_;
    std::shared_ptr<ZYRData> limitDistance_;

private:
    ZYRDataMembers members_;
};

TEST_F(ZYRDataTest, MemberRegistryCreatesNamesBindsAndResetsTheValues) {
    TestLogic logic;
    logic.members().initAllNilZYRData();
    ASSERT_TRUE(logic.limitHeight_);
    // Identifiers are the owner's name, a hyphen and the member's name, which keeps equal member
    // names of different owners apart.
    EXPECT_EQ(logic.forceTransformation_->identifier(), "ZYRMCLogic-_forceTransformation");
    EXPECT_EQ(logic.limitHeight_->identifier(), "ZYRMCLogic-_limitHeight");
    EXPECT_EQ(logic.limitLow_->identifier(), "ZYRMCLogic-_limitLow");
    EXPECT_EQ(logic.limitDistance_->identifier(), "ZYRMCLogic-_limitDistance");

    // A second call keeps the existing objects.
    auto height = logic.limitHeight_;
    // Just this member is null at the second call, so it alone gets a new object, under its former
    // identifier.
    logic.limitLow_.reset();
    logic.members().initAllNilZYRData();
    EXPECT_EQ(logic.limitHeight_, height);
    ASSERT_TRUE(logic.limitLow_);
    EXPECT_EQ(logic.limitLow_->identifier(), "ZYRMCLogic-_limitLow");

    std::vector<std::string> readIds;
    // This method records the request and never completes it, so a value read through it stays
    // pending.
    logic.members().registerAllZYRDataReadingMethod(
        [&](const std::shared_ptr<ZYRData>& d) { readIds.push_back(d->identifier()); });
    // This one completes at once, so a write leaves its value valid by the time writeData returns.
    logic.members().registerAllZYRDataWritingMethod([](const std::shared_ptr<ZYRData>& d) {
        d->completeWritingWithError(ZYRDataErrorNone);
    });
    logic.limitHeight_->readDataByTarget(screen, recorder("reader"));
    EXPECT_EQ(readIds, std::vector<std::string>{"ZYRMCLogic-_limitHeight"});
    logic.limitDistance_->writeData(Value(500), screen, recorder("writer"));
    EXPECT_EQ(logic.limitDistance_->currentData(), Value(500));

    // The refresh reads every value but the valid one and the one still being read.
    logic.limitLow_->completeReadingWithData(Value(2), 0);
    // limitLow and limitDistance are valid and limitHeight is still pending from the read above,
    // which leaves forceTransformation as the one new request.
    logic.members().fetchAllZYRData(screen);
    EXPECT_EQ(readIds, (std::vector<std::string>{"ZYRMCLogic-_limitHeight", "ZYRMCLogic-_forceTransformation"}));

    keep(logic.limitDistance_->observe(recorder("distance")));
    calls.clear();
    logic.members().resetAllZYRData();
    EXPECT_EQ(logic.limitDistance_->currentData(), Value());
    EXPECT_EQ(logic.limitLow_->currentData(), Value());
    // One call in total: limitDistance has the single observer, and the reader still waiting on
    // limitHeight is not told of the reset.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].error, static_cast<unsigned>(ZYRDataErrorReset));
    EXPECT_EQ(logic.members().memberNames().size(), 4u);
    EXPECT_EQ(logic.members().member("_limitHeight"), logic.limitHeight_);
}

// The sign is a word of bits, and the enable and disable calls return the resulting word.
// Observers get the whole word, and just when it differs from the last one.
TEST_F(ZYRDataTest, SignPublishesChangedWords) {
    auto sign = ZYRSign::create();
    std::vector<unsigned> seen;
    fnd::Observation seeing = sign->observeChange([&](unsigned word) { seen.push_back(word); });
    EXPECT_TRUE(seen.empty());  // nothing published yet

    EXPECT_EQ(sign->enableSign(0x100), 0x100u);
    EXPECT_TRUE(sign->hasSign(0x100));
    EXPECT_FALSE(sign->noSign(0x100));
    EXPECT_TRUE(sign->noSign(0x1));
    EXPECT_EQ(seen, std::vector<unsigned>{256});

    sign->setSign(0x100);  // same word: nobody is called
    EXPECT_EQ(seen.size(), 1u);

    // Enabling adds bits to those already set, 0x100 with 0x3 giving 0x103; disabling 0x100 then
    // leaves 0x3.
    EXPECT_EQ(sign->enableSign(0x3), 0x103u);
    EXPECT_EQ(sign->disableSign(0x100), 0x3u);
    EXPECT_EQ(seen, (std::vector<unsigned>{0x100, 0x103, 0x3}));

    // A late observer gets the current word at once.
    std::vector<unsigned> late;
    fnd::Observation lateSeeing = sign->observeChange([&](unsigned word) { late.push_back(word); });
    EXPECT_EQ(late, std::vector<unsigned>{3});

    seeing.reset();
    // Zero is published like any other word, so the late observer hears it, while the ended one
    // stays at three.
    sign->setSign(0);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(late, (std::vector<unsigned>{3, 0}));
    // Ends the observations from the sign's side: the late observer still holds its own and yet
    // hears nothing of the 7.
    sign->stopAllObserve();
    sign->setSign(7);
    EXPECT_EQ(late.size(), 2u);
}

}  // namespace
