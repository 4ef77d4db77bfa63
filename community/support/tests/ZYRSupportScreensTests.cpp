// The service panel at the three screen classes (texts, corners, the
// announcement pill, hide and remove, the phone alerts, the support mail, the
// chat), the live chat against the web fakes (the address, one load per run,
// a new chat, the history, the two frames) and the announcement screen (what
// it stores and when it shows, the language, the first load, the flight
// screen holding it back, a post from another thread).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"
#include "analytics/Analytics.h"
#include "community/account/tests/CommunityFakesTest.h"
#include "community/support/ZYRAnnouncementViewController.h"
#include "community/support/ZYRLive800Manager.h"
#include "community/support/ZYRLive800ViewController.h"
#include "community/support/ZYRServiceViewController.h"
#include "fnd/NotificationCenter.h"
#include "fnd/PropertyList.h"
#include "fnd/UserDefaults.h"
#include "ui/AlertView.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Gestures.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/MailCompose.h"
#include "ui/Path.h"
#include "ui/ScrollView.h"
#include "ui/Strings.h"
#include "ui/Window.h"
#include "web/WebView.h"

namespace support_screens_tests {

// A screen that holds the automatic announcement back, as the flight screen does.
class FlightStandIn : public ZYRViewController {};

// Runs the service panel, the live chat and the announcement screen over one root controller, with
// fixed user defaults, a recording mail backend and fake web servers. A test that needs the
// announcement screen calls makeAnnouncementScreen before openPanel, because the panel is given
// whatever the announcement field holds at that moment. Announcements arrive through post, and a
// following step lets the main queue show them. The device caches, the mail backend and the
// visible alert outlive a test, so SetUp and TearDown put them back.
class SupportScreens : public community_fakes_testing::CommunityFakesTest {
protected:
    void SetUp() override {
        CommunityFakesTest::SetUp();
        UIDeviceZYRUIKit::resetCaches();
        mail = std::make_shared<ui::RecordingMailComposeBackend>();
        ui::MailComposeViewController::setBackend(mail);
        auto& d = fnd::UserDefaults::standard();
        // The last digit of each number equals the button that dials it, so a swapped line shows
        // up at once in the address that gets opened.
        d.setString(kZYRSupportPhone1Key, "+12025550101");
        d.setString(kZYRSupportPhone2Key, "+12025550102");
        d.setString(kZYRSupportPhone3Key, "+12025550103");
        d.setString(kZYRServiceSupportMailKey, "service@zyr.example");
        d.setString(kZYRLiveChatJidKey, "8000001");
        d.setString(kZYRLiveChatCompanyIDKey, "8000002");
        // The first entry of this list decides which announcement text is shown; tests that need
        // another language replace the whole list.
        d.setObject("AppleLanguages", fnd::Value(fnd::Array{fnd::Value("en")}));
        root = std::make_shared<ZYRViewController>();
        show(root);
    }
    void TearDown() override {
        drain();
        if (auto alert = ui::AlertView::visibleAlert()) alert->dismiss();
        ui::MailComposeViewController::setBackend(nullptr);
        // The panel and the announcement screen may have their views inside the root's view, so
        // they are released before it. The caches are reset last, so the next test does not
        // inherit this screen class.
        panel.reset();
        announcement.reset();
        root.reset();
        CommunityFakesTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    // Keep this order: the type changes first, then the cached answers for the former screen are
    // dropped, and only then is the root shown again. A panel opened before this call would still
    // be laid out for the old class.
    void useScreen(ui::ScreenType type) {
        setScreenType(type);
        UIDeviceZYRUIKit::resetCaches();
        show(root);
    }
    // The panel over the root view, as the home screen lays it.
    void openPanel() {
        panel = ZYRViewController::create<ZYRServiceViewController>();
        // This is null in tests that made no announcement screen; those tests do not press the
        // announcement button.
        panel->setAnnouncementViewController(announcement);
        panel->view()->setFrame(root->view()->bounds());
        root->view()->addSubview(panel->view());
        layout();
    }
    void makeAnnouncementScreen() {
        announcement = ZYRViewController::create<ZYRAnnouncementViewController>();
        // Only a FlightStandIn holds the announcement back. The plain ZYRViewController used for
        // the root and for other presented screens does not match the cast.
        announcement->setHoldsAnnouncementBack(
            [](const ui::ViewController& screen) { return dynamic_cast<const FlightStandIn*>(&screen) != nullptr; });
    }
    // Being static, this can be called from a lambda without captures on another thread. The
    // std::any parameter also lets a test post an empty object, which is no dictionary at all.
    static void post(std::any object) {
        fnd::NotificationCenter::defaultCenter().post(kFetchAnnouncementNotification, std::move(object));
    }
    // An empty text leaves its key out, but the guid is put in even when empty. An empty guid and
    // a missing guid are therefore different inputs, and the table of hand-overs tries both.
    static fnd::Value announcementOf(const std::string& guid, const std::string& en = "English text",
                                     const std::string& zh = "中文", const std::string& jp = "日本語") {
        fnd::Dictionary d{{"guid", fnd::Value(guid)}};
        if (!en.empty()) d.set("en", fnd::Value(en));
        if (!zh.empty()) d.set("zh", fnd::Value(zh));
        if (!jp.empty()) d.set("jp", fnd::Value(jp));
        return fnd::Value(d);
    }
    // Loaded and attached to a superview counts as shown. The checks stop at the first failure, so
    // view() is not called on a missing screen or on one whose view is not loaded.
    bool shown() const {
        return announcement && announcement->isViewLoaded() && announcement->view()->superview();
    }
    std::vector<std::string> eventNames() {
        std::vector<std::string> out;
        for (const auto& e : sink.events()) out.push_back(e.name);
        return out;
    }
    std::string chatBase() { return fakes_->settings().at("ZYRLiveChatHost"); }
    // Asks the fake server how often the chat page was fetched, by cutting the reply's fixed
    // prefix and reading chat.loads from the JSON behind it. With no reply or unreadable JSON it
    // gives -1, which no real count can equal.
    int chatLoads() {
        const auto lines = fakes_->command("state");
        if (lines.empty()) return -1;
        auto parsed = fnd::json::parse(lines[0].substr(std::string("web-fakes: state ").size()));
        return parsed ? std::stoi((*parsed)["chat"]["loads"].toString()) : -1;
    }
    // Waits on the web view that all chat screens share, so it works for whichever screen holds
    // it. If nothing is loading the condition holds at the first look, so this alone does not
    // prove that a load took place.
    bool waitForChat() {
        auto web = ZYRLive800Manager::sharedClient()->live800Webview();
        return waitFor([&] { return !web->isLoading(); });
    }
    // A missing label gives a text that no test expects, so the comparison fails readably without
    // touching a null pointer.
    static std::string text(const std::shared_ptr<ui::Label>& label) { return label ? label->text() : "(none)"; }

    std::shared_ptr<ZYRViewController> root;
    std::shared_ptr<ZYRServiceViewController> panel;
    std::shared_ptr<ZYRAnnouncementViewController> announcement;
    std::shared_ptr<ui::RecordingMailComposeBackend> mail;
    analytics::RecordingSink sink;
};

}  // namespace support_screens_tests

using support_screens_tests::FlightStandIn;
using support_screens_tests::SupportScreens;

// ---------------------------------------------------------------- the panel

TEST_F(SupportScreens, ThePanelsTextsCornersAndPillAtEachScreenClass) {
    for (auto type : {ui::ScreenType::IPhone5, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        SCOPED_TRACE(static_cast<int>(type));
        // The screen class is set before the panel is created, because fonts and frames are
        // checked for a panel built under that class.
        useScreen(type);
        openPanel();
        const std::pair<std::shared_ptr<ui::Label>, const char*> texts[] = {
            {panel->titleLabel(), "Service and Support"}, {panel->telLabel(), "Call support"},
            {panel->mailLabel(), "Write to support"},     {panel->live800Label(), "Live chat"},
            {panel->annoTitleView(), "Announcement"}};
        for (const auto& [label, expected] : texts) EXPECT_EQ(text(label), expected);
        for (const auto& grey : {panel->textLabel1(), panel->textLabel2()}) {
            ASSERT_TRUE(grey);
            EXPECT_FALSE(grey->text().empty());
            EXPECT_EQ(grey->textColor(), ui::Color::gray(194.0 / 255));
        }
        // The top bar rounds its two upper corners and the dark background its two lower ones, so
        // that together they look like one card with four round corners.
        const std::pair<std::shared_ptr<ui::View>, unsigned> corners[] = {
            {panel->topBarView(), unsigned(ui::RectCorner::TopLeft) | unsigned(ui::RectCorner::TopRight)},
            {panel->blackBgView(), unsigned(ui::RectCorner::BottomLeft) | unsigned(ui::RectCorner::BottomRight)}};
        for (const auto& [view, which] : corners) {
            ASSERT_TRUE(view);
            auto mask = std::dynamic_pointer_cast<ui::ShapeLayer>(view->layer()->mask());
            ASSERT_TRUE(mask && mask->path());
            // The expected path is built from the bounds after layout. A mask made for an earlier
            // size would have a different path and fail here.
            EXPECT_EQ(*mask->path(), ui::Path::roundedRect(view->bounds(), which, {5, 5}));
        }
        // The pill: the title measured in one line at 14 (pad) or 11, plus the title's x and 6.
        auto title = panel->annoTitleView();
        auto row = panel->annoBkgndView();
        const auto& pill = panel->annoPillView();
        ASSERT_TRUE(title && row && pill);
        const double size = type == ui::ScreenType::IPad ? 14 : 11;
        EXPECT_EQ(title->font().pointSize(), size);
        // A fresh label with the same font and text supplies the width, so the test does not
        // depend on the metrics of the fonts installed.
        ui::Label measure;
        measure.setFont(ui::Font::systemFont(size));
        measure.setText("Announcement");
        measure.sizeToFit();
        // Guards the next check: if the text measured as nothing, the equality could hold for a
        // pill that is far too narrow.
        EXPECT_GT(measure.frame().size.width, 40);
        // For example, a title 80 wide that starts at x 6 needs a pill of 80 + 6 + 6 = 92.
        EXPECT_DOUBLE_EQ(pill->frame().size.width, measure.frame().size.width + title->frame().origin.x + 6);
        EXPECT_EQ(pill->frame().origin, (ui::Point{0, 0}));
        EXPECT_EQ(pill->frame().size.height, row->frame().size.height);
        EXPECT_EQ(pill->layer()->cornerRadius(), 3);
        EXPECT_EQ(pill->backgroundColor(), ui::Color::white().withAlpha(0.2));
        // As the first subview the pill lies behind the title; placed later it would cover the
        // white text with its tint.
        EXPECT_EQ(row->subviews().front(), pill);
        EXPECT_EQ(row->backgroundColor(), ui::Color::clear());
        EXPECT_EQ(title->textColor(), ui::Color::white());
        // Cancel takes the panel out of the root view, so the next screen class does not start
        // with two panels on top of each other.
        panel->cancelButtonAction();
    }
}

TEST_F(SupportScreens, ATapBesideTheCardHidesThePanelAndCancelRemovesIt) {
    openPanel();
    ASSERT_TRUE(panel->tapGesture());
    EXPECT_EQ(panel->tapGesture()->numberOfTouchesRequired, 1);
    tap({8, 8});  // the dimmed area around the card
    settle();
    EXPECT_TRUE(panel->view()->isHidden());
    // Hiding is not removing: after the tap the panel keeps its place in the root view and can be
    // shown again, which the next line does. Only cancel detaches it.
    EXPECT_EQ(panel->view()->superview(), root->view());
    panel->view()->setHidden(false);
    auto cancel = std::static_pointer_cast<ui::Button>(panel->view()->findAll([](const ui::View& v) {
        return v.accessibilityIdentifier() == "serviceCancel";
    }).front());
    tap(*cancel);
    EXPECT_FALSE(panel->view()->superview());
    EXPECT_EQ(eventNames().back(), "MainView_ZYR7x24ServiceView_Button_Cancel");
}

TEST_F(SupportScreens, TheAnnouncementButtonShowsOnlyAStoredAnnouncement) {
    makeAnnouncementScreen();
    openPanel();
    // No guid is stored yet, so the button must leave the panel visible; hiding it with nothing to
    // show would leave the pilot with neither.
    panel->announcementButtonClicked();
    EXPECT_FALSE(panel->view()->isHidden());
    EXPECT_FALSE(shown());

    // The values go straight into the defaults and nothing is posted, so the text shown below can
    // only have come from storage.
    fnd::UserDefaults::standard().setString(kZYRAnnouncementGuidKey, "g1");
    fnd::UserDefaults::standard().setString(kZYRAnnouncementEnKey, "Stored text");
    panel->announcementButtonClicked();
    EXPECT_TRUE(panel->view()->isHidden());
    ASSERT_TRUE(shown());
    EXPECT_EQ(announcement->view()->superview(), root->view());
    EXPECT_EQ(text(announcement->messageLabel()), "Stored text");
}

TEST_F(SupportScreens, OnThePadThePhoneButtonOnlyInforms) {
    useScreen(ui::ScreenType::IPad);
    openPanel();
    // The list of opened addresses keeps growing, so tests compare with its size beforehand and do
    // not expect it to be empty.
    const auto opened = ui::Application::openedURLs().size();
    panel->phoneButtonAction();
    auto alert = ui::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Please call our support lines from a phone.");
    EXPECT_EQ(alert->message(), "");
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
    alert->clickButtonAtIndex(0);
    EXPECT_EQ(ui::Application::openedURLs().size(), opened);
    EXPECT_EQ(eventNames().back(), "MainView_ZYR7x24ServiceView_Button_PhoneCall");
}

TEST_F(SupportScreens, OnEveryPhoneCancelComesFirstAndButtonNDialsNumberN) {
    for (auto type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone5, ui::ScreenType::IPhone6,
                      ui::ScreenType::IPhone6Plus}) {
        SCOPED_TRACE(static_cast<int>(type));
        useScreen(type);
        openPanel();
        // Each pass asks for a new alert, because a click closes it. Pass 0 presses Cancel and
        // passes 1 to 3 press the three lines.
        for (int n = 0; n <= 3; ++n) {
            panel->phoneButtonAction();
            auto alert = ui::AlertView::visibleAlert();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->tag(), 100);
            EXPECT_EQ(alert->title(), "");
            EXPECT_EQ(alert->message(), "Choose a support line to call");
            ASSERT_EQ(alert->numberOfButtons(), 4);
            EXPECT_EQ(alert->cancelButtonIndex(), 0);
            const std::vector<std::string> titles{alert->buttonTitleAtIndex(0), alert->buttonTitleAtIndex(1),
                                                  alert->buttonTitleAtIndex(2), alert->buttonTitleAtIndex(3)};
            EXPECT_EQ(titles, (std::vector<std::string>{"Cancel", "North America", "Europe", "China hotline"}));
            const auto opened = ui::Application::openedURLs().size();
            alert->clickButtonAtIndex(n);
            if (n == 0) {
                EXPECT_EQ(ui::Application::openedURLs().size(), opened);
            } else {
                ASSERT_EQ(ui::Application::openedURLs().size(), opened + 1);
                // Button 2, for instance, must open the second stored number, the one ending in
                // 0102. Cancel at index 0 is what makes button and line numbers agree without an
                // offset.
                EXPECT_EQ(ui::Application::openedURLs().back(), "tel://+1202555010" + std::to_string(n));
            }
            settle();
        }
        panel->cancelButtonAction();
    }
}

TEST_F(SupportScreens, TheSupportMailCarriesTheRecipientSubjectAndTheFourPrompts) {
    openPanel();
    panel->mailButtonAction();
    ASSERT_EQ(mail->records().size(), 1u);
    const auto& record = mail->records()[0];
    EXPECT_EQ(record.recipients, (std::vector<std::string>{"service@zyr.example"}));
    EXPECT_EQ(record.subject, "Support request from the pilot app");
    EXPECT_TRUE(record.bodyIsHTML);
    // Two empty paragraphs after each of the first three prompts leave room for the answers; the
    // last prompt ends the body. The whole text is compared, so any change to the markup has to be
    // made here too.
    EXPECT_EQ(record.body,
              "<html><head></head><body><p>Your name:</p><p></p><p></p><p>Your location:</p><p></p><p></p>"
              "<p>Serial number of the aircraft:</p><p></p><p></p><p>A brief description of the problem:</p>"
              "</body></html>");
    // The panel is only a view laid over the root, so the mail is presented by the root
    // controller.
    EXPECT_EQ(record.presenter.lock(), root);
    EXPECT_EQ(eventNames().back(), "MainView_ZYR7x24ServiceView_Button_SendMail");
    // Without a mail account nothing shows.
    mail->setCanSendMail(false);
    panel->mailButtonAction();
    EXPECT_EQ(mail->records().size(), 1u);
}

TEST_F(SupportScreens, TheChatButtonPresentsTheChatFromTheRoot) {
    openPanel();
    panel->live800ButtonAction();
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYRLive800ViewController>(root->presentedViewController()));
    EXPECT_EQ(eventNames().back(), "MainView_ZYR7x24ServiceView_Button_live800");
    // The load started by the button is waited for, so that it does not run on while the fixture
    // is being torn down.
    ASSERT_TRUE(waitForChat());
}

// ---------------------------------------------------------------- the chat

TEST_F(SupportScreens, TheChatAddressIsTheHostsPageWithTheEncodedIds) {
    // The prefix has 8 characters and the closing slash is one more, hence the 9. A base of 18
    // characters gives 9 from index 8, which is the host alone, with its port if it has one.
    const std::string host = chatBase().substr(std::string("https://").size(), chatBase().size() - 9);
    EXPECT_EQ(ZYRLive800Manager::chatAddress(),
              "https://" + host +
                  "/live800/chatClient/chatbox.jsp?jid=8000001&companyID=8000002&prechatinfoexist=1&subject=%E6%89%8B"
                  "%E6%9C%BAAPP");
    // A plain address keeps its host, but the page comes over https; an id stays one query value.
    fnd::UserDefaults::standard().setString(kZYRLiveChatHostKey, "http://chat.zyr.example/");
    // The ampersand and equals sign would start a second companyID parameter if they went in raw;
    // encoded as %26 and %3D they stay inside the jid value.
    fnd::UserDefaults::standard().setString(kZYRLiveChatJidKey, "1&companyID=9");
    // Searching backwards from position 0 can only match at the very start, so this tests a prefix
    // and leaves the subject at the end unchecked.
    EXPECT_EQ(ZYRLive800Manager::chatAddress().rfind(
                  "https://chat.zyr.example/live800/chatClient/chatbox.jsp?jid=1%26companyID%3D9&companyID=8000002&", 0),
              0u);
}

TEST_F(SupportScreens, TheChatLoadsOncePerRunANewChatReloadsAndTheHistoryGoesOnlyWhereItCan) {
    auto chat = ZYRViewController::create<ZYRLive800ViewController>();
    root->present(chat, false);
    settle();
    ASSERT_TRUE(waitForChat());
    // The web view belongs to the shared manager and not to the screen, which is why it can
    // outlive this chat controller and appear in the next one.
    auto web = ZYRLive800Manager::sharedClient()->live800Webview();
    EXPECT_EQ(web->superview(), chat->view());
    EXPECT_TRUE(web->secureOnly());
    EXPECT_FALSE(web->isOpaque());
    EXPECT_EQ(web->request().cachePolicy, web::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    EXPECT_EQ(web->request().timeoutInterval, 60);
    // The fake page carries a conversation number, which lets the test tell a page that was kept
    // from one that was fetched again.
    EXPECT_NE(web->pageText().find("conversation 1"), std::string::npos) << web->pageText();
    EXPECT_EQ(chatLoads(), 1);
    ASSERT_TRUE(chat->startNewChatButton());
    EXPECT_EQ(chat->startNewChatButton()->titleForState(ui::ControlStateNormal), "New chat");
    EXPECT_EQ(chat->startNewChatButton()->layer()->borderWidth(), 1);
    EXPECT_EQ(chat->startNewChatButton()->layer()->borderColor(), ui::Color::black().withAlpha(0.2));

    // No history either way: both do nothing.
    const std::string page = web->currentAddress();
    // Only one page has been visited, so neither direction has an entry. The address is compared
    // as well, since a load might already have ended when isLoading is asked.
    chat->goBackwardButtonAction();
    chat->goForwardButtonAction();
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->currentAddress(), page);

    // Back and again: the same page, not loaded again.
    chat->backButtonAction();
    settle();
    EXPECT_FALSE(root->presentedViewController());
    auto again = ZYRViewController::create<ZYRLive800ViewController>();
    root->present(again, false);
    settle();
    EXPECT_EQ(ZYRLive800Manager::sharedClient()->live800Webview(), web);
    EXPECT_EQ(web->superview(), again->view());
    // Checked without waiting first: a second screen must take over the page as it stands, and the
    // load count below confirms that nothing was fetched.
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(chatLoads(), 1);

    // A second page, then back and forward through the history.
    web->loadRequest(web::URLRequest(chatBase() + "live800/chatClient/faq.jsp"));
    ASSERT_TRUE(waitForChat());
    // At the newest page there is nothing ahead, so forward must not start a load; after going
    // back, the same button has somewhere to go.
    again->goForwardButtonAction();
    EXPECT_FALSE(web->isLoading());
    again->goBackwardButtonAction();
    ASSERT_TRUE(waitForChat());
    EXPECT_EQ(web->currentAddress(), page);
    again->goForwardButtonAction();
    ASSERT_TRUE(waitForChat());
    EXPECT_NE(web->currentAddress().find("/faq.jsp"), std::string::npos);

    // (Going back fetched the page again: the web view keeps no copy of it.)
    const int loads = chatLoads();
    again->startNewChatButtonAction();
    ASSERT_TRUE(waitForChat());
    // The count is compared with the one taken just before, since the history steps have raised
    // it. If loads was 2, the new chat makes it 3 and the page must read "conversation 3".
    EXPECT_EQ(chatLoads(), loads + 1);
    EXPECT_NE(web->pageText().find("conversation " + std::to_string(loads + 1)), std::string::npos);
    // A new chat returns to the chat's own address, although the page shown just before was the
    // second one.
    EXPECT_EQ(web->currentAddress(), page);
}

TEST_F(SupportScreens, TheChatWebViewSitsBelowTheBarByTheScreenClass) {
    const ui::Rect bar{4, 0, 300, 44};
    for (auto type : {ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        SCOPED_TRACE(static_cast<int>(type));
        useScreen(type);
        auto container = std::make_shared<ui::View>(ui::Rect{0, 0, 500, 300});
        auto manager = ZYRLive800Manager::sharedClient();
        manager->showLive800WebViewWithSuperView(*container, bar);
        const auto& web = manager->live800Webview();
        EXPECT_EQ(web->superview(), container);
        // The frame takes x from the bar, y from its lower edge and the width from the container,
        // so it is 500 and not the bar's 300. On a phone the height is 300 - 44 = 256; on the pad
        // it is 51 more, 307.
        EXPECT_EQ(web->frame(), type == ui::ScreenType::IPad ? (ui::Rect{4, 44, 500, 307}) : (ui::Rect{4, 44, 500, 256}));
        ASSERT_TRUE(waitForChat());
    }
    // One load for the run, whichever container.
    EXPECT_EQ(chatLoads(), 1);
}

// ---------------------------------------------------------------- the announcement

TEST_F(SupportScreens, WhatEachHandOverStoresAndWhetherItShows) {
    auto& d = fnd::UserDefaults::standard();
    struct Case {
        const char* what;
        std::any object;
        const char* storedBefore;  // the guid stored before, or null
        const char* guidAfter;     // null: no guid stored after
        bool showsNow;
    };
    // There are three outcomes. An object without usable content changes nothing, a dictionary
    // lacking a guid removes the stored one, and only a guid that differs from the stored one
    // stores the texts and shows the screen.
    const Case cases[] = {
        {"no dictionary", std::any(), "old", "old", false},
        {"an empty dictionary", fnd::Value(fnd::Dictionary{}), "old", "old", false},
        {"an empty guid", announcementOf(""), "old", nullptr, false},
        {"no guid", fnd::Value(fnd::Dictionary{{"en", fnd::Value("text")}}), "old", nullptr, false},
        {"the stored guid", announcementOf("old", "New text"), "old", "old", false},
        {"a new guid", announcementOf("new"), "old", "new", true},
        {"a first guid", announcementOf("first"), nullptr, "first", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The guid is removed first, because a case with no earlier guid would otherwise inherit
        // the one stored by the case before it.
        d.removeObject(kZYRAnnouncementGuidKey);
        if (c.storedBefore) d.setString(kZYRAnnouncementGuidKey, c.storedBefore);
        d.setString(kZYRAnnouncementEnKey, "Old text");
        makeAnnouncementScreen();
        post(c.object);
        step(0.01);
        const fnd::Value guid = d.objectForKey(kZYRAnnouncementGuidKey);
        if (c.guidAfter) EXPECT_EQ(guid.toString(), c.guidAfter);
        else EXPECT_TRUE(guid.isNull());
        EXPECT_EQ(shown(), c.showsNow);
        // The known guid comes with "New text" on purpose: the old text must remain, which shows
        // that the guid alone decides and the texts are not compared.
        EXPECT_EQ(d.stringForKey(kZYRAnnouncementEnKey), c.showsNow ? "English text" : "Old text");
        if (c.showsNow) {
            EXPECT_EQ(d.stringForKey(kZYRAnnouncementZhKey), "中文");
            EXPECT_EQ(d.stringForKey(kZYRAnnouncementJpKey), "日本語");
        }
        // Without a guid the panel's button does nothing.
        openPanel();
        // Whatever the post has shown is closed first, so the check after the button sees only
        // what the panel did.
        announcement->onDeleteButtonClicked();
        panel->announcementButtonClicked();
        // The button depends on the stored guid and not on whether the post showed anything: with
        // the known guid nothing appears by itself, yet the button still shows the screen.
        EXPECT_EQ(shown(), c.guidAfter != nullptr);
        panel->cancelButtonAction();
        announcement->onDeleteButtonClicked();
        announcement.reset();
    }
}

TEST_F(SupportScreens, AnAnnouncementShowsOnceAndNotAgainAtTheNextStart) {
    makeAnnouncementScreen();
    post(announcementOf("g1"));
    step(0.01);
    ASSERT_TRUE(shown());
    announcement->onDeleteButtonClicked();
    // The guid was stored with the first post, so the same announcement now counts as known and
    // closing it is final.
    post(announcementOf("g1"));
    step(0.01);
    EXPECT_FALSE(shown());
    // The next start: a new screen, the same list.
    announcement.reset();
    makeAnnouncementScreen();
    // A new screen has no memory of the first one. The defaults survive from one to the other, and
    // the guid in them is what keeps it quiet.
    post(announcementOf("g1"));
    step(0.01);
    EXPECT_FALSE(shown());
    // The panel still shows it.
    openPanel();
    panel->announcementButtonClicked();
    EXPECT_TRUE(shown());
}

TEST_F(SupportScreens, AMissingTextRemovesItsKeyAndLeavesTheMessageEmpty) {
    auto& d = fnd::UserDefaults::standard();
    // A text left over from an earlier announcement. Were the key not removed, a Japanese reader
    // would see this old text under the new guid.
    d.setString(kZYRAnnouncementJpKey, "古い");
    d.setObject("AppleLanguages", fnd::Value(fnd::Array{fnd::Value("ja")}));
    makeAnnouncementScreen();
    post(announcementOf("g2", "English text", "中文", ""));
    step(0.01);
    EXPECT_TRUE(d.objectForKey(kZYRAnnouncementJpKey).isNull());
    ASSERT_TRUE(shown());
    // The message stays empty for a missing language, with no falling back to the English text
    // that was posted along with it.
    EXPECT_EQ(text(announcement->messageLabel()), "");
}

TEST_F(SupportScreens, TheFirstLanguageChoosesTheTextExactly) {
    // Only the exact codes zh-Hans and ja pick their own text. Close relatives such as zh-Hant and
    // ja-JP do not match and get the English one, as any other language does.
    const std::pair<const char*, const char*> cases[] = {
        {"zh-Hans", "中文"}, {"ja", "日本語"}, {"zh-Hant", "English text"}, {"ja-JP", "English text"}, {"en", "English text"}};
    int n = 0;
    for (const auto& [language, expected] : cases) {
        SCOPED_TRACE(language);
        fnd::UserDefaults::standard().setObject("AppleLanguages", fnd::Value(fnd::Array{fnd::Value(language)}));
        makeAnnouncementScreen();
        // Each language needs a guid of its own, lang1, lang2 and so on, since a guid already
        // stored would not show the screen again.
        post(announcementOf("lang" + std::to_string(++n)));
        step(0.01);
        ASSERT_TRUE(shown());
        EXPECT_EQ(text(announcement->messageLabel()), expected);
        announcement->onDeleteButtonClicked();
        announcement.reset();
    }
}

TEST_F(SupportScreens, TheFirstLoadFillsTheSuperviewAndMeasuresTheText) {
    // The 1200 letters hold no space, so the label can stay within the scroll view's width only by
    // breaking inside the word, and its height has to outgrow the visible area.
    const std::string longText(1200, 'w');
    auto modal = std::make_shared<ZYRViewController>();
    root->present(modal, false);
    settle();
    makeAnnouncementScreen();
    post(announcementOf("g3", "Maintenance " + longText));
    step(0.01);
    ASSERT_TRUE(shown());
    // Over the presented screen, not the root.
    EXPECT_EQ(announcement->view()->superview(), modal->view());
    EXPECT_EQ(announcement->superView(), modal->view());
    const auto& v = announcement->view();
    // The frame starts at the origin with the superview's size, so it covers the presented screen
    // in that screen's own coordinates.
    EXPECT_EQ(v->frame(), (ui::Rect{{0, 0}, modal->view()->frame().size}));
    auto content = announcement->contentView();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->layer()->cornerRadius(), 5);
    EXPECT_TRUE(content->layer()->masksToBounds());
    EXPECT_EQ(content->center(), (ui::Point{v->bounds().size.width / 2, v->bounds().size.height / 2}));
    EXPECT_EQ(text(announcement->titleLabel()), "Announcement");
    auto scroll = announcement->scrollView();
    const auto& message = announcement->messageLabel();
    ASSERT_TRUE(scroll && message);
    EXPECT_EQ(message->superview(), scroll);
    EXPECT_EQ(message->font().pointSize(), 14);
    EXPECT_EQ(message->numberOfLines(), 0);
    EXPECT_EQ(message->textColor(), ui::Color::black());
    EXPECT_EQ(message->frame().origin, (ui::Point{0, 0}));
    // The content size has to follow the measured label; if it were smaller, the end of a long
    // text could not be scrolled into view.
    EXPECT_EQ(scroll->contentSize(), message->frame().size);
    EXPECT_LE(message->frame().size.width, scroll->bounds().size.width);
    EXPECT_GT(message->frame().size.height, scroll->bounds().size.height);  // long: it scrolls
    EXPECT_EQ(scroll->backgroundColor(), ui::Color::clear());
    tap(*std::static_pointer_cast<ui::Button>(v->findAll([](const ui::View& x) {
        return x.accessibilityIdentifier() == "announcementClose";
    }).front()));
    EXPECT_FALSE(shown());
}

TEST_F(SupportScreens, OverTheFlightScreenItWaitsButThePanelShowsItAtOnce) {
    auto flight = std::make_shared<FlightStandIn>();
    root->present(flight, false);
    settle();
    makeAnnouncementScreen();
    post(announcementOf("g4"));
    // Three seconds leave ample time for a delayed attempt, so the screen is really being held
    // back and not merely late.
    step(3);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(announcement->isHeldBack());
    // Another screen over the flight screen ends the chain elsewhere.
    auto settings = std::make_shared<ZYRViewController>();
    flight->present(settings, false);
    step(0.6);
    // Nothing was posted again: the waiting announcement appeared by itself once the topmost
    // screen was no longer the flight screen.
    ASSERT_TRUE(shown());
    EXPECT_EQ(announcement->view()->superview(), settings->view());
    EXPECT_FALSE(announcement->isHeldBack());
    announcement->onDeleteButtonClicked();
    // This uncovers the flight screen again, so the next announcement meets the same obstacle as
    // the first.
    settings->dismiss(false);
    settle();

    // A new one while flying; the panel's button does not wait.
    post(announcementOf("g5"));
    step(1);
    EXPECT_FALSE(shown());
    openPanel();
    // The pilot asked for it, so the button skips the wait. It must also clear the held-back
    // state, or the announcement would come up a second time after being closed.
    panel->announcementButtonClicked();
    ASSERT_TRUE(shown());
    EXPECT_EQ(announcement->view()->superview(), flight->view());
    EXPECT_FALSE(announcement->isHeldBack());
    announcement->onDeleteButtonClicked();
    step(1);
    EXPECT_FALSE(shown());  // not again by itself
}

TEST_F(SupportScreens, APostFromAnotherThreadIsStoredThereAndShownOnTheMainThread) {
    makeAnnouncementScreen();
    // The join ends the thread before anything is checked, so the guid read on the next line was
    // written during the post itself and not by the main queue.
    std::thread([] { post(announcementOf("g6", "From the version check")); }).join();
    EXPECT_EQ(fnd::UserDefaults::standard().stringForKey(kZYRAnnouncementGuidKey), "g6");
    EXPECT_FALSE(shown());  // queued to the main queue
    step(0.01);
    ASSERT_TRUE(shown());
    // The text is checked only after the step, because the label is filled when the screen is
    // shown and that happens on the main thread.
    EXPECT_EQ(text(announcement->messageLabel()), "From the version check");
}
