// The general settings' about page, loaded as the panel's layout holds it
// (the page's node with its table inside): the version rows from the main
// model manager (the application's full version, modules cut to five
// characters, hidden pairs), the contact rows from the settings, the
// section metrics on a phone and on the pad, the web site over https, the
// mail through a stand-in controller, and the reload when versions arrive.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"
#include "analytics/Analytics.h"
#include "app/ZYRAppConfig.h"
#include "community/support/ZYRMailController.h"
#include "flight/ZYRFlightClasses.h"
#include "flight/ZYROsdTopBarSettingAboutView.h"
#include "flightkit/ZYROsdTopBarContactCell.h"
#include "flightkit/ZYROsdTopBarVersionCell.h"
#include "fnd/Container.h"
#include "fnd/UserDefaults.h"
#include "protocol/product/ZYRMainModelManager.h"
#include "protocol/product/ZYRVersion.h"
#include "ui/Application.h"
#include "ui/LayoutResource.h"
#include "ui/Strings.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

// As the general settings panel holds the page: its node, and the table inside it.
constexpr const char* kPanelLayout = R"({"format": 1, "objects": [
  {"class": "View", "frame": [0, 0, 400, 375], "subviews": [
    {"class": "ZYROsdTopBarSettingAboutView", "id": "about", "frame": [0, 0, 400, 375], "outlet": "aboutView",
     "subviews": [
       {"class": "ZYRTableView", "frame": [0, 0, 400, 375], "outlet": "settingTableView", "outletOf": "about",
        "style": "grouped", "backgroundColor": "clear"}]}]}]})";

// One captured mail. The text is copied, so a test can read it after the controller that took it
// is gone.
struct Mail {
    std::string recipient, title, body;
    bool hadRoot = false;
};

// A device that can mail: records what it is asked to send.
class RecordingMailController : public ZYRMailController {
public:
    // Keeps only a reference to the caller's vector, so the vector must outlive the controller.
    // Controllers made one after another can then add to the same list.
    explicit RecordingMailController(std::vector<Mail>& sent) : sent_(sent) {}
    bool sendMailTo(const std::string& recipient, const std::string& title, const std::string& body) override {
        // The root controller is looked up at the moment of sending, because the test asks whether
        // it was already in place by then.
        sent_.push_back({recipient, title, body, rootViewController() != nullptr});
        return true;
    }

private:
    std::vector<Mail>& sent_;
};

// Builds one entry for the model. A nullopt text means the module reported no such version, and
// the tests expect the matching pair of labels to be hidden.
std::shared_ptr<ZYRVersion> version(std::uint32_t type, std::optional<std::string> firmware,
                                    std::optional<std::string> loader, std::uint8_t subType = 0) {
    auto v = std::make_shared<ZYRVersion>();
    v->setType(type);
    v->setSubType(subType);
    v->setFirmwareVersion(std::move(firmware));
    v->setLoaderVersion(std::move(loader));
    return v;
}

class AboutPage : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The screen type can differ between tests, so cached device values are dropped before
        // anything is laid out and again after the base teardown.
        UIDeviceZYRUIKit::resetCaches();
        // The panel layout names its classes as strings, so they have to be registered before
        // load() parses it.
        ZYRRegisterFlightClasses();
        ASSERT_TRUE(ZYRRegisterAppConfig());
        model = ZYRMainModelManager::sharedInstance();
        // The model is shared by the whole process. Resetting it removes what an earlier test
        // added, and a page loaded next lists one row, the application's own.
        model->resetVersion();
    }
    void TearDown() override {
        // The page holds a factory that captures this fixture, so the page is released first,
        // while the fixture and its window still exist.
        page.reset();
        host.reset();
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }

    // Builds a new host and page on each call, replacing the previous ones. Versions added before
    // the call are listed at once, while later ones need reloadVersion(). A failed ASSERT in here
    // leaves only this helper, and the test body goes on.
    void load() {
        host = std::make_shared<ZYRViewController>();
        show(host);
        ui::OutletRegistry outlets(host.get(), "panel");
        // The outlet is bound before the layout is parsed, since the loader fills `page` through
        // this registry.
        outlets.outlet("aboutView", page);
        auto loaded = ui::LayoutResource::loadFromString(kPanelLayout, "panel", &outlets);
        ASSERT_TRUE(loaded.contentView()) << (loaded.error ? loaded.error->message : "");
        host->view()->addSubview(loaded.contentView());
        ASSERT_TRUE(page);
        table = page->settingTableView();
        ASSERT_TRUE(table);
        // Each mail gets a fresh controller, and all of them write to the fixture's `sent`.
        page->setMailControllerFactory([this] { return std::make_shared<RecordingMailController>(sent); });
        layout();
    }
    // Asks the table and not the page's data source, so the count stays at its old value until the
    // table is reloaded.
    int rows(int section) { return table->numberOfRowsInSection(section); }
    // Section 0 holds the versions. The result is null when the row's cell is of another class, so
    // callers assert it before use.
    std::shared_ptr<ZYROsdTopBarVersionCell> versionCell(int row) {
        return std::dynamic_pointer_cast<ZYROsdTopBarVersionCell>(table->cellForRowAtIndexPath({0, row}));
    }
    std::shared_ptr<ZYROsdTopBarContactCell> contactCell(int row) {
        return std::dynamic_pointer_cast<ZYROsdTopBarContactCell>(table->cellForRowAtIndexPath({1, row}));
    }
    void tapRow(int section, int row) {
        // A tap lands on a point of the window, so the row is first scrolled into view. It is done
        // without animation, so that the rectangle read after layout() is the final one.
        table->scrollToRowAtIndexPath({section, row}, ui::TableViewScrollPosition::Middle, false);
        layout();
        // A null target converts the rectangle to window coordinates, which is what tap() takes.
        const ui::Rect r = table->convertRectTo(table->rectForRowAtIndexPath({section, row}), nullptr);
        tap({r.midX(), r.midY()});
        layout();
    }
    // The names in the order they were logged. Tests compare the whole list, so an extra or
    // repeated event fails them too.
    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& e : events.events()) names.push_back(e.name);
        return names;
    }

    std::shared_ptr<ZYRMainModelManager> model;
    std::shared_ptr<ZYRViewController> host;
    std::shared_ptr<ZYROsdTopBarSettingAboutView> page;
    std::shared_ptr<ui::TableView> table;
    std::vector<Mail> sent;
    analytics::RecordingSink events;
};

TEST_F(AboutPage, OnlyTheApplicationShowsItsFullBundleVersionWithoutLoader) {
    load();
    ASSERT_EQ(rows(0), 1);
    auto cell = versionCell(0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel()->text(), ui::localizedString("About_module_app"));
    EXPECT_FALSE(cell->versionName2()->isHidden());
    EXPECT_EQ(cell->versionName2()->text(), "Firmware");
    // The expected text is read from the bundle, so the test holds for whatever version the build
    // carries.
    EXPECT_EQ(cell->versionValue2()->text(), fnd::bundle::infoValue("CFBundleVersion"));
    EXPECT_TRUE(cell->versionName3()->isHidden());
    EXPECT_TRUE(cell->versionValue3()->isHidden());
}

TEST_F(AboutPage, VersionRowsCutModulesToFiveCharactersAndHideMissingPairs) {
    struct Case {
        std::uint32_t type;
        std::optional<std::string> firmware, loader;
        const char* title;
        std::optional<std::string> shownFirmware, shownLoader;  // nullopt: the pair is hidden
    };
    // The cut counts characters and ignores the dots: "03.01.07" becomes "03.01" and "123456"
    // becomes "12345". Type 2, the application, is exempt and keeps all of "1.0.0.20261217".
    const std::vector<Case> cases = {
        {2, "1.0.0.20261217", std::nullopt, "Pilot app", "1.0.0.20261217", std::nullopt},  // the app: whole text
        {1, "03.01.07", std::nullopt, "Camera", "03.01", std::nullopt},                    // no loader
        {3, "123456", "01.02.03", "Flight controller", "12345", "01.02"},
        {4, "", "", "Gimbal", std::nullopt, std::nullopt},
        {14, std::nullopt, "00.09", "Ground radio", std::nullopt, "00.09"},
    };
    for (const auto& c : cases) model->addVersionObject(version(c.type, c.firmware, c.loader));
    // It carries both texts, so only its type can keep it out. The row count below would be one
    // too high if it were listed.
    model->addVersionObject(version(12, "01.00", "01.00", 2));  // a speed controller: not listed
    load();
    // The first case replaced the application's own entry.
    ASSERT_EQ(rows(0), static_cast<int>(cases.size()));
    // Row i is compared with case i, so this also checks the order: the application first, then
    // the modules as they were added.
    for (int i = 0; i < rows(0); ++i) {
        const auto& c = cases[i];
        auto cell = versionCell(i);
        ASSERT_TRUE(cell) << i;
        SCOPED_TRACE(c.title);
        EXPECT_EQ(cell->titleLabel()->text(), c.title);
        EXPECT_EQ(cell->versionName2()->isHidden(), !c.shownFirmware);
        EXPECT_EQ(cell->versionValue2()->isHidden(), !c.shownFirmware);
        // An empty optional must not be dereferenced, so the text is compared only where the pair
        // is expected to show.
        if (c.shownFirmware) {
            EXPECT_EQ(cell->versionValue2()->text(), *c.shownFirmware);
        }
        EXPECT_EQ(cell->versionName3()->isHidden(), !c.shownLoader);
        EXPECT_EQ(cell->versionValue3()->isHidden(), !c.shownLoader);
        if (c.shownLoader) {
            EXPECT_EQ(cell->versionName3()->text(), "Loader");
            EXPECT_EQ(cell->versionValue3()->text(), *c.shownLoader);
        }
    }
}

TEST_F(AboutPage, ContactRowsShowTheMakersSettings) {
    // Stored before load(), so the page finds the number when it builds its rows. The other two
    // rows show their values without being set here.
    fnd::UserDefaults::standard().setString(kZYRMakerPhoneKey, "+1 555 0199 000");  // a --setting
    load();
    ASSERT_EQ(rows(1), 3);
    // The position in this list is the row number: 0 the web site, 1 the e-mail, 2 the telephone.
    // The tap tests below use the same numbers.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Web site", "www.zyr.example"}, {"E-mail", "info@zyr.example"}, {"Telephone", "+1 555 0199 000"}};
    for (int i = 0; i < 3; ++i) {
        auto cell = contactCell(i);
        ASSERT_TRUE(cell) << i;
        EXPECT_EQ(cell->contactNameLabel()->text(), expected[i].first);
        EXPECT_EQ(cell->contactValueLabel()->text(), expected[i].second);
    }
}

TEST_F(AboutPage, EveryTextOfThePageAndEveryModuleNameHasAText) {
    load();
    for (const char* key : {"ABOUT", "About_version", "About_contact", "About_website", "About_email",
                            "About_phone", "fv", "lv"})
        EXPECT_FALSE(ui::localizedString(key, "").empty()) << key;
    ASSERT_FALSE(page->senderTypeDictionary().empty());
    for (std::uint32_t type : {1, 2, 3, 4, 5, 8, 9, 11, 13, 14}) {
        // The dictionary is keyed by the type's decimal text, so type 14 is looked up as "14".
        auto it = page->senderTypeDictionary().find(std::to_string(type));
        // Stops here on a missing type, because the next line reads through the iterator.
        ASSERT_NE(it, page->senderTypeDictionary().end()) << type;
        EXPECT_FALSE(ui::localizedString(it->second, "").empty()) << it->second;
    }
}

TEST_F(AboutPage, SectionMetricsOnAPhoneAndOnThePad) {
    struct Case {
        ui::ScreenType screen;
        double contactFooter;
    };
    for (const Case c : {Case{ui::ScreenType::IPhone6, 60}, Case{ui::ScreenType::IPhone5, 60},
                         Case{ui::ScreenType::IPad, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.screen));
        setScreenType(c.screen);
        // Needed after each change of screen type, or the kit could go on answering for the
        // previous screen.
        UIDeviceZYRUIKit::resetCaches();
        // A new page is loaded for every screen, so no metric is carried over from the one before.
        load();
        EXPECT_EQ(page->numberOfSectionsInTableView(*table), 2);
        // Section 2 is one past the last, and the page must answer it with zero rows.
        EXPECT_EQ(page->tableViewNumberOfRowsInSection(*table, 2), 0);
        // The space under the contact rows is 60 on both phones and 0 on the pad.
        EXPECT_EQ(page->tableViewHeightForFooterInSection(*table, 1), c.contactFooter);
        EXPECT_EQ(page->tableViewHeightForFooterInSection(*table, 0), 0);
        for (int s : {0, 1}) {
            EXPECT_EQ(page->tableViewHeightForHeaderInSection(*table, s), 23);
            auto header = page->tableViewViewForHeaderInSection(*table, s);
            ASSERT_TRUE(header);
            auto label = header->findFirst<ui::Label>();
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text(), s == 0 ? "VERSIONS" : "CONTACT");
        }
    }
}

TEST_F(AboutPage, TheWebSiteOpensOverHttps) {
    load();
    // The list of opened addresses is shared by the application, so the test counts from its
    // present length instead of expecting it to be empty.
    const auto before = ui::Application::openedURLs().size();
    tapRow(1, 0);
    // Asserted before back() is called, which needs a list with at least one entry.
    ASSERT_EQ(ui::Application::openedURLs().size(), before + 1);
    EXPECT_EQ(ui::Application::openedURLs().back(), "https://www.zyr.example");
    EXPECT_EQ(eventNames(), std::vector<std::string>{"FPV_GeneralSettings_Other_About_Button_Website"});

    struct Case {
        const char* setting;
        std::optional<std::string> url;
    };
    // A bare host gains the https scheme, a plain or upper-case scheme is replaced by it, and a
    // path such as "/about" is kept. A scheme without a host, a host with a space and a local path
    // give no address at all.
    const Case cases[] = {
        {"www.zyr.example", "https://www.zyr.example"},
        {"http://www.zyr.example", "https://www.zyr.example"},  // never the plain scheme
        {"HTTPS://www.zyr.example/about", "https://www.zyr.example/about"},
        {"", std::nullopt},
        {"http://", std::nullopt},
        {"www.zyr .example", std::nullopt},
        {"/local/file", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ZYROsdTopBarSettingAboutView::websiteURL(c.setting), c.url) << c.setting;
}

TEST_F(AboutPage, AnEmptyWebHostOpensNothing) {
    fnd::UserDefaults::standard().setString(kZYRMakerWebHostKey, "");
    load();
    const auto before = ui::Application::openedURLs().size();
    tapRow(1, 0);
    EXPECT_EQ(ui::Application::openedURLs().size(), before);
}

TEST_F(AboutPage, TheEmailRowWritesToSupportWithTheSubjectNewMessage) {
    load();
    tapRow(1, 1);
    // Asserted first, since the lines below index the first entry. It also shows that one tap
    // sends one mail.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].recipient, "support@zyr.example");
    EXPECT_EQ(sent[0].title, "New Message");
    EXPECT_EQ(sent[0].body, "");
    EXPECT_TRUE(sent[0].hadRoot);  // the key window's root controller
    EXPECT_EQ(eventNames(), std::vector<std::string>{"FPV_GeneralSettings_Other_About_Button_Email"});
}

TEST_F(AboutPage, ADeviceThatCannotMailShowsNothing) {
    load();
    page->setMailControllerFactory(nullptr);  // the real controller
    // Confirms the condition the test rests on: the real controller reports that it cannot mail
    // and refuses a direct send.
    EXPECT_FALSE(ZYRMailController::canSendMail());
    EXPECT_FALSE(ZYRMailController().sendMailTo("support@zyr.example", "New Message", ""));
    tapRow(1, 1);
    // Gives a presentation half a second to appear, so that one started late would still be caught
    // below.
    step(0.5);
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_EQ(window().rootViewController(), host);
    // The event records the tap and not a successful send, so it is logged here as well.
    EXPECT_EQ(eventNames(), std::vector<std::string>{"FPV_GeneralSettings_Other_About_Button_Email"});
}

TEST_F(AboutPage, ThePhoneRowAndTheVersionRowsDoNothing) {
    // Adds a second version row, so that row 1 of section 0 exists to be tapped below.
    model->addVersionObject(version(1, "03.01", std::nullopt));
    load();
    const auto before = ui::Application::openedURLs().size();
    // The pairs are section and row: the telephone row, then the application's and the camera's
    // version rows.
    for (auto [section, row] : {std::pair{1, 2}, std::pair{0, 0}, std::pair{0, 1}}) tapRow(section, row);
    EXPECT_EQ(ui::Application::openedURLs().size(), before);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(eventNames().empty());
    EXPECT_FALSE(host->presentedViewController());
}

TEST_F(AboutPage, TheBackButtonLogsItsEvent) {
    load();
    page->backButtonAction();
    EXPECT_EQ(eventNames(), std::vector<std::string>{"FPV_ZYROsdTopBarSettingAboutView_backButtonAction"});
}

TEST_F(AboutPage, TheTableIsReloadedWhenTheVersionsArrive) {
    load();
    ASSERT_EQ(rows(0), 1);
    // Adding to the model changes only its data. The table goes on showing one row until the model
    // announces the change.
    model->addVersionObject(version(1, "03.01.07", "01.00"));
    model->addVersionObject(version(3, "02.05", "01.01"));
    EXPECT_EQ(rows(0), 1);  // not yet told
    model->reloadVersion();  // what the version check does once they are fetched
    layout();
    ASSERT_EQ(rows(0), 3);
    // Row 2 is the third entry: the application, the camera, then the flight controller.
    ASSERT_TRUE(versionCell(2));
    EXPECT_EQ(versionCell(2)->titleLabel()->text(), "Flight controller");
    EXPECT_EQ(versionCell(2)->versionValue2()->text(), "02.05");

    // A page that is gone is not reloaded.
    host->view()->subviews().front()->removeFromSuperview();
    // The fixture's own shared pointers would keep the page alive, so they are dropped as well as
    // the view. Otherwise the call below would still reach a living page.
    page.reset();
    table.reset();
    // There is nothing left to compare; the test passes if the notification runs without touching
    // the destroyed page.
    model->reloadVersion();
}

// What a pilot sees, in the build folder (flight-about-page.png): no label shows a raw key.
TEST_F(AboutPage, APictureOfThePageShowsNoRawKey) {
    model->addVersionObject(version(3, "02.05", "01.01"));
    load();
    // The table's background is clear, so this colour is what lies behind the labels in the
    // picture.
    host->view()->setBackgroundColor(ui::Color::rgb(16, 19, 24));
    layout();
    auto picture = render();
    ASSERT_TRUE(picture);
    // Written to the current working directory, replacing a picture from an earlier run.
    EXPECT_TRUE(picture->writePng((std::filesystem::current_path() / "flight-about-page.png").string()));
    int shown = 0;
    // Searches the whole window, so the labels inside cells and section headers are covered too.
    for (const auto& view : window().findAll([](const ui::View& v) { return dynamic_cast<const ui::Label*>(&v); })) {
        // The search let through only labels, so the unchecked cast is valid.
        auto label = std::static_pointer_cast<ui::Label>(view);
        if (label->isHidden() || label->text().empty()) continue;
        ++shown;
        // Searching backwards from position 0 can match only at the start of the text.
        // "About_phone" would give 0 and fail, while a word with "lv" in the middle passes.
        for (const std::string raw : {"About_", "fv", "lv"}) EXPECT_NE(label->text().rfind(raw, 0), 0u) << label->text();
    }
    // Without this the loop would also pass on a page with no visible labels. At least 11 must
    // have been checked.
    EXPECT_GT(shown, 10);
}

}  // namespace
