/*
 * Tests the request handling and the frame decoder of the packet manager. A request sent through
 * the manager lands in the capturing writer; the test turns that frame into a reply, feeds it back
 * as received bytes and pumps the main queue, on which completions and listeners run. The clock is
 * moved with advance, so resends show in the writer's times and time-outs in an Outcome. The
 * decoder tests feed whole, split and damaged byte streams and look at the packets that a listener
 * for the base class hears.
 */
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/tests/PackTestSupport.h"

using namespace packtest;

namespace {

// What a completion reported. The count tells a completion that did not run from one that ran
// twice, which the state alone could not show.
struct Outcome {
    ZYRPackPtr reply;
    unsigned state = 0;
    int calls = 0;
    fnd::Micros at = 0;
};

class PackManagerTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        manager = std::make_shared<ZYRPackManager>();
        writer = std::make_shared<CaptureWriter>();
        manager->setPackFactory(std::make_shared<TestFactory>());
        manager->setPackWriter(writer);
    }
    void TearDown() override {
        // Drops the fixture's reference first, so that a manager held by nothing else is destroyed
        // while the AppTest environment still stands.
        manager.reset();
        AppTest::TearDown();
    }

    // The Outcome is captured by reference, so it must live until the completion can no longer
    // run.
    ZYRPackCompletion recordInto(Outcome& o) {
        return [&o](const ZYRPackPtr& reply, unsigned state) {
            o.reply = reply;
            o.state = state;
            o.at = fnd::Clock::monotonicNow();
            ++o.calls;
        };
    }
    void feed(const fnd::Data& d) { manager->receiveCommandData(d); }
    // Joins the parts into a single read, so the decoder meets several frames in one buffer.
    void feed(std::initializer_list<fnd::Data> parts) {
        fnd::Data all;
        for (const auto& p : parts) all.append(p.view());
        feed(all);
    }
    double secondsSince(fnd::Micros t0, fnd::Micros t) { return fnd::microsToSeconds(t - t0); }

    std::shared_ptr<ZYRPackManager> manager;
    std::shared_ptr<CaptureWriter> writer;
};

}  // namespace

TEST_F(PackManagerTest, SequenceNumbersStartAtZeroAndWrapAfterTenThousand) {
    manager->sendPack(ZYRBasePack::createRequest<TestGetPack>());
    manager->sendPack(ZYRBasePack::createRequest<TestGetPack>());
    ASSERT_EQ(writer->count(), 2u);
    EXPECT_EQ(seqOf(writer->frames[0]), 0);
    EXPECT_EQ(seqOf(writer->frames[1]), 1);

    // 10000 is still used and 0 follows it, so the counter runs through 10001 different values.
    manager->setCurSeqNum(9999);
    for (int i = 0; i < 3; ++i) manager->sendPack(ZYRBasePack::createRequest<TestGetPack>());
    ASSERT_EQ(writer->count(), 5u);
    EXPECT_EQ(seqOf(writer->frames[2]), 9999);
    EXPECT_EQ(seqOf(writer->frames[3]), 10000);
    EXPECT_EQ(seqOf(writer->frames[4]), 0);
}

TEST_F(PackManagerTest, RequestWithoutReplyIsResentThenTimesOut) {
    auto p = ZYRBasePack::createRequest<TestGetPack>();
    // Two resends, 0.5 s apart: frames are due at 0, 0.5 and 1.0 s, and the time-out at 1.5 s, one
    // more interval after the last write. The 25 steps below reach 2.5 s, so a fourth frame would
    // be noticed.
    p->setRetryTime(2);
    p->setRetryInterval(0.5);
    Outcome o;
    const fnd::Micros t0 = fnd::Clock::monotonicNow();
    manager->sendPack(p, recordInto(o));
    for (int i = 0; i < 25; ++i) advance(0.1);
    ASSERT_EQ(writer->count(), 3u);
    // With steps of 0.1 s a deadline can be noticed up to one step late, and the next interval
    // starts from there. The tolerance therefore grows by 0.1 s for each interval, with a little
    // added for rounding.
    EXPECT_NEAR(secondsSince(t0, writer->times[1]), 0.5, 0.1001);
    EXPECT_NEAR(secondsSince(t0, writer->times[2]), 1.0, 0.2001);
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.state, PackStateTimeout);
    EXPECT_EQ(o.reply, nullptr);
    EXPECT_NEAR(secondsSince(t0, o.at), 1.5, 0.3001);
    // Every resend carries the same sequence number.
    EXPECT_EQ(seqOf(writer->frames[0]), seqOf(writer->frames[2]));
    EXPECT_EQ(manager->asyncWaitingCount(), 0u);
}

TEST_F(PackManagerTest, ReplyCompletesOnTheMainQueueAndReachesListeners) {
    auto target = std::make_shared<int>(0);
    std::vector<ZYRPackPtr> heard;
    manager->addListenPackClass<TestGetPack>(target, [&](const std::shared_ptr<TestGetPack>& p) { heard.push_back(p); });

    Outcome o;
    manager->sendPack(ZYRBasePack::createRequest<TestGetPack>(), recordInto(o));
    feed(replyTo<TestGetPack>(writer->frames[0], 0, 0x2A));
    EXPECT_EQ(o.calls, 0) << "completions wait for the main queue";
    fnd::testing::pumpMain();
    ASSERT_EQ(o.calls, 1);
    EXPECT_EQ(o.state, PackStateReplied);
    ASSERT_NE(o.reply, nullptr);
    EXPECT_EQ(o.reply->className(), "TestGetPack");
    EXPECT_EQ(o.reply->u8At(0), 0x2A);
    ASSERT_EQ(heard.size(), 1u);
    // The listener gets the same packet object as the completion, not a second decoding of the
    // frame.
    EXPECT_EQ(heard[0], o.reply);

    // No resend and no time-out afterwards.
    for (int i = 0; i < 30; ++i) advance(0.1);
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(writer->count(), 1u);
}

TEST_F(PackManagerTest, FastReplyFromInsideTheWriteIsMatched) {
    // The link answers before the write returns: the request must already be queued.
    writer->onWrite = [this](const fnd::Data& f) { feed(replyTo<TestGetPack>(f)); };
    // Both retry types that wait for a reply are tried; types 2 and 7, used in the next test, do
    // not wait.
    for (unsigned type : {0u, 1u}) {
        Outcome o;
        auto p = ZYRBasePack::createRequest<TestGetPack>();
        p->setRetryType(type);
        manager->sendPack(p, recordInto(o));
        fnd::testing::pumpMain();
        EXPECT_EQ(o.calls, 1) << "retry type " << type;
        EXPECT_EQ(o.state, PackStateReplied);
    }
    EXPECT_EQ(manager->syncWaitingCount() + manager->asyncWaitingCount(), 0u);
}

// Nothing waits here, because the packet needs no reply or its retry type is neither 0 nor 1.
// PackStateReplied then means only that the writer took the frame, and PackStateTimeout that it
// refused it. The completion gets a null reply in both cases, so callers must not read one on the
// strength of the state.
TEST_F(PackManagerTest, PacketsNotWaitedForCompleteByWhetherTheyWereWritten) {
    struct Case { bool needReply; unsigned retryType; bool connected; unsigned want; };
    const Case cases[] = {
        {false, 0, true, PackStateReplied}, {false, 0, false, PackStateTimeout},
        {true, 2, true, PackStateReplied},  {true, 7, false, PackStateTimeout},
    };
    for (const Case& c : cases) {
        writer->connected = c.connected;
        auto p = ZYRBasePack::createRequest<TestSetPack>();
        if (!c.needReply) p->extHeader()->setIsNeedRes(0);
        p->setRetryType(c.retryType);
        Outcome o;
        // The result is true even when the writer refuses the frame; the failure shows only in the
        // state given to the completion.
        EXPECT_TRUE(manager->sendPack(p, recordInto(o)));
        fnd::testing::pumpMain();
        EXPECT_EQ(o.calls, 1);
        EXPECT_EQ(o.state, c.want) << c.needReply << " " << c.retryType << " " << c.connected;
        EXPECT_EQ(o.reply, nullptr);
    }
    EXPECT_EQ(manager->asyncWaitingCount() + manager->syncWaitingCount(), 0u);
}

TEST_F(PackManagerTest, NotConnectedRequestsStillRetryAndTimeOut) {
    writer->connected = false;
    auto p = ZYRBasePack::createRequest<TestGetPack>();
    p->setRetryTime(1);
    Outcome o;
    manager->sendPack(p, recordInto(o));
    // One resend at the default interval: nothing has ended after 3.9 s, and the time-out has come
    // by 4.2 s. A refused write thus uses up its turn like an accepted one and does not end the
    // request early.
    for (int i = 0; i < 39; ++i) advance(0.1);
    EXPECT_EQ(o.calls, 0);
    for (int i = 0; i < 3; ++i) advance(0.1);
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.state, PackStateTimeout);
}

TEST_F(PackManagerTest, NilPacketAndRepliesSentAsTheyAre) {
    EXPECT_FALSE(manager->sendPack(nullptr));
    // A response is not a request: it keeps its own number 321, does not advance the manager's
    // counter, and its completion is not called although sendPack returns true.
    auto reply = ZYRBasePack::createResponse<TestGetPack>();
    reply->extHeader()->setSeqNum(321);
    Outcome o;
    EXPECT_TRUE(manager->sendPack(reply, recordInto(o)));
    fnd::testing::pumpMain();
    ASSERT_EQ(writer->count(), 1u);
    EXPECT_EQ(seqOf(writer->frames[0]), 321);
    EXPECT_EQ(o.calls, 0);
    EXPECT_EQ(manager->curSeqNum(), 0);
}

TEST_F(PackManagerTest, SynchronousQueueServesOnlyItsHead) {
    auto a = ZYRBasePack::createRequest<TestGetPack>();
    auto b = ZYRBasePack::createRequest<TestGetPack>();
    for (auto& p : {a, b}) {
        p->setRetryType(RetryTypeSync);
        p->setRetryInterval(0.5);
    }
    Outcome oa, ob;
    manager->sendPack(a, recordInto(oa));
    // Writing b 0.3 s after a puts the two deadlines at 0.5 s and 0.8 s, so the test can tell
    // whether b is timed from its own write or from the moment it becomes the head.
    advance(0.3);
    manager->sendPack(b, recordInto(ob));
    ASSERT_EQ(writer->count(), 2u);  // both written at once

    // A reply to the second while the first is at the head is not matched.
    feed(replyTo<TestGetPack>(writer->frames[1]));
    fnd::testing::pumpMain();
    EXPECT_EQ(ob.calls, 0);

    // The head times out at 0.5 s; the second, 0.2 s after its own write,
    // is then looked at and times out 0.5 s after it was written.
    for (int i = 0; i < 3; ++i) advance(0.1);
    EXPECT_EQ(oa.calls, 1);
    EXPECT_EQ(oa.state, PackStateTimeout);
    EXPECT_EQ(ob.calls, 0);
    // Four more steps reach 1.0 s, past b's deadline at 0.8 s.
    for (int i = 0; i < 4; ++i) advance(0.1);
    EXPECT_EQ(ob.calls, 1);
    EXPECT_EQ(ob.state, PackStateTimeout);
    // Still the two first frames: neither packet was written again before it timed out.
    EXPECT_EQ(writer->count(), 2u);
}

TEST_F(PackManagerTest, SynchronousHeadIsMatchedByItsReply) {
    auto a = ZYRBasePack::createRequest<TestGetPack>();
    auto b = ZYRBasePack::createRequest<TestGetPack>();
    a->setRetryType(RetryTypeSync);
    b->setRetryType(RetryTypeSync);
    Outcome oa, ob;
    manager->sendPack(a, recordInto(oa));
    manager->sendPack(b, recordInto(ob));
    // Both replies arrive in one read. The first has to take a off the queue before the second is
    // looked at, or b would not yet be the head and its reply would go unmatched.
    feed({replyTo<TestGetPack>(writer->frames[0]), replyTo<TestGetPack>(writer->frames[1])});
    fnd::testing::pumpMain();
    EXPECT_EQ(oa.state, PackStateReplied);
    EXPECT_EQ(ob.state, PackStateReplied);
    EXPECT_EQ(manager->syncWaitingCount(), 0u);
}

TEST_F(PackManagerTest, CancelOptionsPickWhichWaitingRequestsEnd) {
    struct Case { unsigned option; int receiver; std::uint8_t body; bool cancelled; };
    // Old and new request have the same command throughout. Option 1 cancels the old one despite
    // another receiver and body. Option 2 spares it when the receiver differs, but not when only
    // the body does. Option 3 spares it when the body differs, here 6 against 5. Options 0 and 4
    // spare it even when receiver and body are the same.
    const Case cases[] = {
        {0, 1, 5, false}, {1, 9, 6, true},  {2, 9, 5, false}, {2, 1, 6, true},
        {3, 1, 6, false}, {3, 1, 5, true},  {4, 1, 5, false},
    };
    for (const Case& c : cases) {
        // Requests of the previous round may still be queued with completions that refer to
        // Outcomes already out of scope. resetCache drops them without running those completions.
        manager->resetCache();
        auto old = ZYRBasePack::createRequest<TestSetPack>();
        old->setU8At(0, 5);
        Outcome oo;
        manager->sendPack(old, recordInto(oo));
        auto fresh = ZYRBasePack::createRequest<TestSetPack>();
        fresh->extHeader()->setReceiverType(c.receiver);
        fresh->setU8At(0, c.body);
        Outcome of;
        manager->sendPack(fresh, c.option, recordInto(of));
        fnd::testing::pumpMain();
        EXPECT_EQ(oo.calls, c.cancelled ? 1 : 0) << "option " << c.option;
        if (c.cancelled) {
            EXPECT_EQ(oo.state, PackStateCancelled);
            EXPECT_EQ(oo.reply, nullptr);
        }
        EXPECT_EQ(of.calls, 0);
        // The new request itself is waiting in each case, so one is left when the old one was
        // cancelled and two when it was not.
        EXPECT_EQ(manager->asyncWaitingCount(), c.cancelled ? 1u : 2u);
    }
}

TEST_F(PackManagerTest, MaskAndFilterCancelOnlyTheAsynchronousQueue) {
    auto a = ZYRBasePack::createRequest<TestSetPack>();
    a->setU8At(0, 0x31);
    auto s = ZYRBasePack::createRequest<TestSetPack>();
    s->setRetryType(RetryTypeSync);
    Outcome oa, os;
    manager->sendPack(a, recordInto(oa));
    manager->sendPack(s, recordInto(os));

    auto b = ZYRBasePack::createRequest<TestSetPack>();
    b->setU8At(0, 0x32);
    Outcome ob;
    // 0x31 and 0x32 both give 0x30 under the mask 0xF0; their low nibbles, 1 and 2, differ but are
    // not compared.
    manager->sendPack(b, fnd::Data{0xF0}, recordInto(ob));  // high nibble equal: cancels a
    fnd::testing::pumpMain();
    EXPECT_EQ(oa.state, PackStateCancelled);
    EXPECT_EQ(os.calls, 0);

    manager->cancelPackWithFliter(nullptr);
    // The filter is handed the packet objects that were sent, so one request can be picked by
    // comparing pointers.
    manager->cancelPackWithFliter([&](const ZYRPackPtr& p) { return p == b; });
    fnd::testing::pumpMain();
    EXPECT_EQ(ob.state, PackStateCancelled);
    EXPECT_EQ(os.calls, 0);
    EXPECT_EQ(manager->syncWaitingCount(), 1u);
}

TEST_F(PackManagerTest, ClearingTheSyncQueueCancelsItsPacketsOnMainAndResetCompletesNothing) {
    Outcome o1, o2, o3;
    auto s = ZYRBasePack::createRequest<TestGetPack>();
    s->setRetryType(RetryTypeSync);
    auto s2 = ZYRBasePack::createRequest<TestGetPack>();
    s2->setRetryType(RetryTypeSync);
    manager->sendPack(s, recordInto(o1));
    manager->sendPack(s2, recordInto(o3));
    // This one waits in the asynchronous queue, so clearing the synchronous queue must leave it.
    // It is dropped later by resetCache, and its completion is then not called at all.
    manager->sendPack(ZYRBasePack::createRequest<TestGetPack>(), recordInto(o2));
    manager->clearAllPackInSyncQueue();
    EXPECT_EQ(manager->syncWaitingCount(), 0u);
    EXPECT_EQ(manager->asyncWaitingCount(), 1u);
    // Completed later, on the main queue, as cancelled: a waiting caller is freed.
    EXPECT_EQ(o1.calls + o3.calls, 0);
    fnd::testing::pumpMain();
    for (const Outcome* o : {&o1, &o3}) {
        EXPECT_EQ(o->calls, 1);
        EXPECT_EQ(o->state, PackStateCancelled);
        EXPECT_EQ(o->reply, nullptr);
    }
    // A late reply to a dropped packet completes nothing more.
    feed(replyTo<TestGetPack>(writer->frames[0]));
    // Clearing a queue that is already empty must not complete the two cancelled packets a second
    // time.
    manager->clearAllPackInSyncQueue();
    manager->resetCache();
    // 3 s is longer than an unanswered request lasts with default settings, so a packet that
    // resetCache had left in the queue would have timed out by now and counted a call in o2.
    for (int i = 0; i < 30; ++i) advance(0.1);
    EXPECT_EQ(o1.calls, 1);
    EXPECT_EQ(o3.calls, 1);
    EXPECT_EQ(o2.calls, 0);
}

TEST_F(PackManagerTest, LateReplyReachesOnlyListeners) {
    auto target = std::make_shared<int>(0);
    int heard = 0;
    manager->addListenPackClass(TestGetPack::staticPackClass(), target, [&](const ZYRPackPtr&) { ++heard; });
    Outcome o;
    manager->sendPack(ZYRBasePack::createRequest<TestGetPack>(), recordInto(o));
    // After 2.1 s the request has given up, so the reply fed below finds nothing waiting for it.
    for (int i = 0; i < 21; ++i) advance(0.1);
    ASSERT_EQ(o.state, PackStateTimeout);
    // Listeners are served by the class of the packet, whether or not a request matches it.
    feed(replyTo<TestGetPack>(writer->frames[0]));
    fnd::testing::pumpMain();
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(heard, 1);
}

TEST_F(PackManagerTest, RadioDisplayListenersAlsoHearTheFlightController) {
    auto target = std::make_shared<int>(0);
    std::vector<std::string> heard;
    auto note = [&](const ZYRPackPtr& p) { heard.emplace_back(p->className()); };
    manager->addListenPackClass(TestRadioOsdSubPack::staticPackClass(), target, note);
    manager->addListenPackClass(TestRadioLowOsdPack::staticPackClass(), target, note);
    // Two calls made four records: each of the radio display classes, the subclass included, also
    // brings one for the matching flight-controller push.
    EXPECT_EQ(manager->listenerCount(), 4u);
    feed({pushOf<TestMCOsdPack>({1, 2}), pushOf<TestMCLowOsdPack>({3}), pushOf<TestRadioOsdPack>({4})});
    fnd::testing::pumpMain();
    // The radio push is not a TestRadioOsdSubPack, so only the two MC pushes are heard.
    EXPECT_EQ(heard, (std::vector<std::string>{"TestMCOsdPack", "TestMCLowOsdPack"}));

    // Removing the radio listener removes its flight-controller record too.
    manager->removeListenPackClass(TestRadioOsdSubPack::staticPackClass(), target.get());
    // The two records left belong to the low-rate display, which was registered by its own call.
    EXPECT_EQ(manager->listenerCount(), 2u);
    heard.clear();
    feed(pushOf<TestMCOsdPack>({1}));
    fnd::testing::pumpMain();
    EXPECT_TRUE(heard.empty());
    manager->removeListenerForTarget(target.get());
    EXPECT_EQ(manager->listenerCount(), 0u);
}

TEST_F(PackManagerTest, ListenersInRegistrationOrderAndReleasedTargetsDropped) {
    std::vector<int> order;
    auto t1 = std::make_shared<int>(1);
    auto t2 = std::make_shared<int>(2);
    auto t3 = std::make_shared<int>(3);
    manager->addListenPackClass(ZYRBasePack::staticPackClass(), t1, [&](const ZYRPackPtr&) { order.push_back(1); });
    manager->addListenPackClass(TestMCOsdPack::staticPackClass(), t2, [&](const ZYRPackPtr&) { order.push_back(2); });
    manager->addListenPackClass(TestGetPack::staticPackClass(), t3, [&](const ZYRPackPtr&) { order.push_back(3); });
    // The records do not keep their targets alive. With t2 gone, its record is removed by the time
    // the next push has been handled, and the count falls from 3 to 2. The t3 record stays but is
    // silent, since the push is not a TestGetPack.
    t2.reset();
    feed(pushOf<TestMCOsdPack>());
    fnd::testing::pumpMain();
    EXPECT_EQ(order, (std::vector<int>{1}));
    EXPECT_EQ(manager->listenerCount(), 2u);

    // A target released after its packet was matched is not called either.
    feed(pushOf<TestMCOsdPack>());
    t1.reset();
    fnd::testing::pumpMain();
    EXPECT_EQ(order, (std::vector<int>{1}));
}

TEST_F(PackManagerTest, TokenListenersEndAndAListenerRemovedByAnEarlierCallIsSkipped) {
    std::vector<std::string> heard;
    auto later = std::make_shared<int>(2);
    // There is no target here: the returned Observation stands for the registration, which lasts
    // until the token is reset. It has to be kept in a variable for as long as the listener is
    // wanted.
    fnd::Observation first = manager->listenPackClass<TestMCOsdPack>([&](const std::shared_ptr<TestMCOsdPack>&) {
        heard.push_back("first");
        manager->removeListenerForTarget(later.get());  // matched in the same batch
    });
    // Registered second, so its turn comes after the call that removes it. Its target is still
    // alive, which means that only the check for removal can keep it from being called.
    manager->addListenPackClass(ZYRBasePack::staticPackClass(), later, [&](const ZYRPackPtr&) { heard.push_back("later"); });
    feed(pushOf<TestMCOsdPack>());
    fnd::testing::pumpMain();
    EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
    first.reset();
    feed(pushOf<TestMCOsdPack>());
    fnd::testing::pumpMain();
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(manager->listenerCount(), 0u);
}

// ---- the frame decoder -------------------------------------------------------

namespace {
// A header that announces 14 bytes and has a wrong CRC-8. Combining the right value with a
// non-zero constant by XOR changes it whatever it is, so the check is sure to fail.
fnd::Data badHeader() {
    fnd::Data h{0x55, 0x0E, 0x04, 0x00};
    h[3] = static_cast<std::uint8_t>(packet_crc8(h.bytes(), 3, 0x77) ^ 0x5A);
    return h;
}
}  // namespace

// Adds a listener for ZYRBasePack, which also hears packets of the derived classes, so what the
// decoder delivers can be counted and inspected in one place.
class PackDecoderTest : public PackManagerTest {
protected:
    void SetUp() override {
        PackManagerTest::SetUp();
        target = std::make_shared<int>(0);
        manager->addListenPackClass(ZYRBasePack::staticPackClass(), target,
                                    [this](const ZYRPackPtr& p) { heard.push_back(p); });
    }
    // Pumps the main queue first, because listeners run there. Taking the list leaves it empty, so
    // each call returns only what was heard since the one before.
    std::vector<ZYRPackPtr> received() {
        fnd::testing::pumpMain();
        return std::exchange(heard, {});
    }
    std::shared_ptr<int> target;
    std::vector<ZYRPackPtr> heard;
};

TEST_F(PackDecoderTest, FrameSplitOverTwoReadsIsDeliveredAfterTheSecond) {
    const fnd::Data f = pushOf<TestSetPack>({0x99});
    ASSERT_EQ(f.size(), 14u);
    // Two bytes are less than the four-byte header, so the length is not known yet and the decoder
    // has to hold them until the other 12 arrive.
    feed(f.subdata(0, 2));
    EXPECT_TRUE(received().empty());
    feed(f.subdata(2, 12));
    auto got = received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->u8At(0), 0x99);
    EXPECT_TRUE(manager->buffer().bytes.empty());

    // Byte by byte too.
    for (std::size_t i = 0; i < f.size(); ++i) feed(f.subdata(i, 1));
    EXPECT_EQ(received().size(), 1u);
}

TEST_F(PackDecoderTest, DamagedInputResynchronises) {
    const fnd::Data good = pushOf<TestSetPack>({0x01});
    fnd::Data badBody = pushOf<TestSetPack>({0x02});
    // In a 14-byte frame, byte 12 is the first of the two CRC-16 bytes. The header stays good, so
    // the damage is noticed only once the whole frame is there.
    badBody[12] ^= 0xFF;
    // Header with a valid CRC-8 but a length below the smallest frame.
    fnd::Data tiny{0x55, 0x05, 0x04, 0};
    tiny[3] = packet_crc8(tiny.bytes(), 3, 0x77);
    // A length of 0 is the case in which advancing by the announced length would make no progress.
    // Two good frames follow, and both must be found.
    fnd::Data zero{0x55, 0x00, 0x00, 0};
    zero[3] = packet_crc8(zero.bytes(), 3, 0x77);

    struct Case { const char* name; std::vector<fnd::Data> parts; std::size_t want; };
    const Case cases[] = {
        {"noise then bad header then frame", {fnd::Data{0x00, 0x00}, badHeader(), good}, 1},
        {"bad CRC-16 then frame", {badBody, good}, 1},
        {"short length header", {tiny, good}, 1},
        {"zero length version 0 header", {zero, good, good}, 2},
        {"garbage without SOF", {fnd::Data{1, 2, 3, 4, 5}}, 0},
    };
    for (const Case& c : cases) {
        fnd::Data all;
        for (const auto& p : c.parts) all.append(p.view());
        feed(all);
        EXPECT_EQ(received().size(), c.want) << c.name;
        // Nothing is held back once the input is consumed.
        EXPECT_LE(manager->buffer().bytes.size(), 3u) << c.name;
        // Up to three bytes may stay behind, too few for a header. They are removed so that they
        // cannot join the input of the next case.
        manager->buffer().bytes.clear();
    }
}

TEST_F(PackDecoderTest, BadCRC16SkipsFourBytesAndFindsAFrameAtTheFifth) {
    const fnd::Data inner = pushOf<TestSetPack>({0x07});
    // A frame whose body (from byte 4 on) holds a whole valid frame.
    auto outer = ZYRBasePack::createRequest<ZYRBasePack>();
    outer->extHeader()->cmdSet = 2;
    outer->extHeader()->cmdID = 16;
    fnd::Data payload;
    payload.append(inner.view());
    outer->setBody(payload.bytes(), static_cast<int>(payload.size()));
    const fnd::Data f = *outer->encode();
    // Its header, then the inner frame at byte 4: the outer CRC-16 fails.
    fnd::Data stream = f.subdata(0, 4);
    // The stream has the outer frame's full 27 bytes, 13 of framing and 14 of payload: its 4
    // header bytes, the 14 of the inner frame and its last 9. The header's CRC-8 still holds, so
    // the decoder takes 27 bytes as one frame before the CRC-16 fails. Dropping all 27 would lose
    // the inner frame; skipping only 4 lands on its first byte.
    stream.append(inner.view());
    stream.append(f.subdata(4 + inner.size(), f.size()).view());
    feed(stream);
    auto got = received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->u8At(0), 0x07);
}

TEST_F(PackDecoderTest, UndecodableAndUnknownFramesAreDropped) {
    // A reply of a result-carrying class with no room for the result byte.
    fnd::Data f;
    {
        auto bare = ZYRBasePack::createResponse<ZYRBasePack>();
        bare->extHeader()->cmdSet = 2;
        bare->extHeader()->cmdID = 17;
        bare->setHasResult(false);
        f = *bare->encode();  // 13 bytes: a TestGetPack reply needs 14
    }
    ASSERT_EQ(f.size(), 13u);
    // TestFactory has no entry for (7, 1), so its packClassFor returns null for this well-formed
    // frame.
    const fnd::Data unknown = [] {
        auto p = ZYRBasePack::createRequest<ZYRBasePack>();
        p->extHeader()->cmdSet = 7;
        p->extHeader()->cmdID = 1;
        return *p->encode();
    }();
    // The good frame comes last, so hearing it shows that the two others were passed over without
    // losing the place in the stream.
    feed({f, unknown, pushOf<TestSetPack>({1})});
    auto got = received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->className(), "TestSetPack");
}

TEST_F(PackDecoderTest, VersionZeroFramesBecomeBasePackets) {
    // Bytes 4 and 5 hold the command, low byte first: 0x04 and 0x03 give 0x0304. The last two of
    // the 10 bytes are the CRC-16 of the eight before them, also low byte first.
    fnd::Data f{0x55, 10, 0x00, 0, 0x04, 0x03, 0xC1, 0xC2, 0, 0};
    // The CRC-8 has to be filled in before the CRC-16 is computed, because the CRC-16 covers byte
    // 3 as well.
    f[3] = packet_crc8(f.bytes(), 3, 0x77);
    const std::uint16_t crc = packet_crc16(f.bytes(), 8, 0x3692);
    f[8] = crc & 0xFF;
    f[9] = crc >> 8;
    feed(f);
    auto got = received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->className(), "ZYRBasePack");
    EXPECT_EQ(got[0]->cmdID(), 0x0304);
}

TEST_F(PackDecoderTest, FourInputsKeepTheirOwnPartialFrames) {
    const fnd::Data f = pushOf<TestSetPack>({0x42});
    // Each input gets a different share of the frame: 5, 7, 9 and 3 bytes. If two inputs shared a
    // buffer, the pieces would mix and fewer than four packets would come out.
    manager->receiveCommandData(f.subdata(0, 5));
    manager->receiveDownloadData(f.subdata(0, 7));
    manager->receiveUdtCameraCommandData(f.subdata(0, 9));
    manager->receiveSeparatorData(f.subdata(0, 3));
    EXPECT_TRUE(received().empty());
    // 100 is more than is left, so each input gets the rest of its frame.
    manager->receiveCommandData(f.subdata(5, 100));
    manager->receiveDownloadData(f.subdata(7, 100));
    manager->receiveUdtCameraCommandData(f.subdata(9, 100));
    manager->receiveSeparatorData(f.subdata(3, 100));
    EXPECT_EQ(received().size(), 4u);
}

#include "protocol/ZYRPackCommandSink.h"

TEST_F(PackDecoderTest, CommandSinkFeedsTheManagersInputs) {
    ZYRPackCommandSink sink(manager);
    const fnd::Data f = pushOf<TestSetPack>({0x42});
    sink.receiveCommandData(f);
    sink.receiveDownloadData(f.subdata(0, 5));
    sink.receiveUdtCameraCommandData(f);
    // The two whole frames give two packets, while the five download bytes wait in the download
    // buffer and do not disturb the other inputs.
    EXPECT_EQ(received().size(), 2u);
    EXPECT_EQ(manager->downloadBuffer().bytes.size(), 5u);
}

TEST(PackCommandSinkTest, BytesAfterTheTeardownNeverCreateTheSharedManagerOnALinkThread) {
    auto& registry = fnd::SingletonRegistry::instance();
    // Starts with an empty registry, so the manager found below was made by the sink and is not
    // left from an earlier test.
    registry.resetAll();
    // Built without a manager, the sink brings up the shared one on the constructing thread.
    auto sink = std::make_shared<ZYRPackCommandSink>();
    ASSERT_TRUE(registry.exists<ZYRPackManager>());

    // The application's exit tears the singletons down while a session
    // thread may still be handing over what it read.
    registry.resetAll();
    // The sink outlives the manager here. Bytes that arrive now have to be dropped, since looking
    // up the shared instance again would create a new one on this thread.
    std::thread link([&] {
        const fnd::Data bytes(std::vector<std::uint8_t>{0x55, 0x0d, 0x04, 0x21});
        sink->receiveCommandData(bytes);
        sink->receiveDownloadData(bytes);
        sink->receiveUdtCameraCommandData(bytes);
    });
    // All three calls must have returned before the registry is checked.
    link.join();
    EXPECT_FALSE(registry.exists<ZYRPackManager>());
}
