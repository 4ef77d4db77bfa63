// The second video site's sign-in page, share form and share-sheet entry
// against the in-process web fakes, with a photo library of the test's own:
// the state and the redirect, the form's alerts, rows, bars and Publish, and
// the entry's checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZYRWidget/AdvanceTextField.h"
#include "ZYRWidget/ZYRViewController.h"
#include "community/account/tests/CommunityFakesTest.h"
#include "community/sharing/YoukuActivity.h"
#include "community/sharing/YoukuShareViewController.h"
#include "community/sharing/YoukuUploader.h"
#include "community/sharing/ZYRYoukuAPIClient.h"
#include "community/sharing/ZYRYoukuAuthorizationViewController.h"
#include "community/sharing/ZYRYoutubeAPIClient.h"
#include "crypto/Md5.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "fnd/SecureStore.h"
#include "fnd/UserDefaults.h"
#include "net/Reachability.h"
#include "photos/PhotoLibrary.h"
#include "ui/AlertView.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/SegmentedControl.h"
#include "ui/Strings.h"
#include "ui/TableViewCell.h"
#include "ui/Toolbar.h"
#include "ui/Window.h"
#include "web/WebView.h"

namespace youkuShareScreenTests {

using Page = ZYRYoukuAuthorizationViewController;

// Reads the value the page under test will read as well, so expected addresses are built from the
// settings in force instead of being spelled out twice.
std::string setting(const char* key) { return fnd::UserDefaults::standard().stringForKey(key); }

// Turns an array value into strings in their order. Anything that is not an array gives an empty
// list, so a reply without the field shows up as a plain mismatch in the comparison.
std::vector<std::string> names(const fnd::Value& array) {
    std::vector<std::string> out;
    if (!array.isArray()) return out;
    for (const auto& v : array.array()) out.push_back(v.toString());
    return out;
}

// Keeps the page's verdicts in the order they arrive. Comparing the whole list shows how many
// came; back() gives the verdict on the latest redirect.
class Recorder : public ZYRYoukuAuthorizationViewControllerDelegate {
public:
    std::vector<bool> outcomes;
    void youkuAuthenticationFinishInViewController(Page&, bool state) override { outcomes.push_back(state); }
};

// The form decides on opening whether to ask for a sign-in: with an empty token it comes up under
// the login alert, with a token it does not. So a test sets the token, by signIn() or by emptying
// it, before presentForm(). The client comes from sharedClient(), so what a test needs from it is
// set first.
class YoukuShareTest : public community_fakes_testing::CommunityFakesTest {
protected:
    void SetUp() override {
        CommunityFakesTest::SetUp();
        // The four site settings are written afresh from the bundled file for each test, because a
        // test may overwrite them: the address test empties the redirect prefix and changes the
        // client id.
        const auto config = fnd::plist::readFile(fnd::bundle::pathForResource("ZYRConfig", "plist"));
        // A fatal failure here leaves SetUp before config is dereferenced below; the test body is
        // then skipped, while TearDown still runs.
        ASSERT_TRUE(config && config->isDictionary());
        for (const char* key : {kZYRYoukuClientIDKey, kZYRYoukuClientSecretKey, kZYRYoukuRedirectURLKey,
                                kZYRYoukuRedirectPrefixKey})
            fnd::UserDefaults::standard().setString(key, (*config)[key].toString());
        // Pins the reported network to Wi-Fi, so the results do not hang on the machine's own
        // connection. The entry test switches it to NotReachable and back.
        net::Reachability::shared().setFixedStatus(net::NetworkStatus::ReachableViaWiFi);
        client_ = ZYRYoukuAPIClient::sharedClient();
        // Collects the text of each failure the client reports. The publish test reads an empty
        // list as a good upload and a single copy message as a failed one.
        client_->setUploadYoukuFailed([this](const fnd::Dictionary& d) { failures_.push_back(d["desc"].toString()); });
        root_ = std::make_shared<ZYRViewController>();
        show(root_);
    }
    void TearDown() override {
        // Pending work is drained first, while the client and failures_ still exist, so a late
        // reply does not run into a half torn down fixture.
        drain();
        // The fixed status sits on a shared object and would outlast this test, so it is lifted
        // here.
        net::Reachability::shared().setFixedStatus(std::nullopt);
        client_.reset();
        CommunityFakesTest::TearDown();
    }

    // The redirect as the web view reports it.
    static std::string redirect(const std::string& query) { return Page::redirectPrefix() + query; }
    // The token requests the fakes saw.
    int tokenRequests() {
        // Counts requests whose path contains the token endpoint; each comparison adds 0 or 1.
        // Tests take the number before and after a step and compare the two, so earlier exchanges
        // do not matter.
        int n = 0;
        for (const auto& r : requests(256)) n += r["path"].toString().find("oauth2/token") != std::string::npos;
        return n;
    }
    // Waits for the next exchange result. No result in time gives nullopt, which equals neither
    // true nor false, so a test expecting a refusal also fails when nothing came at all.
    std::optional<bool> awaitExchange() {
        // The result lives on the heap and is shared with the callback, because the callback stays
        // set on the client after this function has returned; a reference to a local would dangle
        // if it ran again.
        auto done = std::make_shared<std::optional<bool>>();
        client_->setRequestAccessTokenFinish([done](bool ok) { *done = ok; });
        waitFor([&] { return done->has_value(); });
        return *done;
    }
    // Signs in without the page or an exchange. The old token is cleared in memory and in the
    // secure store first, then a known one is put in by hand; the sign-out test compares against
    // that same text.
    void signIn() {
        client_->setAccess_token("");
        fnd::SecureStore::set(kZYRYoukuAccessTokenService, kZYRYoukuAccessTokenAccount, "");
        command("youku token any");
        client_->setAccess_token("t0k3n");
    }
    // Writes a file of the given size and enters it in the photo library. The returned asset
    // carries the address the form is given and the path of the library's file, which the publish
    // test later replaces.
    photos::Asset addFilm(std::size_t size) {
        const std::string path = fnd::files::join(folder_.path(), "clip.MOV");
        std::vector<std::uint8_t> bytes(size);
        // Fills the film with bytes that change with their position: 3, 10, 17 and so on, reaching
        // 255 at index 36 and wrapping to 6 at index 37. The pattern repeats every 256 bytes.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
        EXPECT_TRUE(fnd::files::writeAtomically(path, fnd::ByteView(bytes.data(), bytes.size())));
        auto asset = photos::Library::shared()->writeVideoAtPath(path, nullptr);
        EXPECT_TRUE(asset);
        // Fatal assertions need a function returning void, so a failed write is recorded by the
        // EXPECT above and an empty asset is handed back.
        return asset.value_or(photos::Asset{});
    }
    // The form presented over the root as the entry does.
    std::shared_ptr<YoukuShareViewController> presentForm(const std::string& url = "assets-library://asset/asset.MOV?id=1&ext=MOV",
                                                          double size = 1536) {
        // Address and size are set before the form is presented, in the order the form needs them
        // to draw its header. When signed out, the login alert is already up on return.
        auto form = std::make_shared<YoukuShareViewController>();
        form->setContentUrl(url);
        form->setFileSize(size);
        root_->present(ui::NavigationController::withRoot(form), true);
        settle();
        return form;
    }
    static std::shared_ptr<ui::AlertView> alert() { return ui::AlertView::visibleAlert(); }
    // Presses a button of the visible alert and lets the screen settle. On the login alert 1 opens
    // the sign-in page and 0 closes the form; on the sign-out alert 1 confirms and 0 cancels. With
    // no alert up the failure ends this helper, though the calling test goes on.
    void click(int index) {
        auto a = alert();
        ASSERT_TRUE(a);
        a->clickButtonAtIndex(index);
        settle();
    }
    // Looks at what the root presents, so it stays true while the sign-in page is pushed over the
    // form in the same navigation controller.
    bool formShown() const { return root_->presentedViewController() != nullptr; }

    std::shared_ptr<ZYRYoukuAPIClient> client_;
    std::shared_ptr<ZYRViewController> root_;
    std::vector<std::string> failures_;
};

TEST_F(YoukuShareTest, QueryParametersAreReadAsTheSiteWritesThem) {
    struct Case {
        const char* url;
        const char* name;
        // None means the name has no value in the query, while an empty string means "name=" was
        // there with nothing after it. The two must stay apart.
        std::optional<std::string> value;
    };
    // Both "+" and "%20" become blanks, and a repeated name gives its last value. A value stops at
    // a second "=", so "code=1=2" gives "1". A second "?" ends the query: "state=s?code=9" gives
    // "s" for state and nothing for code. A lone "%" without two digits after it stays as written.
    const Case cases[] = {
        {"http://a.example//login?code=a+b%20c&state=s", "code", "a b c"},
        {"http://a.example//login?code=%C3%A9t%C3%A9", "code", "\xC3\xA9t\xC3\xA9"},
        {"http://a.example//login?code=1&code=2", "code", "2"},
        {"http://a.example//login?code=1=2&x", "code", "1"},
        {"http://a.example//login?flag&state=s", "flag", std::nullopt},
        {"http://a.example//login?state=s?code=9", "code", std::nullopt},
        {"http://a.example//login?state=s?code=9", "state", "s"},
        {"http://a.example//login", "state", std::nullopt},
        {"http://a.example//login?code=", "code", ""},
        {"http://a.example//login?code=100%", "code", "100%"},
    };
    for (const auto& c : cases) EXPECT_EQ(Page::extractGetParameter(c.name, c.url), c.value) << c.url << " " << c.name;
}

TEST_F(YoukuShareTest, ThePageLoadsTheSignInAddressWithEveryValueEncodedAndAFreshState) {
    // The prefix the web view's normalising gives for the registered address.
    EXPECT_EQ(Page::redirectPrefix(), "http://zyrpilot.example//login");
    // An empty prefix setting makes the page work the prefix out from the registered redirect
    // address. It must come to the same text as the configured one, or redirects would go
    // unrecognised.
    fnd::UserDefaults::standard().setString(kZYRYoukuRedirectPrefixKey, "");
    EXPECT_EQ(Page::redirectPrefix(), "http://zyrpilot.example//login") << "derived without the setting";

    auto page = ZYRViewController::create<Page>();
    auto nav = ui::NavigationController::withRoot(root_);
    show(nav);
    nav->pushViewController(page, false);
    settle();
    // The state is kept on the client, not on the page, so the tests read and set it there.
    const std::string first = client_->requestState();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    auto web = page->authenticationWebView();
    ASSERT_TRUE(web);
    const std::string expected = setting(YoukuUploader::kAPIBaseURLKey) +
                                 "v2/oauth2/authorize?response_type=code&client_id=" + setting(kZYRYoukuClientIDKey) +
                                 "&state=" + first + "&redirect_uri=http%3A%2F%2Fzyrpilot.example%3A%2F%2Flogin";
    EXPECT_EQ(web->currentAddress(), expected);
    // A client id holding "&" and "=" must not split into extra parameters: it has to arrive as
    // "id%26x%3D1". The blank in the state becomes "%20", not "+".
    fnd::UserDefaults::standard().setString(kZYRYoukuClientIDKey, "id&x=1");
    EXPECT_NE(Page::signInAddress("a b&c").find("client_id=id%26x%3D1&state=a%20b%26c&"), std::string::npos);
    fnd::UserDefaults::standard().setString(kZYRYoukuClientIDKey, "");
    EXPECT_EQ(Page::signInAddress("s"), "") << "an empty setting loads nothing";

    // A redirect compares the state once; the next showing draws another.
    EXPECT_FALSE(page->webViewShouldStartLoadWithRequest(*web, web::URLRequest(redirect("?code=c&state=" + first)),
                                                         web::NavigationType::Other));
    // The first redirect used the state up, whatever became of its code.
    EXPECT_TRUE(client_->requestState().empty());
    // The same redirect a second time is still stopped, although there is no state left to match
    // it with.
    EXPECT_FALSE(page->webViewShouldStartLoadWithRequest(*web, web::URLRequest(redirect("?code=c&state=" + first)),
                                                         web::NavigationType::Other));
    // The client id was emptied above, and an empty one gives no address to load, so a value goes
    // back in before the page is shown again.
    fnd::UserDefaults::standard().setString(kZYRYoukuClientIDKey, "0123456789abcdef");
    // Calling this directly stands for a second showing of the same page; it must draw a new state
    // and not bring back the first.
    page->viewDidAppear(false);
    EXPECT_EQ(client_->requestState().size(), 32u);
    EXPECT_NE(client_->requestState(), first);
    ASSERT_TRUE(page->navigationItem()->leftBarButtonItem());
    EXPECT_EQ(page->navigationItem()->leftBarButtonItem()->title(), "Cancel");
}

TEST_F(YoukuShareTest, TheRedirectGivesItsOutcomeAtOnceAndNeverLoads) {
    auto page = ZYRViewController::create<Page>();
    auto recorder = std::make_shared<Recorder>();
    page->setDelegate(recorder);
    // Loads the page's view without putting it on screen, so the states compared below are the
    // ones this test sets by hand.
    page->view();
    // This web view is just an argument for the delegate call. What is tested is the page's
    // answer: true lets the load go on, false stops it.
    auto web = std::make_shared<web::WebView>();
    const auto ask = [&](const std::string& url) {
        return page->webViewShouldStartLoadWithRequest(*web, web::URLRequest(url), web::NavigationType::Other);
    };
    // Other navigations pass and leave the client alone.
    client_->setRequestState("s1");
    EXPECT_TRUE(ask(setting(YoukuUploader::kAPIBaseURLKey) + "v2/oauth2/authorize?state=s1"));
    // Same host and a matching state, but another path. It passes, so the page goes by the full
    // prefix and not by the host or by the presence of a state.
    EXPECT_TRUE(ask("http://zyrpilot.example/other?state=s1"));
    EXPECT_FALSE(page->handlingRedirectURL());
    EXPECT_TRUE(recorder->outcomes.empty());

    // The wrong state: NO, the client untouched, no exchange.
    client_->setAuthorizationCode("before");
    // Taken before the forged redirect and compared after the drain below, so a token request sent
    // late would be counted as well.
    const int before = tokenRequests();
    EXPECT_FALSE(ask(redirect("?code=evil&state=forged")));
    EXPECT_TRUE(page->handlingRedirectURL());
    // Comparing the full list also proves that one redirect gave exactly one verdict.
    EXPECT_EQ(recorder->outcomes, (std::vector<bool>{false}));
    EXPECT_EQ(client_->authorizationCode(), "before");
    // Without "?" there is no state: NO.
    client_->setRequestState("s2");
    EXPECT_FALSE(ask(redirect("")));
    EXPECT_EQ(recorder->outcomes.back(), false);
    drain();
    EXPECT_EQ(tokenRequests(), before);

    // Right state, no code: YES at once, then the exchange fails at the site.
    client_->setRequestState("s3");
    EXPECT_FALSE(ask(redirect("?state=s3")));
    // The verdict says that the state matched, not that the sign-in worked. That is learned later,
    // from the exchange.
    EXPECT_EQ(recorder->outcomes.back(), true);
    // The missing code replaces "before" with an empty text, so a code left from an earlier
    // attempt cannot be exchanged in its place.
    EXPECT_EQ(client_->authorizationCode(), "");
    EXPECT_EQ(awaitExchange(), false);

    // A stored token: YES and no new token request.
    client_->setAccess_token("held");
    client_->setRequestState("s4");
    const int held = tokenRequests();
    EXPECT_FALSE(ask(redirect("?code=c4&state=s4")));
    EXPECT_EQ(recorder->outcomes.back(), true);
    // The code is taken over even when a token is held; what is left out is the exchange.
    EXPECT_EQ(client_->authorizationCode(), "c4");
    drain();
    EXPECT_EQ(tokenRequests(), held);
}

TEST_F(YoukuShareTest, ThePadGetsTheViewportScriptAfterEachLoad) {
    // The same steps run on both screen types, since the phone is the counter-check: it must get
    // no script at all.
    for (auto type : {ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        setScreenType(type);
        auto page = ZYRViewController::create<Page>();
        show(ui::NavigationController::withRoot(page));
        settle();
        auto web = page->authenticationWebView();
        ASSERT_TRUE(web);
        ASSERT_TRUE(page->loadingIndicatorView());
        // The page's own load may have ended already (a busy machine): one script a load.
        const std::size_t before = web->evaluatedScripts().size();
        page->webViewDidFinishLoad(*web);
        EXPECT_TRUE(page->loadingIndicatorView()->isHidden());
        const auto& scripts = web->evaluatedScripts();
        // On the pad, the one call above adds exactly one script. Earlier loads may have added
        // theirs, so every script seen so far has to be the viewport one.
        if (type == ui::ScreenType::IPad) {
            ASSERT_EQ(scripts.size(), before + 1);
            for (const auto& script : scripts) EXPECT_EQ(script, Page::kViewportScript);
        } else {
            EXPECT_TRUE(scripts.empty());
        }
    }
}

TEST_F(YoukuShareTest, SignedOutTheFormOffersTheSignInPageWhoseAllowEnablesPublish) {
    struct Case {
        const char* mode;
        bool signedIn;
        const char* alertTitle;  // after the page, when any
    };
    // The mode is passed to the fakes and decides what Allow answers. Both failing modes end in
    // the same alert title, so the token count further down is what tells them apart.
    const Case cases[] = {{"wrong-state", false, YoukuShareViewController::kAuthorizeFailedTitle},
                          {"no-code", false, YoukuShareViewController::kAuthorizeFailedTitle},
                          {"allow", true, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The fakes learn their answer before the form opens, because the page's address is loaded
        // as soon as the alert is accepted.
        command(std::string("youku authorize ") + c.mode);
        client_->setAccess_token("");
        auto form = presentForm();
        ASSERT_TRUE(form->publishItem());
        EXPECT_FALSE(form->publishItem()->isEnabled());
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->tag(), YoukuShareViewController::kLoginAlertTag);
        EXPECT_EQ(alert()->title(), ui::localizedString("please_login"));
        click(1);
        auto* nav = form->navigationController();
        ASSERT_TRUE(nav);
        auto page = form->youkuAuthViewController();
        EXPECT_EQ(nav->topViewController(), page);
        auto web = page->authenticationWebView();
        ASSERT_TRUE(web);
        // The fakes' page, then the pilot's tap on Allow.
        ASSERT_TRUE(waitFor([&] { return web->pageText().find("Allow") != std::string::npos && !web->isLoading(); }));
        // Link positions are asked for next, so the layout has to be up to date or the tap could
        // miss.
        layout();
        const std::string state = client_->requestState();
        ASSERT_EQ(state.size(), 32u);
        // The link is found by its address, which repeats the sign-in query including this load's
        // state. It therefore has to be built from the state just read, not from a constant.
        const std::string address = "/v2/oauth2/authorize/allow?response_type=code&client_id=" +
                                    setting(kZYRYoukuClientIDKey) + "&state=" + state +
                                    "&redirect_uri=http%3A%2F%2Fzyrpilot.example%3A%2F%2Flogin";
        const auto link = web->rectOfLink(address);
        ASSERT_TRUE(link) << web->pageText();
        // The link's middle is in the web view's coordinates; converting to no view gives window
        // points, which the tap takes.
        tap(web->convertPointTo(ui::Point{link->midX(), link->midY()}, nullptr));
        ASSERT_TRUE(waitFor([&] { return nav->topViewController() == form; }));
        const int before = tokenRequests();
        if (c.signedIn) {
            // The page is popped on the redirect itself, while the token arrives with a later
            // reply. Publish can be checked only after that second wait.
            ASSERT_TRUE(waitFor([&] { return !client_->access_token().empty(); }));
            drain();
            settle();
            EXPECT_TRUE(form->publishItem()->isEnabled());
            EXPECT_TRUE(form->observesKeyboard());
            // The token request is the latest one the fakes saw; its fields are compared in the
            // order they were sent.
            EXPECT_EQ(names(lastRequest()["order"]),
                      (std::vector<std::string>{"client_id", "client_secret", "grant_type", "code", "redirect_uri"}));
            EXPECT_EQ(fnd::SecureStore::get(kZYRYoukuAccessTokenService, kZYRYoukuAccessTokenAccount),
                      client_->access_token());
            EXPECT_FALSE(alert());
        } else {
            ASSERT_TRUE(waitFor([] { return alert() != nullptr; }));
            drain();
            EXPECT_EQ(alert()->title(), c.alertTitle);
            EXPECT_FALSE(form->publishItem()->isEnabled());
            EXPECT_TRUE(client_->access_token().empty());
            // A forged state asks for no token; a missing code is refused at the site.
            if (std::string(c.mode) == "wrong-state") {
                EXPECT_EQ(tokenRequests(), before);
            }
            // The alert is dismissed before the form is closed, so that the next case starts with
            // no alert of this one still up.
            click(0);
        }
        form->cancelAction();
        settle();
        EXPECT_FALSE(formShown());
    }
}

TEST_F(YoukuShareTest, AFailedSignInAlertsAndTheBackButtonAndCancelCloseTheForm) {
    client_->setAccess_token("");
    auto form = presentForm();
    click(1);
    auto page = form->youkuAuthViewController();
    // A forged redirect: NO and "Authorize Youku Failed"; Publish stays off.
    form->youkuAuthenticationFinishInViewController(*page, false);
    settle();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), YoukuShareViewController::kAuthorizeFailedTitle);
    EXPECT_EQ(alert()->buttonTitleAtIndex(0), "OK");
    click(0);
    EXPECT_TRUE(formShown());
    EXPECT_FALSE(form->publishItem()->isEnabled());
    // The exchange refused: the same alert.
    command("youku token-reply fail");
    // No redirect passes through the page here, so its work is done by hand: a code is set, the
    // form is told YES, and the exchange is started. The alert then comes from the refused
    // exchange.
    client_->setAuthorizationCode("x");
    form->youkuAuthenticationFinishInViewController(*page, true);
    client_->requestAccessToken();
    ASSERT_TRUE(waitFor([] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->title(), YoukuShareViewController::kAuthorizeFailedTitle);
    click(0);
    // Puts the fakes back to a full token reply, so the refusal does not reach into later steps.
    command("youku token-reply full");

    // The page's back button: alert 102, whose OK closes the form and forgets the upload.
    form->youkuAuthViewController()->view();
    form->navigationController()->pushViewController(page, false);
    settle();
    // Set to true on purpose: the check after closing would prove nothing if the flag had been
    // false all along.
    client_->setStartUpload(true);
    page->backAction();
    settle();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->tag(), YoukuShareViewController::kAuthFailAlertTag);
    click(0);
    EXPECT_FALSE(formShown());
    EXPECT_FALSE(client_->startUpload());

    // Alert 101 refused: closed too.
    presentForm();
    client_->setStartUpload(true);
    click(0);
    EXPECT_FALSE(formShown());
    EXPECT_FALSE(client_->startUpload());
}

TEST_F(YoukuShareTest, TheHeaderShowsTheSizeInItsUnit) {
    const std::string text = ui::localizedString("share_file_size");
    struct Case {
        double bytes;
        const char* shown;
    };
    // The size is divided by 1024 until it fits its unit: 1023 stays in bytes, 1024 becomes 1.0KB
    // and 1536 becomes 1.5KB. PB is the last unit, so 1024 to the sixth power is shown as 1024.0PB
    // instead of moving on.
    const Case cases[] = {{1023, "1023.0B"}, {1024, "1.0KB"}, {1536, "1.5KB"}, {std::pow(1024.0, 6), "1024.0PB"},
                          {0, "0.0B"}, {1.5 * 1024 * 1024 * 1024, "1.5GB"}};
    for (const auto& c : cases) EXPECT_EQ(YoukuShareViewController::fileSizeText(text, c.bytes), text + c.shown);
    signIn();
    auto form = presentForm("assets-library://asset/asset.MOV?id=1&ext=MOV", 1536);
    ASSERT_TRUE(form->headerLabel());
    EXPECT_EQ(form->headerLabel()->text(), text + "1.5KB");
    EXPECT_EQ(form->headerLabel()->textColor(), ui::Color::rgb(58, 71, 95));
    EXPECT_EQ(form->headerLabel()->shadowOffset(), (ui::Size{0, 1}));
}

TEST_F(YoukuShareTest, SignedInThePrivacyRowsMoveTheCheckmarkAndSignOutForgetsTheToken) {
    signIn();
    auto form = presentForm();
    EXPECT_FALSE(alert()) << "no sign-in question";
    EXPECT_TRUE(form->publishItem()->isEnabled());
    auto& table = *form->tableView();
    const std::vector<int> rows{table.numberOfRowsInSection(0), table.numberOfRowsInSection(1),
                                table.numberOfRowsInSection(2), table.numberOfRowsInSection(3)};
    // The taps below depend on this layout: section 2 holds the two privacy rows and section 3 the
    // sign-out row.
    EXPECT_EQ(rows, (std::vector<int>{2, 1, 2, 1}));
    const std::vector<double> heights{form->tableViewHeightForRowAtIndexPath(table, {0, 0}),
                                      form->tableViewHeightForRowAtIndexPath(table, {0, 1}),
                                      form->tableViewHeightForRowAtIndexPath(table, {1, 0}),
                                      form->tableViewHeightForRowAtIndexPath(table, {2, 0}),
                                      form->tableViewHeightForRowAtIndexPath(table, {2, 1}),
                                      form->tableViewHeightForRowAtIndexPath(table, {3, 0})};
    EXPECT_EQ(heights, (std::vector<double>{44, 135, 44, 50, 50, 44}));
    EXPECT_EQ(form->descPlaceHolder()->frame(), (ui::Rect{10, 0, 200, 40}));
    // Asks the form for the cell anew each time, so the answer follows its current choice and not
    // a cell made earlier.
    const auto check = [&](int row) {
        auto cell = form->tableViewCellForRowAtIndexPath(table, {2, row});
        return cell->accessoryType() == ui::TableViewCellAccessoryType::Checkmark;
    };
    EXPECT_TRUE(check(0));
    // The public row twice keeps 0; the friends row moves the mark.
    for (int i = 0; i < 2; ++i) form->tableViewDidSelectRowAtIndexPath(table, {2, 0});
    EXPECT_EQ(form->accessControl(), 0);
    form->tableViewDidSelectRowAtIndexPath(table, {2, 1});
    // 0 is public and 1 is friends only. The publish test shows what they turn into in the record:
    // "all" and "friend".
    EXPECT_EQ(form->accessControl(), 1);
    EXPECT_FALSE(check(0));
    EXPECT_TRUE(check(1));

    // Sign-out asks first; Cancel keeps everything, OK forgets the token in memory and in the store.
    form->tableViewDidSelectRowAtIndexPath(table, {3, 0});
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->tag(), YoukuShareViewController::kLogoutAlertTag);
    click(0);
    EXPECT_EQ(client_->access_token(), "t0k3n");
    EXPECT_TRUE(formShown());
    form->tableViewDidSelectRowAtIndexPath(table, {3, 0});
    click(1);
    EXPECT_EQ(client_->access_token(), "");
    EXPECT_EQ(fnd::SecureStore::get(kZYRYoukuAccessTokenService, kZYRYoukuAccessTokenAccount), "");
    EXPECT_FALSE(formShown());
}

TEST_F(YoukuShareTest, TheAccessoryBarsMoveTheFocusAndTheKeyboardSetsTheInset) {
    signIn();
    auto form = presentForm();
    layout();
    struct Bar {
        int index;
        bool previous, next;
    };
    // The bars follow the fields: 0 title, 1 description, 2 tags. The first has nothing before it
    // and the last nothing after it, so one segment is off at either end.
    for (const Bar& b : {Bar{0, false, true}, Bar{1, true, true}, Bar{2, true, false}}) {
        auto bar = form->accessoryBar(b.index);
        ASSERT_TRUE(bar);
        ASSERT_EQ(bar->items().size(), 3u);
        EXPECT_TRUE(bar->items()[1]->isFlexibleSpace());
        EXPECT_EQ(bar->items()[2]->title(), ui::localizedString("done"));
        auto seg = std::dynamic_pointer_cast<ui::SegmentedControl>(bar->items()[0]->customView());
        ASSERT_TRUE(seg);
        EXPECT_TRUE(seg->isMomentary());
        EXPECT_EQ(seg->isEnabledForSegment(0), b.previous) << b.index;
        EXPECT_EQ(seg->isEnabledForSegment(1), b.next) << b.index;
    }
    ASSERT_TRUE(form->titleField()->becomeFirstResponder());
    EXPECT_EQ(ui::Keyboard::shared().accessoryView(), form->accessoryBar(0));
    // The table is inset by the keyboard's height, so its last rows can still be scrolled clear of
    // it.
    EXPECT_DOUBLE_EQ(form->tableView()->contentInset().bottom, ui::Keyboard::shared().frame().height());
    // Taps the middle of the left or the right half of the bar's two-part control. With a control
    // 80 points wide starting at 10, segment 0 is tapped at 30 and segment 1 at 70.
    const auto choose = [&](int bar, int segment) {
        auto seg = std::dynamic_pointer_cast<ui::SegmentedControl>(form->accessoryBar(bar)->items()[0]->customView());
        const ui::Rect r = frameInWindow(*seg);
        tap(ui::Point{r.minX() + r.width() * (segment == 0 ? 0.25 : 0.75), r.midY()});
        settle();
    };
    choose(0, 1);
    EXPECT_TRUE(form->descView()->isFirstResponder());
    EXPECT_EQ(ui::Keyboard::shared().accessoryView(), form->accessoryBar(1));
    choose(1, 1);
    EXPECT_TRUE(form->tagField()->isFirstResponder());
    choose(2, 1);
    EXPECT_TRUE(form->tagField()->isFirstResponder()) << "Next is off on the tags";
    choose(2, 0);
    EXPECT_TRUE(form->descView()->isFirstResponder());
    choose(1, 0);
    EXPECT_TRUE(form->titleField()->isFirstResponder());
    // Return on the title goes to the description; Done ends editing and the inset.
    pressReturn();
    EXPECT_TRUE(form->descView()->isFirstResponder());
    type("x");
    EXPECT_EQ(form->descPlaceHolder()->alpha(), 0);
    // The description has the focus at this point, so it is bar 1 that is on screen and its Done
    // button that gets tapped.
    tap(*form->accessoryBar(1)->viewForItem(form->accessoryBar(1)->items()[2]));
    settle();
    EXPECT_FALSE(form->descView()->isFirstResponder());
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_DOUBLE_EQ(form->tableView()->contentInset().bottom, 0);
}

TEST_F(YoukuShareTest, PublishFillsTheRecordAndUploadsOnlyAWholeCopy) {
    signIn();
    // Without a title: the alert, nothing changed.
    auto form = presentForm();
    // A title is planted in the record so that a refused Publish can be seen to leave it alone.
    client_->uploadYoukuModel()->setTitle("earlier");
    form->publishAction();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), ui::localizedString("more_info_required"));
    EXPECT_EQ(alert()->message(), ui::localizedString("title_is_required"));
    click(0);
    EXPECT_EQ(client_->uploadYoukuModel()->title(), "earlier");
    EXPECT_TRUE(formShown());

    // A title, empty description and tags, public: the record, then the upload of the copy.
    const auto film = addFilm(300000);
    form->setContentUrl(film.url);
    form->titleField()->setText("Flight");
    // The form is presented here without the share entry, which normally marks the client, so the
    // test sets the mark itself.
    client_->setStartUpload(true);
    form->publishAction();
    settle();
    EXPECT_FALSE(formShown()) << "closed without waiting for the copy";
    const auto& record = *client_->uploadYoukuModel();
    EXPECT_EQ(record.title(), "Flight");
    EXPECT_EQ(record.theDescription(), "");
    EXPECT_EQ(record.tag(), "");
    EXPECT_EQ(record.fileUrl(), film.url);
    EXPECT_EQ(record.publicType(), std::optional<std::string>("all"));
    // Two waits are needed. The upload begins only after the film was copied, and a single wait
    // for "not uploading" would be met at once by the idle uploader, before anything was sent.
    ASSERT_TRUE(waitFor([] { return YoukuUploader::sharedInstance()->isUploading(); }));
    ASSERT_TRUE(waitFor([] { return !YoukuUploader::sharedInstance()->isUploading(); }));
    drain();
    EXPECT_TRUE(failures_.empty());
    // Clears the first upload's data, so the second half starts clean on the same shared client.
    client_->resetUploadData();

    // Friends only, and a copy that fails (the film is shorter than the library says): no upload.
    form = presentForm(film.url);
    form->titleField()->setText("Again");
    form->tableViewDidSelectRowAtIndexPath(*form->tableView(), {2, 1});
    // A file that says 4096 bytes and gives a few: a read that fails.
    const std::string shortFile = "/sys/devices/system/cpu/online";
    // The trick needs a system file whose stated size is 4096 but whose content is shorter. Where
    // there is none, the test ends here as skipped, with the checks above already made.
    if (fnd::files::size(shortFile) != 4096u) GTEST_SKIP() << "no " << shortFile << " here";
    // The library entry stays as it is; just the file behind it is swapped for a link under the
    // same path. The library therefore still finds the film, and the copy fails while reading.
    ASSERT_TRUE(fnd::files::remove(film.path));
    std::filesystem::create_symlink(shortFile, film.path);
    const std::size_t before = requestCount();
    form->publishAction();
    ASSERT_TRUE(waitFor([&] { return !failures_.empty(); }));
    EXPECT_EQ(failures_, (std::vector<std::string>{ui::localizedString("share_copy_failed")}));
    // The record is filled before the copy is made, so the friends choice is in it even though no
    // upload followed.
    EXPECT_EQ(client_->uploadYoukuModel()->publicType(), std::optional<std::string>("friend"));
    // Lets anything still queued run, so an upload started late would show in the checks that
    // follow.
    drain();
    EXPECT_FALSE(client_->isUploading());
    EXPECT_FALSE(YoukuUploader::sharedInstance()->isUploading());
    EXPECT_EQ(requestCount(), before) << "nothing sent";
}

TEST_F(YoukuShareTest, TheEntryChecksTheNetworkAndRunningUploadsBeforeMarkingTheClient) {
    signIn();
    auto activity = std::make_shared<YoukuActivity>();
    EXPECT_EQ(activity->activityType(), "YoukuActivity");
    EXPECT_EQ(activity->activityTitle(), "Youku");
    EXPECT_TRUE(activity->activityImage());
    EXPECT_EQ(YoukuActivity::activityCategory(), 1);
    EXPECT_TRUE(activity->canPerformWithItems({}));
    activity->setPresentingController(root_);
    activity->setupUI();
    const auto film = addFilm(2048);
    auto item = std::make_shared<ZYRAlbumModel>();
    item->setContentUrl(film.url);
    activity->setAssetModel(item);

    // No network: the alert, no client touched.
    net::Reachability::shared().setFixedStatus(net::NetworkStatus::NotReachable);
    activity->performActivity();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), ui::localizedString("network_notAvailable"));
    EXPECT_EQ(alert()->buttonTitleAtIndex(0), "OK");
    click(0);
    EXPECT_FALSE(client_->startUpload());
    net::Reachability::shared().setFixedStatus(net::NetworkStatus::ReachableViaWiFi);

    // An upload running at either site: refused, startUpload left clear.
    auto youtube = ZYRYoutubeAPIClient::sharedClient();
    // Both clients are handled through their common base, so the entry is shown to refuse for a
    // busy client of the other site as well as for its own.
    for (ZYRVideoUploadClient* busy : {static_cast<ZYRVideoUploadClient*>(youtube.get()),
                                       static_cast<ZYRVideoUploadClient*>(client_.get())}) {
        // Only the flag is set; no upload runs. It is cleared at the end of each round, or the
        // next round could be refused because of the wrong client.
        busy->setIsUploading(true);
        activity->performActivity();
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->title(), ui::localizedString("cannot_uploadVideo_alertTitle"));
        click(0);
        EXPECT_FALSE(client_->startUpload());
        EXPECT_FALSE(formShown());
        busy->setIsUploading(false);
    }
    EXPECT_FALSE(youtube->startUpload());

    // Free: the form over the screen with the film's address and size, the client marked.
    activity->performActivity();
    // The form does not have to be there when performActivity returns, so the test waits for it.
    ASSERT_TRUE(waitFor([&] { return formShown(); }));
    settle();
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(root_->presentedViewController());
    ASSERT_TRUE(nav);
    auto form = std::dynamic_pointer_cast<YoukuShareViewController>(nav->topViewController());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->contentUrl(), film.url);
    // The size comes from the library's film of 2048 bytes; the test never hands it to the entry.
    EXPECT_EQ(form->fileSize(), 2048);
    EXPECT_TRUE(client_->startUpload());
    EXPECT_EQ(client_->currentAlbumModel(), item);
    form->cancelAction();
    settle();
    EXPECT_FALSE(formShown());
    EXPECT_FALSE(client_->startUpload());

    // A film the library does not hold: nothing, and the client free again.
    item->setContentUrl("assets-library://asset/asset.MOV?id=missing&ext=MOV");
    activity->performActivity();
    EXPECT_TRUE(waitFor([&] { return !client_->startUpload(); }));
    // Settling before the last check gives a form that came up late the chance to be seen.
    settle();
    EXPECT_FALSE(formShown());
}

// The two screens drawn: the form's header, rows and bar, the sign-in page's
// links. ZYR_WRITE_YOUKU_SHOTS=DIR writes them as youku-share.png and
// youku-signin.png (the pictures in docs/).
TEST_F(YoukuShareTest, TheFormAndTheSignInPageAsTheyAreDrawn) {
    // Without this variable the screens are still drawn and checked; no picture or position is
    // written.
    const char* out = std::getenv("ZYR_WRITE_YOUKU_SHOTS");
    command("youku authorize allow");
    client_->setAccess_token("");
    // 52.4 times 1024 twice over, so two divisions bring it back to the "52.4MB" expected in the
    // header.
    auto form = presentForm("assets-library://asset/asset.MOV?id=1&ext=MOV", 52.4 * 1024 * 1024);
    ASSERT_TRUE(alert());
    layout();
    // The button's place is noted before the click, because the alert is gone afterwards and the
    // position is printed further down.
    const ui::Rect loginButton = frameInWindow(*alert()->buttons().at(1));
    click(1);
    auto web = form->youkuAuthViewController()->authenticationWebView();
    ASSERT_TRUE(waitFor([&] { return web->pageText().find("Allow") != std::string::npos && !web->isLoading(); }));
    layout();
    EXPECT_NE(web->pageText().find("Deny"), std::string::npos);
    // The page is drawn: dark heading text on its white.
    const auto page = render();
    ASSERT_TRUE(page);
    if (out) {
        EXPECT_TRUE(page->writePng(fnd::files::join(out, "youku-signin.png")));
        const auto allow = web->rectOfLink("/v2/oauth2/authorize/allow?response_type=code&client_id=" +
                                           setting(kZYRYoukuClientIDKey) + "&state=" + client_->requestState() +
                                           "&redirect_uri=http%3A%2F%2Fzyrpilot.example%3A%2F%2Flogin");
        ASSERT_TRUE(allow);
        const ui::Point a = web->convertPointTo({allow->midX(), allow->midY()}, nullptr);
        std::fprintf(stderr, "youku-shots: sign in %g %g, allow %g %g\n", loginButton.midX(), loginButton.midY(), a.x, a.y);
    }
    // The sign-in page is taken off without an outcome. The token is then set by hand and the form
    // told of the success, which brings it to its signed-in look with no exchange.
    form->navigationController()->popViewController(false);
    signIn();
    form->youkuAuthorizeSuccess();
    settle();
    form->titleField()->setText("Lake at dawn");
    form->tagField()->setText("drone, lake");
    form->descView()->setText("First light over the water");
    // The text was set from code, so the change is reported by hand; the placeholder must then be
    // hidden, or it would be drawn over the text.
    form->textViewDidChange(*form->descView());
    layout();
    EXPECT_EQ(form->descPlaceHolder()->alpha(), 0);
    // The header's size text, centred in its colour, over the white of the form.
    const ui::Rect label = frameInWindow(*form->headerLabel());
    EXPECT_EQ(form->headerLabel()->text(), ui::localizedString("share_file_size") + "52.4MB");
    // One point lies 8 points from the window's left edge, the other 8 points inside the label's
    // right edge. Centred text reaches neither, so both show background and should be nearly the
    // same colour.
    EXPECT_LT(colorDistance(pixelAt({8, label.midY()}), pixelAt({label.maxX() - 8, label.midY()})), 0.05);
    const auto shot = render();
    ASSERT_TRUE(shot);
    if (out) {
        EXPECT_TRUE(shot->writePng(fnd::files::join(out, "youku-share.png")));
    }
    if (out) {
        // Where the end-to-end run taps (window points).
        const ui::Rect t = frameInWindow(*form->titleField());
        const ui::Rect p = frameInWindow(*form->navigationController()->navigationBar()->rightView());
        std::fprintf(stderr, "youku-shots: title field %g %g %g %g, publish %g %g %g %g\n", t.minX(), t.minY(), t.width(),
                     t.height(), p.minX(), p.minY(), p.width(), p.height());
    }
}

}  // namespace youkuShareScreenTests
