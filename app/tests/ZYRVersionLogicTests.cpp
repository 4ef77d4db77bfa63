// The version check and the forced-upgrade lock against a fake aircraft
// (every module answers the version request), and the published list's
// fetch against an upgrade service of the test's own on loopback.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <thread>

#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "app/ZYRAppConfig.h"
#include "app/ZYRAppDelegate.h"
#include "app/ZYRVersionLogic.h"
#include "app/upgrade/ZYRUpgradeTransport.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "fnd/PropertyList.h"
#include "fnd/UserDefaults.h"
#include "net/Http.h"
#include "net/Reachability.h"
#include "net/testing/HttpTestServer.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/product/ZYRMainModelManager.h"
#include "protocol/product/ZYRProductManager.h"
#include "ui/AlertView.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace {

using paramtest::Device;

// Names a module by the receiver type and index of its request. The defaulted comparison orders by
// type and then index, which lets it be a std::map key, and it also supplies the equality used to
// check the request order.
struct ModuleId {
    int type, index;
    auto operator<=>(const ModuleId&) const = default;
};

// The 19 modules in the order of the requests.
const std::vector<ModuleId> kAskedModules = {{1, 0},  {3, 0},  {4, 0},  {5, 0},  {8, 0},  {9, 0},  {11, 0},
                                             {12, 0}, {12, 1}, {12, 2}, {12, 3}, {13, 0}, {14, 0}, {15, 0},
                                             {16, 0}, {17, 0}, {17, 1}, {19, 0}, {20, 0}};

// What the fake aircraft answers for one module. A test changes only the modules it is about; the
// others get these defaults when connectAndAnswer() looks them up in the map. A silent module
// gives no reply at all.
struct ModuleVersions {
    std::string firmware = "01.00.00.00", loader = "01.00.00.00";
    bool silent = false;
};

// "AA.BB.CC.DD" into the four bytes of the reply (lowest byte DD); the
// camera carries its build part as CC * 100 + DD.
void putVersion(std::uint8_t out[4], const std::string& text, bool camera) {
    // Parts missing from the text stay 0, because sscanf leaves the variables it does not reach
    // untouched.
    int f[4] = {0, 0, 0, 0};
    std::sscanf(text.c_str(), "%d.%d.%d.%d", &f[0], &f[1], &f[2], &f[3]);
    out[3] = static_cast<std::uint8_t>(f[0]);
    out[2] = static_cast<std::uint8_t>(f[1]);
    if (camera) {
        const int n = f[2] * 100 + f[3];
        out[1] = static_cast<std::uint8_t>(n >> 8);
        out[0] = static_cast<std::uint8_t>(n & 0xFF);
    } else {
        out[1] = static_cast<std::uint8_t>(f[2]);
        out[0] = static_cast<std::uint8_t>(f[3]);
    }
}

// Builds one published version set. The date orders the sets; a key such as "m1202" holds module
// type 12 and index 02. A value is the version, then "&1" when the upgrade is forced or "&0" when
// it is not.
fnd::Dictionary entry(long long date, std::initializer_list<std::pair<const char*, const char*>> values) {
    fnd::Dictionary d;
    d.set("date", fnd::Value(date));
    for (const auto& [k, v] : values) d.set(k, fnd::Value(v));
    return d;
}

// Puts the version logic between a fake aircraft and a recorded list of lock notifications. A test
// sets the published list and the modules' versions, connects, and then reads the flags, the
// messages, the alert and lockPosts.
class VersionLogicTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        device = std::make_unique<Device>();
        logic = ZYRVersionLogic::sharedInstance();
        lockToken = fnd::NotificationCenter::defaultCenter().addObserver(
            kVersionCheckDidMCLockStateChanged, [this](const fnd::Notification& n) {
                if (auto v = n.objectAs<fnd::Value>()) lockPosts.push_back(v->toBool());
            });
        // Lets work queued during the setup run first and then empties the log of sent frames, so
        // a test counts only the requests it caused itself.
        fnd::testing::pumpMain();
        device->clear();
    }
    void TearDown() override {
        dismissAlert();
        logic.reset();  // a job still running keeps no logic alive
        ScreenTest::TearDown();
    }

    // Pumps the main queue after the post, so whatever the notification queued there has run when
    // this returns and the callers can check at once.
    void postConnection(const std::string& name, bool connected) {
        fnd::Dictionary info;
        info.set("isConnected", fnd::Value(connected));
        fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, name, info);
        fnd::testing::pumpMain();
    }
    // A flight-controller connection whose modules all answer (except the silent ones).
    void connectAndAnswer() {
        device->clear();
        postConnection("MC", true);
        for (const auto& f : device->sent(0, 1)) {
            const ModuleId id{f.ext.receiverType(), f.ext.receiverSeq()};
            // operator[] is meant here: a module the test never mentioned is added with the
            // default versions and answers like the others.
            const ModuleVersions& m = modules[id];
            // The request stays open and is sent again up to five times, which takes 5 * 0.7 = 3.5
            // s. The 5 s advanced after the loop cover that, so the logic has seen the failure
            // before the test goes on.
            if (m.silent) continue;
            // Zeroing the whole record matters because the copy below writes two characters
            // without a terminator; the zeros left in the field end the text.
            VersionInfo v{};
            std::memcpy(v.hardwareVersion, "HW", 2);
            putVersion(v.firmwareVersion, m.firmware, id.type == 1);
            putVersion(v.loaderVersion, m.loader, id.type == 1);
            device->reply(f, 0, fnd::Data(&v, sizeof v));
        }
        // The silent ones give up (5 resends 0.7 s apart).
        advance(5);
    }
    std::string alertMessage() {
        auto a = ui::AlertView::visibleAlert();
        return a ? a->message() : std::string();
    }
    // Loops because another alert may become visible when one is dismissed. One left over would be
    // read by alertMessage() as the result of the next step.
    void dismissAlert() {
        while (auto a = ui::AlertView::visibleAlert()) a->dismiss();
    }
    static std::string remainingDays(int days) {
        return fnd::format(ui::localizedString("check_upgrade_remain_time_tips"), days);
    }
    fnd::UserDefaults& defaults() { return fnd::UserDefaults::standard(); }

    std::unique_ptr<Device> device;
    std::shared_ptr<ZYRVersionLogic> logic;
    std::map<ModuleId, ModuleVersions> modules;
    std::vector<bool> lockPosts;
    // Declared after lockPosts, so it is destroyed before the vector that its callback writes to.
    fnd::Observation lockToken;
};

// ---- asking the modules ------------------------------------------------------------------

TEST_F(VersionLogicTest, AsksTheNineteenModulesInOrderOnEveryFlightControllerConnection) {
    // A synchronous request of another screen is waiting: it is completed, cancelled.
    auto other = ZYRCommonGetVersionPack::versionPackFor_RC();
    unsigned otherState = 0;
    ZYRPackManager::sharedInstance()->sendPack(other, [&](const ZYRPackPtr&, unsigned s) { otherState = s; });
    device->clear();
    // Neither another module's connection nor the loss of the flight controller may start the
    // requests; the reload flag stays set until the real connection below.
    postConnection("Camera", true);
    postConnection("MC", false);
    EXPECT_TRUE(device->sent(0, 1).empty());
    EXPECT_TRUE(logic->needReloadVersionInfo());

    postConnection("MC", true);
    EXPECT_EQ(otherState, PackStateCancelled);
    auto asked = device->sent(0, 1);
    // Fatal on purpose: the loop below indexes kAskedModules by the position in asked, so the
    // sizes must agree first.
    ASSERT_EQ(asked.size(), kAskedModules.size());
    for (std::size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ((ModuleId{asked[i].ext.receiverType(), asked[i].ext.receiverSeq()}), kAskedModules[i]) << i;
    }
    EXPECT_FALSE(logic->needReloadVersionInfo());
    // The main status model holds only the application's own entry until answers come.
    ASSERT_EQ(ZYRMainModelManager::sharedInstance()->versions().size(), 1u);

    // A second connection asks all of them again.
    device->clear();
    postConnection("MC", true);
    EXPECT_EQ(device->sent(0, 1).size(), kAskedModules.size());
}

TEST_F(VersionLogicTest, WithoutAListNothingIsCheckedUntilOneArrives) {
    connectAndAnswer();
    // All modules have answered, but there is nothing to compare them with, so no module is marked
    // as checked. The stored answers are used later, when a list arrives and
    // onServerVersionsUpdated() goes over them.
    EXPECT_EQ(logic->checkFlag(), 0u);
    EXPECT_EQ(ZYRMainModelManager::sharedInstance()->versions().size(), 20u);  // the app's own and the 19
    logic->setServerVersionList({entry(1, {{"m0100", "01.00.00.00&0"}})});
    logic->onServerVersionsUpdated();
    EXPECT_TRUE(logic->isAllVersionChecked());
    // One bit per index: the request list has four modules of type 12 and two of type 17, so 0x0F
    // and 0x03 mean that each of them has been checked.
    EXPECT_EQ(logic->ecCheckFlag(), 0x0F);
    EXPECT_EQ(logic->svCheckFlag(), 0x03);
    EXPECT_EQ(logic->mainControllerFirmwareVersion(), "01.00.00.00");
    // With every module checked and no lock needed, the logic announces the unlocked state once.
    // The second call below must not post it again.
    EXPECT_EQ(lockPosts, std::vector<bool>{false});
    // Already checked in this connection: a second list checks nothing again.
    logic->onServerVersionsUpdated();
    EXPECT_EQ(lockPosts.size(), 1u);
}

// ---- the rules -------------------------------------------------------------------------

TEST_F(VersionLogicTest, LockAndExpiryRulesPerModule) {
    std::vector<fnd::Dictionary> thirtyOne, thirty;
    for (int i = 31; i >= 1; --i) thirtyOne.push_back(entry(i, {{"m0100", fnd::format("02.00.00.%02d&0", i).c_str()}}));
    thirty.assign(thirtyOne.begin() + 1, thirtyOne.end());
    const std::string camera = ui::localizedString("ZYRDevice_Camera") + " " + ui::localizedString("check_module_need_upgrade");
    const std::string aircraft = ui::localizedString("aircraft") + " " + ui::localizedString("check_module_need_upgrade");
    // The lock, the expiry and the messages are expected separately because they do not follow
    // from one another. An old unforced version is expired without a lock, and the old battery
    // locks without being expired or giving a message.
    struct Case {
        const char* what;
        ModuleId module;
        std::string firmware, loader;
        std::vector<fnd::Dictionary> list;
        bool locked, expired;
        std::map<std::string, std::string> messages;
    } cases[] = {
        {"equal to the newest", {1, 0}, "02.00.00.00", "", {entry(2, {{"m0100", "02.00.00.00&1"}})}, false, false, {}},
        {"older, equal to an older unforced", {1, 0}, "02.00.00.00", "",
         {entry(3, {{"m0100", "03.00.00.00&0"}}), entry(2, {{"m0100", "02.00.00.00&0"}})}, false, true,
         {{"Camera", camera}}},
        {"older than a forced newest", {1, 0}, "02.00.00.00", "",
         {entry(3, {{"m0100", "03.00.00.00&1"}}), entry(2, {{"m0100", "02.00.00.00&0"}})}, true, true,
         {{"Camera", camera}}},
        {"no \"&\": not forced", {4, 0}, "02.00.00.00", "01.00.00.00",
         {entry(3, {{"m0400", "03.00.00.00"}}), entry(2, {{"m0400", "02.00.00.00"}})}, false, true,
         {{"Camera", camera}}},
        {"older than 31 unforced", {1, 0}, "01.00.00.00", "", thirtyOne, true, true, {{"Camera", camera}}},
        {"older than 30 unforced", {1, 0}, "01.00.00.00", "", thirty, false, true, {{"Camera", camera}}},
        {"no value for the module", {1, 0}, "01.00.00.00", "", {entry(3, {{"m0400", "03.00.00.00&1"}})}, false, false,
         {}},
        {"flight controller: firmware equal, loader older, forced", {3, 0}, "03.00.00.11", "01.00.00.01",
         {entry(3, {{"m0305", "01.00.00.02&1"}, {"m0306", "03.00.00.11&0"}})}, true, true, {{"MC", aircraft}}},
        {"flight controller: both equal", {3, 0}, "03.00.00.11", "01.00.00.02",
         {entry(3, {{"m0305", "01.00.00.02&1"}, {"m0306", "03.00.00.11&1"}})}, false, false, {}},
        {"battery under 03.00.00.11: lock, no message", {11, 0}, "02.00.00.00", "01.00.00.00",
         {entry(3, {{"m1100", "03.00.00.12&1"}})}, true, false, {}},
        {"ESC loader under 00.00.00.09: no message", {12, 2}, "01.00.00.00", "00.00.00.08",
         {entry(3, {{"m1202", "03.00.00.00&1"}})}, false, false, {}},
        {"ground radio: remote-controller lock", {14, 0}, "01.00.00.00", "01.00.00.00",
         {entry(3, {{"m1400", "02.00.00.00&1"}})}, true, true,
         {{"RC", ui::localizedString("ZYRDevice_RC") + " " + ui::localizedString("check_module_need_upgrade")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one logic, so what one leaves behind must go first. The alert is
        // dismissed here, and the connection below clears the flags and messages after the new
        // list is in place.
        dismissAlert();
        modules.clear();
        logic->setServerVersionList(c.list);
        postConnection("MC", true);  // a fresh connection: flags and messages reset
        auto v = std::make_shared<ZYRVersion>();
        v->setType(static_cast<std::uint32_t>(c.module.type));
        v->setSubType(static_cast<std::uint8_t>(c.module.index));
        v->setFirmwareVersion(c.firmware.substr(0, 5));
        v->setFirmwareBuildVersion(c.firmware.substr(6));
        // An empty loader in the table leaves the field unset, as the camera cases need, instead
        // of calling substr(6) past the end of an empty string, which would throw.
        if (!c.loader.empty()) {
            v->setLoaderVersion(c.loader.substr(0, 5));
            v->setLoaderBuildVersion(c.loader.substr(6));
        }
        // Hands the record straight to the logic, with no replies from the fake aircraft, so the
        // flags and messages come from this one module alone.
        logic->onModuleVersionLoaded(v);
        EXPECT_EQ(logic->shouldLockMainController(), c.locked);
        EXPECT_EQ(logic->firmwareVersionExpired(), c.expired);
        EXPECT_EQ(logic->versionCompareResult(), c.messages);
    }
}

TEST_F(VersionLogicTest, OneMessagePerGroupAndARecordWithoutABuildPartIsSkipped) {
    logic->setServerVersionList({entry(3, {{"m0100", "03.00.00.00&0"}, {"m0400", "03.00.00.00&0"}, {"m1300", "03.00.00.00&0"}})});
    modules[{1, 0}].firmware = "02.00.00.00";
    modules[{4, 0}].firmware = "02.00.00.00";
    connectAndAnswer();
    EXPECT_EQ(logic->versionCompareResult().size(), 2u);  // "Camera" once for both, "RC"
    EXPECT_TRUE(logic->versionCompareResult().count("Camera"));
    EXPECT_TRUE(logic->versionCompareResult().count("RC"));
    auto app = std::make_shared<ZYRVersion>();
    app->setType(6);
    app->setFirmwareVersion("01.00");
    logic->onModuleVersionLoaded(app);
    // The record has "01.00" but no build part, so there is no full version to compare. Bit 6, the
    // one for its type, must stay clear.
    EXPECT_FALSE(logic->checkFlag() & (1u << 6));
    EXPECT_EQ(ZYRVersionLogic::bigModuleKeyWithKey("m0600"), std::nullopt);
    EXPECT_EQ(ZYRVersionLogic::bigModuleKeyWithKey("m1701"), "MC");
}

// ---- the grace period and the lock ------------------------------------------------------------

TEST_F(VersionLogicTest, ThreeDaysOfGraceThenTheLockAndAnUnlockOnceAllAnswer) {
    logic->setServerVersionList({entry(3, {{"m0100", "03.00.00.00&1"}})});
    modules[{1, 0}].firmware = "02.00.00.00";
    const double start = clock().wallNow();

    connectAndAnswer();  // first lock ever
    EXPECT_EQ(alertMessage(), remainingDays(3));
    // The first lock stores its time, and the grace period is counted from that stamp on later
    // connections. Until it runs out the pilot gets the remaining days and no lock is posted.
    EXPECT_DOUBLE_EQ(defaults().doubleForKey(kForceUpgradeTimestampKey), start);
    EXPECT_TRUE(lockPosts.empty());
    logic->onServerVersionsUpdated();  // once per connection
    dismissAlert();

    // Two and a half days into a grace period of three, 0.5 day is left. Rounding up shows 1, so
    // the alert does not announce 0 days before the lock applies.
    clock().setWallNow(start + 2.5 * 86400);
    connectAndAnswer();
    EXPECT_EQ(alertMessage(), remainingDays(1));  // the ceiling of 0.5
    dismissAlert();

    // The boundary itself: exactly three days leave nothing, so the lock is posted in place of the
    // alert. The stamp is kept, otherwise the next connection would start a new grace period.
    clock().setWallNow(start + 3 * 86400);
    connectAndAnswer();
    EXPECT_FALSE(ui::AlertView::visibleAlert());
    EXPECT_EQ(lockPosts, std::vector<bool>{true});
    EXPECT_DOUBLE_EQ(defaults().doubleForKey(kForceUpgradeTimestampKey), start);

    // A stamp in the future: more than 3 days left.
    defaults().setDouble(kForceUpgradeTimestampKey, clock().wallNow() + 86400);
    // With the stamp one day ahead of the clock, the elapsed time is -1 day and 3 - (-1) = 4 days
    // remain. The count is not capped at three.
    connectAndAnswer();
    EXPECT_EQ(alertMessage(), remainingDays(4));
    dismissAlert();

    // Upgraded, but one module silent: no unlock, the stamp stays.
    lockPosts.clear();
    // The outdated camera is now current, but module 17 index 1 does not answer. An unlock needs
    // all modules checked, since the silent one might still require the lock.
    modules[{1, 0}].firmware = "03.00.00.00";
    modules[{17, 1}].silent = true;
    connectAndAnswer();
    EXPECT_FALSE(logic->isAllVersionChecked());
    EXPECT_TRUE(lockPosts.empty());
    EXPECT_TRUE(defaults().hasKey(kForceUpgradeTimestampKey));

    // All answer: the stamp goes and NO is posted, once.
    modules[{17, 1}].silent = false;
    connectAndAnswer();
    EXPECT_EQ(lockPosts, std::vector<bool>{false});
    EXPECT_FALSE(defaults().hasKey(kForceUpgradeTimestampKey));
}

TEST_F(VersionLogicTest, TheLockReachesTheFlightControllerLogic) {
    // Fetched before the connection, so that the flight controller logic exists when the lock is
    // posted and can start its timer on it.
    auto mc = ZYRMCLogic::sharedInstance();
    logic->setServerVersionList({entry(3, {{"m0100", "03.00.00.00&1"}})});
    modules[{1, 0}].firmware = "02.00.00.00";
    // The stamp is four days old, beyond the three days of grace, so this first connection locks
    // at once instead of showing an alert.
    defaults().setDouble(kForceUpgradeTimestampKey, clock().wallNow() - 4 * 86400);
    connectAndAnswer();
    EXPECT_TRUE(mc->isLockTimerRunning());
}

// ---- the package summary ----------------------------------------------------------------------

TEST_F(VersionLogicTest, ThePackageSummaryRoundTripsUnderItsKey) {
    logic->saveTotalPackageInfoToLocal();  // nothing to store
    EXPECT_FALSE(defaults().hasKey(kTotalPackageKey));
    auto total = std::make_shared<ZYRTotalPackage>();
    total->setTotalVersion(42);
    auto sub = std::make_shared<ZYRSubPackage>();
    sub->setTypeID(12);
    sub->setDeviceID(3);
    sub->setFirmwareVersion("01.02.03.04");
    total->subPackageVersionDic()["m1203"] = sub;
    logic->setTotalPackage(total);
    logic->saveTotalPackageInfoToLocal();
    // Clears the copy in memory, so what the checks below find must have been read back from the
    // defaults.
    logic->setTotalPackage(nullptr);
    logic->loadTotalPackageInfoFromLocal();
    ASSERT_TRUE(logic->totalPackage());
    EXPECT_EQ(logic->totalPackage()->totalVersion(), 42);
    ASSERT_EQ(logic->totalPackage()->subPackageVersionDic().size(), 1u);
    const auto& back = logic->totalPackage()->subPackageVersionDic().at("m1203");
    EXPECT_EQ(back->typeID(), 12);
    EXPECT_EQ(back->deviceID(), 3);
    EXPECT_EQ(back->firmwareVersion(), "01.02.03.04");
    // Damaged or foreign values never crash and keep what is there.
    for (fnd::Value bad : {fnd::Value("junk"), fnd::Value(fnd::Data{1, 2, 3})}) {
        defaults().setObject(kTotalPackageKey, bad);
        logic->loadTotalPackageInfoFromLocal();
        EXPECT_EQ(logic->totalPackage()->totalVersion(), 42);
    }
    fnd::Dictionary hostile;
    hostile.set("totalVersion", fnd::Value(1e30));
    hostile.set("subPackageVersionDic", fnd::Value(fnd::Dictionary{{"x", fnd::Value(7)}}));
    auto read = ZYRTotalPackage::initWithCoder(fnd::Value(hostile));
    ASSERT_TRUE(read);
    // 1e30 does not fit an integer and is read as 0, and the number 7 stored where a sub-package
    // belongs is dropped. The rest of the record is still accepted, so one bad field does not lose
    // the whole object.
    EXPECT_EQ(read->totalVersion(), 0);
    EXPECT_TRUE(read->subPackageVersionDic().empty());
}

// ---- the published list ------------------------------------------------------------------------

class VersionListFetchTest : public VersionLogicTest {
protected:
    // Adds a loopback service to the base fixture and points the logic's settings at it. Tests set
    // the two replies with serve(), run a download with runJob(), then compare the requests made,
    // the list in memory, the history file and the stored stamp.
    void SetUp() override {
        VersionLogicTest::SetUp();
        server = std::make_unique<net::testing::HttpTestServer>();
        route(*server);
        defaults().setString(kZYRUpgradeServiceURLKey, server->baseURL());
        defaults().setBool(kZYRUpgradeLoopbackHTTPKey, true);  // the plain test service
    }
    void route(net::testing::HttpTestServer& to) {
        // The handler may run while the test thread is changing the replies, so the reply is
        // copied out under the lock.
        to.get(kVersionPublishedDatePath, [this](const net::testing::TestRequest&) {
            std::lock_guard lock(mutex);
            return dateReply;
        });
        to.get(kVersionPublishedListPath, [this](const net::testing::TestRequest&) {
            std::lock_guard lock(mutex);
            return listReply;
        });
    }
    void serve(std::string date, std::string list) {
        // One lock covers both replies, so a request never finds one of them half written or an
        // old date beside a list that is just being replaced.
        std::lock_guard lock(mutex);
        dateReply = net::testing::TestResponse::json(std::move(date));
        listReply = net::testing::TestResponse::json(std::move(list));
    }
    // One job, to its end (its main-queue part included).
    void runJob() {
        // These are fatal checks, but they leave only this helper; the calling test goes on and
        // may then fail on its own checks as well. The wait below has a limit of 20, so a stuck
        // job ends as a failure.
        ASSERT_TRUE(logic->checkLatestVersionFromInternet());
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !logic->isCheckingVersion(); }, 20));
        fnd::testing::pumpMain();
    }
    // The requests add up over the whole test, so the sizes compared below are running totals and
    // not the number made by the last job.
    std::vector<std::string> paths() {
        std::vector<std::string> out;
        for (const auto& r : server->requests()) out.push_back(r.path);
        return out;
    }
    std::vector<long long> dates() {
        std::vector<long long> out;
        for (const auto& e : logic->serverVersionList()) out.push_back(e["date"].toInt());
        return out;
    }
    // A missing or unreadable file gives an empty vector, the same as an empty list. Tests that
    // need to know that no file was written ask for its existence instead.
    std::vector<long long> fileDates() {
        std::vector<long long> out;
        auto file = fnd::plist::readFile(ZYRVersionLogic::historyVersionFilePath());
        if (file && file->isArray())
            for (const auto& e : file->array()) out.push_back(e["date"].toInt());
        return out;
    }

    std::unique_ptr<net::testing::HttpTestServer> server;
    std::mutex mutex;
    net::testing::TestResponse dateReply, listReply;
    std::atomic<bool> release{true};  // lets a slow handler answer
};

TEST_F(VersionListFetchTest, StoresTheListSortedAndDownloadsOncePerPublication) {
    serve(R"({"data": 7})", R"({"versionlist": [{"date": 3, "m0100": "01.00.00.00&0"},
        {"date": 9, "m0100": "01.00.00.00&0"}, {"date": 5, "m0100": "01.00.00.00&0"}]})");
    // No stamp stored: the list at once, stamp 0.
    runJob();
    EXPECT_EQ(paths(), std::vector<std::string>{kVersionPublishedListPath});
    // The service sent 3, 9, 5. Newest first is the order the comparison with the modules expects,
    // and the file below keeps the same order.
    EXPECT_EQ(dates(), (std::vector<long long>{9, 5, 3}));
    EXPECT_EQ(fileDates(), (std::vector<long long>{9, 5, 3}));
    // The default of -1 tells a stored 0 from a missing key, which a plain integer read might not.
    EXPECT_EQ(defaults().objectForKey(kLastFetchDataTimeKey).toInt(-1), 0);
    EXPECT_FALSE(ui::AlertView::visibleAlert());  // no previous list: no alert
    // Stamp 0 differs from 7: asked and downloaded again, 7 stored.
    runJob();
    // One request from the first job plus two from this one, the date and then the list, make
    // three.
    EXPECT_EQ(paths().size(), 3u);
    EXPECT_EQ(defaults().objectForKey(kLastFetchDataTimeKey).toInt(), 7);
    // Equal stamps (compared in their low 32 bits): nothing more.
    serve(R"({"data": 4294967303})", R"({"versionlist": [{"date": 10}]})");
    // The date 4294967303 is 2^32 + 7, so its low 32 bits are the stored 7. The list on offer has
    // date 10, which would appear in dates() if the job had downloaded it.
    runJob();
    EXPECT_EQ(paths().size(), 4u);
    EXPECT_EQ(paths().back(), kVersionPublishedDatePath);
    EXPECT_EQ(dates(), (std::vector<long long>{9, 5, 3}));

    // A fresh logic reads the history file.
    fnd::testing::resetApplication();
    // Asks for the shared instance again, because logic still points to the object from before the
    // reset, which has the list in memory anyway.
    EXPECT_EQ(ZYRVersionLogic::sharedInstance()->serverVersionList().size(), 3u);
}

TEST_F(VersionListFetchTest, ANewerNewestDateAlertsOnceAndEitherWayTheModulesAreCheckedAgain) {
    logic->setServerVersionList({entry(5, {{"m0100", "01.00.00.00&0"}})});
    auto camera = std::make_shared<ZYRVersion>();
    camera->setType(1);
    camera->setFirmwareVersion("01.00");
    camera->setFirmwareBuildVersion("00.00");
    // Puts a camera answer where the re-check looks for it, in the main status model, without
    // going through the link.
    const auto answered = [&] { ZYRMainModelManager::sharedInstance()->addVersionObject(camera); };
    answered();

    serve(R"({"data": 1})", R"({"versionlist": [{"date": 5, "m0100": "01.00.00.00&0"}]})");
    runJob();  // equal newest dates: no alert, the re-check runs
    EXPECT_FALSE(ui::AlertView::visibleAlert());
    // Bit 1 belongs to module type 1, the camera. It shows that the stored answer was compared
    // after the download although the newest date did not change.
    EXPECT_TRUE(logic->checkFlag() & (1u << 1));

    postConnection("MC", true);  // checks may run again
    // The new connection has cleared the collected answers, so the camera's must be added again or
    // the next job would find nothing to check.
    answered();
    serve(R"({"data": 2})", R"({"versionlist": [{"date": 6, "m0100": "02.00.00.00&0"}]})");
    runJob();
    EXPECT_EQ(alertMessage(), ui::localizedString("check_new_firmware_for_upgrade"));
    EXPECT_TRUE(logic->firmwareVersionExpired());
}

TEST_F(VersionListFetchTest, AnEmptyListStillGivesTheAppVersionAndTheAnnouncementOnMain) {
    logic->setServerVersionList({entry(5, {{"m0100", "01.00.00.00&0"}})});
    defaults().setInteger(kLastFetchDataTimeKey, 11);
    std::vector<std::pair<std::string, bool>> announcements;
    const auto mainThread = std::this_thread::get_id();
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        kFetchAnnouncementNotification, [&](const fnd::Notification& n) {
            announcements.push_back({n.userInfo["en"].toString(), std::this_thread::get_id() == mainThread});
        });
    serve(R"({"data": 12})",
          R"({"application": {"ios": "2.1.0"}, "announcement": {"guid": "a1", "en": "Maintenance on Sunday"},
              "versionlist": []})");
    runJob();
    // The minimum application version is taken although the version list in the same answer is
    // empty; the two parts are handled independently.
    EXPECT_EQ(defaults().stringForKey(kZYRMinAppVersionKey), "2.1.0");
    ASSERT_EQ(announcements.size(), 1u);
    EXPECT_EQ(announcements[0].first, "Maintenance on Sunday");
    EXPECT_TRUE(announcements[0].second);  // posted on the main thread
    EXPECT_EQ(dates(), std::vector<long long>{5});
    EXPECT_FALSE(fnd::files::exists(ZYRVersionLogic::historyVersionFilePath()));
    // The stamp stays at 11 although the service said 12. The next job therefore still sees a
    // difference and asks for the list again, instead of taking the empty answer as the current
    // publication.
    EXPECT_EQ(defaults().integerForKey(kLastFetchDataTimeKey), 11);
}

TEST_F(VersionListFetchTest, FailuresAndHostileAnswersChangeNothing) {
    logic->setServerVersionList({entry(5, {{"m0100", "01.00.00.00&0"}})});
    defaults().setInteger(kLastFetchDataTimeKey, 11);
    // 1200 * 1024 is 1,228,800 bytes, above the limit of 1,048,576. Blanks after a JSON object are
    // valid, so the size is the one reason for refusing that answer.
    const std::string big(1200 * 1024, ' ');
    struct Case {
        const char* what;
        net::testing::TestResponse list;
    } cases[] = {
        {"server error", net::testing::TestResponse::json(R"({"versionlist": [{"date": 9}]})", 500)},
        {"not JSON", net::testing::TestResponse::text("<html>")},
        {"not an object", net::testing::TestResponse::json(R"([{"date": 9}])")},
        {"entries that are no objects or have no integer date",
         net::testing::TestResponse::json(R"({"versionlist": [7, "x", {"date": "9"}, {"date": 1.5}, {"m0100": "1"}]})")},
        {"over 1 MiB", net::testing::TestResponse::json(R"({"versionlist": [{"date": 9}]})" + big)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard lock(mutex);
            dateReply = net::testing::TestResponse::text("down", 503);  // the date fails: D = 0, list asked
            listReply = c.list;
        }
        runJob();
        // Shows that the list really was requested. Without this, the unchanged state checked
        // below could also come from a job that stopped after the failed date.
        EXPECT_EQ(paths().back(), kVersionPublishedListPath);
        EXPECT_EQ(dates(), std::vector<long long>{5});
        EXPECT_EQ(defaults().integerForKey(kLastFetchDataTimeKey), 11);
        EXPECT_FALSE(fnd::files::exists(ZYRVersionLogic::historyVersionFilePath()));
    }
    // Objects with integer dates among the junk are kept.
    serve(R"({"data": 3})", R"({"versionlist": [7, {"date": 8}, {"date": "9"}]})");
    runJob();
    // The number and the entry with a text date are dropped, while the valid entry replaces the
    // old list. One bad entry does not spoil the answer.
    EXPECT_EQ(dates(), std::vector<long long>{8});

    // Plain http to another machine is refused before any I/O.
    const auto before = server->requestCount();
    defaults().setString(kZYRUpgradeServiceURLKey, "http://192.0.2.1:9/");
    runJob();
    EXPECT_EQ(server->requestCount(), before);
    EXPECT_EQ(dates(), std::vector<long long>{8});
}

// The list comes over verified https only: plain http to this machine
// without the setting, a certificate nobody vouches for and a host name the
// certificate does not name are all refused, and nothing is stored.
TEST_F(VersionListFetchTest, OnlyVerifiedHttpsListsAreStored) {
    fnd::testing::TempDir dir;
    const auto identity = net::testing::makeSelfSignedIdentity(dir.path());
    net::testing::HttpTestServer tls(identity);
    route(tls);
    serve(R"({"data": 7})", R"({"versionlist": [{"date": 6}]})");
    // Withdraws the permission for plain http on loopback that SetUp gave, so the first address in
    // the loop must be refused too.
    defaults().setBool(kZYRUpgradeLoopbackHTTPKey, false);
    const std::string localhost = "https://localhost:" + std::to_string(tls.port()) + "/";
    for (const std::string& base : {server->baseURL(), tls.baseURL(), localhost}) {
        SCOPED_TRACE(base);
        // The authority is set for the last address alone. There the certificate itself is
        // accepted, so the name that does not match is what remains to refuse.
        if (base == localhost) net::setCertificateAuthorityFile(identity.certificatePath);
        defaults().setString(kZYRUpgradeServiceURLKey, base);
        runJob();
        EXPECT_TRUE(dates().empty());
        EXPECT_FALSE(fnd::files::exists(ZYRVersionLogic::historyVersionFilePath()));
        EXPECT_FALSE(defaults().hasKey(kLastFetchDataTimeKey));
    }
    EXPECT_EQ(server->requestCount(), 0u) << "plain http is refused before any I/O";
    EXPECT_EQ(tls.requestCount(), 0u) << "the handshakes fail before any request";
    // The same service trusted, under the name its certificate gives.
    defaults().setString(kZYRUpgradeServiceURLKey, tls.baseURL());
    // The authority file set in the loop still applies, and the address now uses the name in the
    // certificate. The one successful download shows that the earlier refusals did not come from a
    // broken service.
    runJob();
    net::setCertificateAuthorityFile("");
    EXPECT_EQ(dates(), std::vector<long long>{6});
    EXPECT_EQ(fileDates(), std::vector<long long>{6});
}

TEST_F(VersionListFetchTest, ReachableReportsStartOneJobAtATime) {
    release = false;
    server->get("/slow/redirect/links/vroel", [this](const net::testing::TestRequest&) {
        // Holds the answer back until the test sets release, for at most 2000 * 5 ms, about 10 s.
        // The limit ends the handler even if the test fails early, and it is shorter than the wait
        // of 20 below.
        for (int i = 0; i < 2000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return net::testing::TestResponse::json(R"({"versionlist": [{"date": 4}]})");
    });
    defaults().setString(kZYRUpgradeServiceURLKey, server->url("slow"));
    auto& reach = net::Reachability::shared();
    // Starts from no network, so that the change to WiFi is a real change of status and the report
    // itself starts the job, with no direct call.
    reach.setFixedStatus(net::NetworkStatus::NotReachable);
    fnd::testing::pumpMain();
    EXPECT_FALSE(logic->isCheckingVersion());
    reach.setFixedStatus(net::NetworkStatus::ReachableViaWiFi);
    fnd::testing::pumpMain();
    EXPECT_TRUE(logic->isCheckingVersion());
    // Waits until the request has arrived, so the job is held inside the handler when the further
    // reports come.
    ASSERT_TRUE(server->waitForRequests(1));
    // While it runs, further reports are dropped.
    EXPECT_FALSE(logic->checkLatestVersionFromInternet());
    reach.setFixedStatus(net::NetworkStatus::ReachableViaWWAN);
    fnd::testing::pumpMain();
    release = true;
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !logic->isCheckingVersion(); }, 20));
    fnd::testing::pumpMain();
    // No stamp was stored, so the job asked for the list alone. A second request would mean that
    // one of the reports during the job had been kept and run afterwards.
    EXPECT_EQ(server->requestCount(), 1u);
    EXPECT_EQ(dates(), std::vector<long long>{4});
    reach.setFixedStatus(std::nullopt);
}

}  // namespace
