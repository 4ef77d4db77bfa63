// The first video site's share form, its web sign-in and its share-sheet
// entry against the in-process web fakes over loopback TLS: the sign-in
// road (stored, page, denied, forged, left), the categories (spinner, label
// fallback, late or broken answers), privacy and publishing, sign-out, the
// entry's checks and the progress it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "community/account/tests/CommunityFakesTest.h"
#include "community/ZYRCommunityAlbumSharing.h"
#include "community/sharing/YoutubeActivity.h"
#include "community/sharing/YoutubeShareViewController.h"
#include "community/sharing/ZYRAlbumUploadView.h"
#include "community/sharing/ZYRYoukuAPIClient.h"
#include "community/sharing/ZYRYoutubeAPIClient.h"
#include "community/sharing/ZYRYoutubeSignIn.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "fnd/SecureStore.h"
#include "fnd/UserDefaults.h"
#include "fnd/Xml.h"
#include "net/Reachability.h"
#include "photos/PhotoLibrary.h"
#include "ui/AlertView.h"
#include "ui/BarButtonItem.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/SegmentedControl.h"
#include "ui/Slider.h"
#include "ui/Strings.h"
#include "ui/TableViewCell.h"
#include "ui/TextView.h"
#include "ui/Toolbar.h"
#include "ZYRWidget/AdvanceTextField.h"

namespace youtube_share_tests {

// Reads the plist again on each call and keeps no cache. A plist that can't be read yields an
// empty string, so a missing configuration shows up as a failed comparison in the calling test,
// not as a crash here.
std::string bundleSetting(const std::string& key) {
    const auto plist = fnd::plist::readFile(fnd::bundle::pathForResource("ZYRConfig", "plist"));
    return plist ? (*plist)[key].toString() : std::string();
}

// Records the progress values as the share activity would receive them.
class Progress final : public UpdateProgressBarDelegate {
public:
    // Values are appended in arrival order, so a test can compare the whole sequence as well as
    // look at the last value. That is how the cancel test shows that -1 came exactly once.
    void updateProgressValue(float value) override { values.push_back(value); }
    std::vector<float> values;
};

// Fixture for the form tests. It drives the form through its own alerts, rows and pages, then
// judges the outcome from three places: the shared client, the secure store and the requests the
// fakes recorded. Much of this state belongs to process-wide objects, so SetUp and the tests set
// what they rely on.
class YoutubeShareTest : public community_fakes_testing::CommunityFakesTest {
protected:
    // The base fixture goes first, because the defaults, the root controller and the fakes are
    // used on top of it. The four settings are copied from the bundle into the user defaults, so a
    // value left there by an earlier test can't leak into this one.
    void SetUp() override {
        CommunityFakesTest::SetUp();
        auto& defaults = fnd::UserDefaults::standard();
        for (const char* key : {"ZYRYouTubeDeveloperKey", kZYRYouTubeRedirectURLKey, kZYRYouTubeClientIDKey,
                                kZYRYouTubeClientSecretKey})
            defaults.setString(key, bundleSetting(key));
        // Pins the network status so that the outcome doesn't depend on the machine's real
        // connection. TearDown gives the pin back with nullopt.
        net::Reachability::shared().setFixedStatus(net::NetworkStatus::ReachableViaWiFi);
        root = std::make_shared<ui::ViewController>();
        show(root);
        client = ZYRYoutubeAPIClient::sharedClient();
    }
    // Order matters here: alerts are closed first, in a loop because closing one may leave another
    // visible. Pending work is then drained while the network is still pinned and the client still
    // held, and the base fixture goes last.
    void TearDown() override {
        while (auto alert = ui::AlertView::visibleAlert()) alert->dismiss();
        drain();
        net::Reachability::shared().setFixedStatus(std::nullopt);
        client.reset();
        CommunityFakesTest::TearDown();
    }

    // The form as the entry presents it.
    std::shared_ptr<YoutubeShareViewController> present() {
        // The form is wrapped in a navigation controller because the sign-in page is pushed onto
        // the same stack. Presenting without animation, followed by settle, lets callers inspect
        // the alert and rows straight away.
        auto form = std::make_shared<YoutubeShareViewController>();
        root->present(ui::NavigationController::withRoot(form), false);
        settle();
        return form;
    }
    static std::shared_ptr<ui::AlertView> alert() { return ui::AlertView::visibleAlert(); }
    // The categories answer landed (the spinner has left its row).
    void waitForCategories(const YoutubeShareViewController& form) {
        // Both conditions are needed: the spinner must have left its row and also have faded to
        // zero. The ASSERT ends only this helper, so after a timeout the calling test continues
        // and fails on its own checks.
        ASSERT_TRUE(waitFor([&] { return !form.spinner()->superview() && !form.spinner()->alpha(); }));
        settle();
    }
    // Writes a sign-in to the secure store as if an earlier session had left it, so a form
    // presented afterwards asks no question. An expiresIn of 0 gives an item that is already past
    // its expiry, which the refresh test depends on.
    static void storeSignIn(const std::string& access, double expiresIn, const std::string& refresh = "1/stored") {
        ZYRYoutubeAuthentication auth(bundleSetting(kZYRYouTubeClientIDKey), bundleSetting(kZYRYouTubeClientSecretKey));
        // The token goes in through the same reply parser that a real exchange uses, so the stored
        // item has the shape the form expects to read back.
        ASSERT_TRUE(auth.takeTokenReply(fnd::Dictionary{{"access_token", access}, {"expires_in", expiresIn},
                                                        {"refresh_token", refresh}, {"token_type", "Bearer"}}));
        auth.setUserEmail("stored@zyr.example");
        ASSERT_TRUE(auth.saveToKeychainForName(kZYRYoutubeKeychainItemName));
    }
    // The fakes' requests to that path, oldest first.
    std::vector<fnd::Value> requestsTo(const std::string& path) {
        // The record covers the whole test, not only the latest step. Counts therefore add up: the
        // refresh test sees two token requests after its first form and three after its second.
        std::vector<fnd::Value> out;
        for (const auto& r : requests(256))
            if (r["path"].toString() == path) out.push_back(r);
        return out;
    }
    // The fakes answer with one line, a fixed prefix followed by JSON. Anything else, such as no
    // line, another prefix or JSON that doesn't parse, gives an empty Value, so callers find the
    // state missing instead of reading garbage.
    fnd::Value youtubeState() {
        const auto lines = fakes_->command("state");
        const std::string prefix = "web-fakes: state ";
        // Searching backwards from position 0 can only match at the start, so this is a plain
        // "starts with" test.
        if (lines.empty() || lines[0].rfind(prefix, 0) != 0) return {};
        auto state = fnd::json::parse(lines[0].substr(prefix.size()));
        return state ? (*state)["youtube"] : fnd::Value();
    }
    // The sign-in pages the fakes have shown and not yet answered.
    std::vector<std::string> pageIds() {
        // With no usable state or no page array the list is empty, which lets waitFor poll this
        // while the page is still on its way.
        std::vector<std::string> ids;
        const fnd::Value state = youtubeState();
        if (!state["sign-in"]["pages"].isArray()) return ids;
        for (const auto& id : state["sign-in"]["pages"].array()) ids.push_back(id.toString());
        return ids;
    }
    // Signed out, the login answered: the sign-in page pushed (none when the
    // fakes answered it at once and it has popped itself already).
    std::shared_ptr<ZYRYoutubeSignInViewController> openSignInPage(YoutubeShareViewController& form) {
        auto login = alert();
        EXPECT_TRUE(login);
        // EXPECT followed by a plain return, because gtest's fatal assertions can't be used in a
        // function that returns a value.
        if (!login) return nullptr;
        EXPECT_EQ(login->tag(), YoutubeShareViewController::kAlertSignIn);
        login->clickButtonAtIndex(1);
        settle();
        auto* nav = form.navigationController();
        // The cast yields null when the top controller is not a sign-in page. Tests that let the
        // fakes authorize at once ignore the result for that reason and wait for the token or the
        // e-mail instead.
        return std::dynamic_pointer_cast<ZYRYoutubeSignInViewController>(nav ? nav->topViewController() : nullptr);
    }
    // The link of the fakes' page shown in `page` ("allow" or "deny"), tapped.
    void tapDecision(ZYRYoutubeSignInViewController& page, const std::string& decision) {
        // Needs a page that has finished loading and that the fakes also list as pending, because
        // the link below is built from the pending page's id.
        ASSERT_TRUE(waitFor([&] { return !page.webView()->isLoading() && !pageIds().empty(); }));
        settle();
        const auto ids = pageIds();
        // Exactly one page may be pending. With two, the id picked might belong to a page other
        // than the one on screen, and its link would not be found there.
        ASSERT_EQ(ids.size(), 1u);
        const auto link = page.webView()->rectOfLink("/oauth2/approve?page=" + ids[0] + "&decision=" + decision);
        ASSERT_TRUE(link);
        // Taps the middle of the link's rectangle, so the decision travels through the page's own
        // link handling and redirect and not through a direct call.
        tap(page.webView()->convertPointTo({link->midX(), link->midY()}, nullptr));
    }
    // Client id and secret are left empty because only the stored e-mail is read here; no request
    // is made with this object.
    std::string pilotEmailFromStore() {
        auto auth = ZYRYoutubeAuthentication::authForKeychainItemName(kZYRYoutubeKeychainItemName, "", "");
        return auth->userEmail();
    }

    // Every form is presented from this controller, so a null presentedViewController on it is how
    // the tests tell that the form has closed.
    std::shared_ptr<ui::ViewController> root;
    // The same shared instance that the form works with. Flags such as startUpload outlive a
    // single form, so tests that judge them set them first.
    std::shared_ptr<ZYRYoutubeAPIClient> client;
};

// Each division by 1024 moves one unit up: 1023 stays in bytes, while 1536 / 1024 gives 1.5 and
// "KB". The last case is 1024 to the sixth power; five divisions reach PB, the last unit, and
// leave 1024 there instead of dividing again.
TEST(YoutubeShareForm, FileSizesDivideAtMostFiveTimes) {
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0.0B"}, {1023, "1023.0B"}, {1024, "1.0KB"}, {1536, "1.5KB"},
                 {1024ull * 1024 * 1024 * 1024 * 1024 * 1024, "1024.0PB"}};
    for (const auto& c : cases) EXPECT_EQ(YoutubeShareViewController::fileSizeText(c.bytes), c.text) << c.bytes;
}

TEST(YoutubeSignIn, QueryValuesAreDecodedAndTheLastDuplicateWins) {
    using ZYRYoutubeSignIn::queryValue;
    // One address with every special case: an encoded plus, a name given twice, a name with an
    // empty value, a name with no equals sign, and a fragment that also contains "code=". The
    // fragment must not count, so "last" wins and not "frag".
    const std::string url = "https://zyrpilot.example/cb?state=a%2Bb&code=4%2F0+x&code=last&empty=&bare#code=frag";
    EXPECT_EQ(queryValue(url, "state"), std::optional<std::string>("a+b"));
    EXPECT_EQ(queryValue(url, "code"), std::optional<std::string>("last"));
    EXPECT_EQ(queryValue(url, "empty"), std::optional<std::string>(""));
    EXPECT_EQ(queryValue(url, "bare"), std::optional<std::string>(""));
    // An absent name gives nullopt, which differs from the empty string of "empty" and "bare"
    // above. The same goes for an address with no query at all.
    EXPECT_FALSE(queryValue(url, "error"));
    EXPECT_FALSE(queryValue("https://zyrpilot.example/cb", "code"));
    // The three valid escapes become the three bytes of one UTF-8 character. "%zz" is not
    // hexadecimal and stays as written instead of failing the whole value.
    EXPECT_EQ(queryValue("https://x.example/?c=%E2%9C%93%zz", "c"), std::optional<std::string>("\xE2\x9C\x93%zz"));
}

TEST_F(YoutubeShareTest, SignedOutTheCategoriesStillArriveAndEnablePublish) {
    // Held a moment, so that the form is seen waiting for them however fast the machine.
    command("youtube categories delay 1");
    auto form = present();
    // Signed out: the sign-in question; the categories are fetched meanwhile.
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->tag(), YoutubeShareViewController::kAlertSignIn);
    EXPECT_EQ(alert()->title(), ui::localizedString("please_login"));
    // Signing in is only half of what the form waits for; while the categories are outstanding
    // there is nothing to publish under, so the button stays off.
    EXPECT_FALSE(form->publishButton()->isEnabled());
    // Cells are made anew for each request: the form's answer is what the table shows.
    auto categoryRow = [&] {
        return form->tableViewCellForRowAtIndexPath(*form->tableView(), {YoutubeShareViewController::kSectionCategory, 0});
    };
    auto row = categoryRow();
    ASSERT_TRUE(row);
    // While the answer is awaited the row carries the form's own spinner as its accessory. Further
    // down the same row must have no accessory and show the chosen label.
    EXPECT_EQ(row->accessoryView(), std::static_pointer_cast<ui::View>(form->spinner()));
    waitForCategories(*form);
    command("youtube categories delay 0");
    // 12 of the 13 are assignable; the one without a label shows its term;
    // "&" arrives as text.
    ASSERT_EQ(form->labelList().size(), 12u);
    EXPECT_EQ(form->labelList()[0], "Film & Animation");
    EXPECT_EQ(form->labelList()[2], "Music");
    EXPECT_EQ(form->termList()[2], "Music");
    // "Movies" is the entry that is not assignable, so it must be missing from the terms as well.
    // Labels and terms are parallel lists, and dropping an entry from just one would shift every
    // later pair.
    EXPECT_EQ(std::count(form->termList().begin(), form->termList().end(), "Movies"), 0);
    // The first entry is preselected. The label is what the row shows, while the key is the term
    // that is later handed to the client as the category.
    EXPECT_EQ(form->category(), "Film & Animation");
    EXPECT_EQ(form->categoryKey(), "Film");
    EXPECT_TRUE(form->publishButton()->isEnabled());
    row = categoryRow();
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->accessoryView());
    EXPECT_EQ(row->detailTextLabel()->text(), "Film & Animation");

    // The picker: raised by its height + 44 in 0.3 s; a row chooses term and label together.
    const double parked = form->pickerWrapperView()->frame().minY();
    form->tableViewDidSelectRowAtIndexPath(*form->tableView(), {YoutubeShareViewController::kSectionCategory, 0});
    // Steps slightly past the animation's length, so the frame is read at its end position and not
    // on the way there.
    step(YoutubeShareViewController::kPickerRaiseSeconds + 0.05);
    EXPECT_TRUE(form->bShowCategory());
    EXPECT_DOUBLE_EQ(form->pickerWrapperView()->frame().minY(),
                     parked - form->pickerWrapperView()->frame().height() - YoutubeShareViewController::kPickerToolbarHeight);
    // Row 1, component 0. Label and term must both come from index 1 of their lists, giving "Autos
    // & Vehicles" with "Autos".
    form->didSelectRow(*form->pickerView(), 1, 0);
    EXPECT_EQ(form->category(), "Autos & Vehicles");
    EXPECT_EQ(form->categoryKey(), "Autos");
    form->hideCategoryPicker();
    step(YoutubeShareViewController::kPickerRaiseSeconds + 0.05);
    EXPECT_FALSE(form->bShowCategory());
    // Lowering must return exactly to the position measured before raising, otherwise the picker
    // would creep with each use.
    EXPECT_DOUBLE_EQ(form->pickerWrapperView()->frame().minY(), parked);
}

// Separates an unusable answer from a small one. A failed or broken reply raises the "not
// available" alert, while a valid document with no categories is accepted with an empty list and
// no alert.
TEST_F(YoutubeShareTest, TheCategoriesAnswerIsReadUnderTheLimits) {
    struct Case {
        const char* command;
        bool notAvailable;
        std::size_t labels;
    } cases[] = {{"youtube categories fail", true, 0}, {"youtube categories broken", true, 0},
                 {"youtube categories 0", false, 0}, {"youtube categories 3", false, 3}};
    // With a sign-in stored, no login question appears, so the only alert that can be up is the
    // one under test.
    storeSignIn("ya29-stored", 3600);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        command(c.command);
        auto form = present();
        waitForCategories(*form);
        // The null check comes first because in the two valid cases no alert is expected at all.
        EXPECT_EQ(alert() && alert()->tag() == YoutubeShareViewController::kAlertNotAvailable, c.notAvailable);
        EXPECT_EQ(form->labelList().size(), c.labels);
        if (c.notAvailable) {
            EXPECT_EQ(alert()->title(), ui::localizedString("youtube_not_available"));
            // Answering this alert closes the form by itself; the other branch has to cancel the
            // form so that the next case can present a new one.
            alert()->clickButtonAtIndex(0);
            settle();
            EXPECT_TRUE(form->bDismiss());
            EXPECT_FALSE(root->presentedViewController());
        } else {
            form->cancelAction();
            settle();
        }
    }
    // A document over the reader's limit, and markup in a label, kept as text.
    auto form = present();
    waitForCategories(*form);
    const std::size_t before = form->labelList().size();
    // One byte more than the reader accepts. The document is handed directly to the form's
    // callback, so no fetch is involved, and the list read from the earlier answer has to survive
    // the refusal.
    std::string big(fnd::xml::kMaxDocumentBytes + 1, ' ');
    form->categoryFetcherFinishedWithData(fnd::Data::fromString(big), std::nullopt);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->tag(), YoutubeShareViewController::kAlertNotAvailable);
    EXPECT_EQ(form->labelList().size(), before);
}

TEST_F(YoutubeShareTest, AnAnswerAfterCancelChangesNothing) {
    storeSignIn("ya29-stored", 3600);
    auto progress = std::make_shared<Progress>();
    client->setDelegate(progress);
    // Set before the form opens, so that the later check shows the cancel clearing it and not
    // merely a flag that was never set.
    client->setStartUpload(true);
    auto form = present();
    form->cancelAction();
    settle();
    EXPECT_TRUE(form->bDismiss());
    // Comparing the whole vector proves that cancelling reports -1 once and sends nothing else
    // before or after it.
    EXPECT_EQ(progress->values, std::vector<float>{-1.0f});
    EXPECT_FALSE(client->startUpload());
    // The categories arriving now (or a late document) are not shown; the
    // fakes' own answer may have come before the cancel.
    drain();
    // The baseline is taken after draining, so it includes whatever landed before the cancel. The
    // late calls below are then the only thing that could change it.
    const auto shown = form->labelList();
    // The document is well formed and its category is assignable and labelled, so a form still
    // open would list it. Only the dismissal can be the reason that it is ignored.
    form->categoryFetcherFinishedWithData(
        fnd::Data::fromString(std::string("<app:categories xmlns:app='http://www.w3.org/2007/app' "
                                          "xmlns:atom='http://www.w3.org/2005/Atom' xmlns:yt='") +
                              kZYRYoutubeSchemaNamespace +
                              "'><atom:category term='Late' label='Late'><yt:assignable/></atom:category>"
                              "</app:categories>"),
        std::nullopt);
    // The failure path needs the same guard: without it, a late network error would raise the "not
    // available" alert over a form that has already gone.
    form->categoryFetcherFinishedWithData({}, fnd::Error{"net", -1, "gone"});
    drain();
    EXPECT_EQ(form->labelList(), shown);
    EXPECT_FALSE(alert());
}

TEST_F(YoutubeShareTest, TheSignInPageExchangesTheCodeAndStoresOneItem) {
    auto form = present();
    auto page = openSignInPage(*form);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitFor([&] { return !page->webView()->isLoading() && !pageIds().empty(); }));
    // Every value percent-encoded, a fresh random state.
    const std::string address = page->webView()->request().url;
    // Read before the decision is tapped, because the page clears its state once it has been used,
    // as the last line of this test checks.
    const std::string state = page->requestState();
    EXPECT_EQ(state.size(), 32u);
    EXPECT_NE(address.find("response_type=code&client_id="), std::string::npos) << address;
    EXPECT_NE(address.find("redirect_uri=https%3A%2F%2Fzyrpilot.example%2Fyoutube%2Foauth2callback"), std::string::npos);
    // The scope must be encoded like the other values. It points at the loopback address because
    // the settings lead to the fakes.
    EXPECT_NE(address.find("scope=https%3A%2F%2F127.0.0.1%3A"), std::string::npos) << address;
    EXPECT_NE(address.find("&state=" + state), std::string::npos);
    tapDecision(*page, "allow");
    // hasFinished only says that the page has its result. Draining and settling afterwards let the
    // form take over the sign-in and the page leave the stack before either is examined.
    ASSERT_TRUE(waitFor([&] { return page->hasFinished(); }));
    drain();
    settle();
    // Code, client id and secret, redirect, grant: the exchange's form in that order.
    const auto tokens = requestsTo("oauth2/token");
    ASSERT_EQ(tokens.size(), 1u);
    const fnd::Array order = tokens[0]["order"].array();
    std::vector<std::string> names;
    for (const auto& n : order) names.push_back(n.toString());
    EXPECT_EQ(names, (std::vector<std::string>{"code", "client_id", "client_secret", "redirect_uri", "grant_type"}));
    // A single request to the user info supplies the e-mail that the form shows and the store
    // keeps.
    EXPECT_EQ(requestsTo("oauth2/userinfo").size(), 1u);
    // Back on the form: signed in, the e-mail shown, publishing possible.
    EXPECT_EQ(form->navigationController()->topViewController(), std::static_pointer_cast<ui::ViewController>(form));
    EXPECT_EQ(form->userEmail(), "pilot@zyr.example");
    EXPECT_TRUE(form->publishButton()->isEnabled());
    EXPECT_EQ(pilotEmailFromStore(), "pilot@zyr.example");
    EXPECT_FALSE(client->youtubeService()->authorizationToken().empty());
    auto account = form->tableViewCellForRowAtIndexPath(*form->tableView(), {YoutubeShareViewController::kSectionAccount, 0});
    ASSERT_TRUE(account);
    EXPECT_EQ(account->detailTextLabel()->text(), "pilot@zyr.example");
    // The stored sign-in is one item and holds no secret of the application's.
    const auto stored = fnd::SecureStore::get(kZYRYoutubeKeychainItemName, kZYRYoutubeSignInAccount);
    ASSERT_TRUE(stored);
    // The stored text is searched for the secret itself, so the check holds whatever format the
    // item is saved in.
    EXPECT_EQ(stored->find(bundleSetting(kZYRYouTubeClientSecretKey)), std::string::npos);
    EXPECT_TRUE(page->requestState().empty()) << "a state is used once";
}

// Three different endings must lead to the same result: no token request, the "auth_fail" alert,
// the form closed, the upload mark cleared and nothing stored.
TEST_F(YoutubeShareTest, ADeniedForgedOrLeftSignInFailsAndCloses) {
    enum class Way { Deny, Forged, Left };
    for (Way way : {Way::Deny, Way::Forged, Way::Left}) {
        SCOPED_TRACE(static_cast<int>(way));
        client->setStartUpload(true);
        auto form = present();
        auto page = openSignInPage(*form);
        ASSERT_TRUE(page);
        if (way == Way::Deny) {
            tapDecision(*page, "deny");
        } else if (way == Way::Forged) {
            ASSERT_FALSE(page->requestState().empty());
            // An attacker's redirect with its own code: refused, never loaded, nothing exchanged.
            const std::string forged = ZYRYoutubeSignInViewController::redirectPrefix() + "?code=evil&state=0123";
            // The delegate method is called directly, since the fakes' page has no link leading to
            // such an address. False means that the web view must not load it.
            EXPECT_FALSE(page->webViewShouldStartLoadWithRequest(*page->webView(), web::URLRequest(forged),
                                                                  web::NavigationType::Other));
        } else if (way == Way::Left) {
            // Popping the page, as the back button would, counts as a failure too; otherwise the
            // form would wait for an answer that can't come.
            form->navigationController()->popViewController(false);
        }
        ASSERT_TRUE(waitFor([&] { return page->hasFinished(); }));
        drain();
        settle();
        // The record spans all three rounds, so an exchange made in an earlier round would still
        // be caught here.
        EXPECT_TRUE(requestsTo("oauth2/token").empty());
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->tag(), YoutubeShareViewController::kAlertAuthFailed);
        EXPECT_EQ(alert()->title(), ui::localizedString("auth_fail"));
        alert()->clickButtonAtIndex(0);
        settle();
        EXPECT_TRUE(form->bDismiss());
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_FALSE(client->startUpload());
        EXPECT_FALSE(fnd::SecureStore::get(kZYRYoutubeKeychainItemName, kZYRYoutubeSignInAccount));
    }
    // Other navigations of the page are allowed.
    auto page = std::make_shared<ZYRYoutubeSignInViewController>("s", "c", "x", kZYRYoutubeKeychainItemName, nullptr);
    page->loadViewIfNeeded();
    EXPECT_TRUE(page->webViewShouldStartLoadWithRequest(*page->webView(), web::URLRequest("https://127.0.0.1/help"),
                                                         web::NavigationType::LinkClicked));
}

TEST_F(YoutubeShareTest, AStoredSignInAuthorizesAndAnExpiredOneIsRefreshed) {
    // Signed in through the fakes with a token handed out expired: refreshed at once, and stored.
    command("youtube token expire");
    command("youtube authorize allow");
    {
        auto form = present();
        // The result is ignored on purpose: the fakes authorize at once, so the page may already
        // have popped itself.
        openSignInPage(*form);
        // The service receives its token only after the refresh, so waiting for a non-empty token
        // covers both the code exchange and the refresh that follows it.
        ASSERT_TRUE(waitFor([&] { return client->youtubeService() && !client->youtubeService()->authorizationToken().empty(); }));
        EXPECT_EQ(form->userEmail(), "pilot@zyr.example");
        form->cancelAction();
        settle();
    }
    auto tokens = requestsTo("oauth2/token");
    // Two requests in a fixed order: the code is exchanged first, and because that token arrives
    // expired, a refresh follows immediately.
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0]["answer"]["grant_type"].toString(), "authorization_code");
    EXPECT_EQ(tokens[1]["answer"]["grant_type"].toString(), "refresh_token");
    auto stored = ZYRYoutubeAuthentication::authForKeychainItemName(kZYRYoutubeKeychainItemName, "", "");
    EXPECT_FALSE(stored->isExpired());
    // The refreshed token must reach both the store and the running service. If only one had it,
    // the next launch or the next request would use the old one.
    EXPECT_EQ(stored->accessToken(), client->youtubeService()->authorizationToken());
    // A stored sign-in authorizes without a question; one past its expiry is refreshed.
    storeSignIn("ya29-old", 0, stored->refreshToken());
    // The client is shared and still holds the token from the first half. Clearing it makes the
    // wait below depend on the new refresh.
    client->youtubeService()->setAuthorizationToken("");
    auto form = present();
    EXPECT_FALSE(alert());
    EXPECT_TRUE(form->publishButton()->isEnabled());
    EXPECT_EQ(form->userEmail(), "stored@zyr.example");
    ASSERT_TRUE(waitFor([&] { return client->youtubeService() && !client->youtubeService()->authorizationToken().empty(); }));
    tokens = requestsTo("oauth2/token");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[2]["answer"]["grant_type"].toString(), "refresh_token");
    auto refreshed = ZYRYoutubeAuthentication::authForKeychainItemName(kZYRYoutubeKeychainItemName, "", "");
    EXPECT_NE(refreshed->accessToken(), "ya29-old");
    EXPECT_FALSE(refreshed->isExpired());
    // The refresh token has to survive a refresh; losing it would make the next expiry end in a
    // new sign-in.
    EXPECT_EQ(refreshed->refreshToken(), stored->refreshToken());
    EXPECT_EQ(client->youtubeService()->authorizationToken(), refreshed->accessToken());
}

TEST_F(YoutubeShareTest, SignOutRemovesTheItemAndRevokes) {
    command("youtube authorize allow");
    auto form = present();
    openSignInPage(*form);
    ASSERT_TRUE(waitFor([&] { return !form->userEmail().empty(); }));
    settle();
    // The account row asks to sign out when someone is signed in. Button 1 confirms, as it does in
    // the sign-in question.
    form->tableViewDidSelectRowAtIndexPath(*form->tableView(), {YoutubeShareViewController::kSectionAccount, 0});
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->tag(), YoutubeShareViewController::kAlertSignOut);
    EXPECT_EQ(alert()->title(), ui::localizedString("profile_logoutAccount") + ": pilot@zyr.example");
    alert()->clickButtonAtIndex(1);
    drain();
    settle();
    // Signing out has two halves, and both are checked: the local item is gone, and the site was
    // asked exactly once to revoke the token.
    EXPECT_FALSE(fnd::SecureStore::get(kZYRYoutubeKeychainItemName, kZYRYoutubeSignInAccount));
    const auto revokes = requestsTo("oauth2/revoke");
    ASSERT_EQ(revokes.size(), 1u);
    EXPECT_FALSE(revokes[0]["revoked"].toString().empty());
    // The site took it: a token it handed out, now revoked.
    EXPECT_EQ(youtubeState()["sign-in"]["revoked"].array().size(), 1u);
    EXPECT_TRUE(form->bDismiss());
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(YoutubeShareTest, PrivacyAndPublishHandTheFiveValuesToTheClient) {
    // A stored sign-in keeps the login question away, so the first alert to appear is the one
    // about the missing title.
    storeSignIn("ya29-stored", 3600);
    auto form = present();
    waitForCategories(*form);
    // An empty title is refused; the form stays.
    form->publishAction();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), ui::localizedString("more_info_required"));
    EXPECT_EQ(alert()->message(), ui::localizedString("title_is_required"));
    alert()->clickButtonAtIndex(0);
    EXPECT_FALSE(form->bDismiss());
    // "unlisted" moves the checkmark to row 1.
    form->tableViewDidSelectRowAtIndexPath(*form->tableView(), {YoutubeShareViewController::kSectionPrivacy, 1});
    settle();
    // All three rows are asked for again, so the loop also catches an old checkmark that was left
    // behind.
    for (int row = 0; row < 3; ++row) {
        auto cell = form->tableViewCellForRowAtIndexPath(*form->tableView(), {YoutubeShareViewController::kSectionPrivacy, row});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->accessoryType() == ui::TableViewCellAccessoryType::Checkmark, row == 1) << row;
    }
    form->didSelectRow(*form->pickerView(), 5, 0);
    // The title contains markup characters to show that the client receives it exactly as typed,
    // with no escaping at this stage.
    form->titleField()->setText("Lake <at> dusk");
    auto progress = std::make_shared<Progress>();
    client->setDelegate(progress);
    client->setStartUpload(true);
    form->publishAction();
    settle();
    EXPECT_EQ(client->titleStr(), "Lake <at> dusk");
    EXPECT_EQ(client->categoryStr(), "Travel");
    // Description and tags were left blank and still arrive as empty strings; only the title is
    // required.
    EXPECT_EQ(client->descStr(), "");
    EXPECT_EQ(client->keywordsStr(), "");
    EXPECT_EQ(client->accessControl(), 1);
    EXPECT_TRUE(form->bDismiss());
    EXPECT_FALSE(root->presentedViewController());
    // The upload runs (no film here: it fails at once) and the album keeps its state.
    EXPECT_TRUE(client->startUpload());
    // -1 marks the failed end. Waiting for it keeps the upload from running on into the teardown,
    // and the loop after it clears any alert the failure raised.
    ASSERT_TRUE(waitFor([&] { return !progress->values.empty() && progress->values.back() == -1.0f; }));
    while (auto a = alert()) a->dismiss();
}

TEST_F(YoutubeShareTest, TheKeyboardBarsMoveTheFocusAndDoneResignsAll) {
    storeSignIn("ya29-stored", 3600);
    auto form = present();
    waitForCategories(*form);
    layout();
    const std::shared_ptr<ui::View> inputs[3] = {form->titleField(), form->descView(), form->tagField()};
    // The first item of each bar wraps the previous/next control as a custom view, so the control
    // is reached through that item.
    const auto segmentsOf = [&](int bar) {
        return std::dynamic_pointer_cast<ui::SegmentedControl>(form->accessoryBar(bar)->items()[0]->customView());
    };
    struct Bar {
        int index;
        bool previous, next;
    };
    // The outer bars have one dead end each: nothing precedes the title and nothing follows the
    // tags, while the middle one goes both ways.
    for (const Bar& b : {Bar{0, false, true}, Bar{1, true, true}, Bar{2, true, false}}) {
        SCOPED_TRACE(b.index);
        auto bar = form->accessoryBar(b.index);
        ASSERT_TRUE(bar);
        EXPECT_TRUE(bar->isTranslucent());
        EXPECT_EQ(bar->barStyle(), ui::BarStyle::Default);
        EXPECT_DOUBLE_EQ(bar->frame().height(), ui::Toolbar::kHeight);
        ASSERT_EQ(bar->items().size(), 3u);
        EXPECT_TRUE(bar->items()[1]->isFlexibleSpace());
        EXPECT_EQ(bar->items()[2]->title(), ui::localizedString("done"));
        EXPECT_EQ(bar->items()[2]->style(), ui::BarButtonItemStyle::Done);
        auto seg = segmentsOf(b.index);
        ASSERT_TRUE(seg);
        EXPECT_TRUE(seg->isMomentary());
        EXPECT_EQ(seg->isEnabledForSegment(0), b.previous);
        EXPECT_EQ(seg->isEnabledForSegment(1), b.next);
    }
    EXPECT_EQ(form->titleField()->inputAccessoryView(), std::static_pointer_cast<ui::View>(form->accessoryBar(0)));
    EXPECT_EQ(form->descView()->inputAccessoryView(), std::static_pointer_cast<ui::View>(form->accessoryBar(1)));
    EXPECT_EQ(form->tagField()->inputAccessoryView(), std::static_pointer_cast<ui::View>(form->accessoryBar(2)));

    // Taps the centre of the left or right half of the two-segment control. For one that starts at
    // 0 and is 100 wide, those points are 25 and 75.
    const auto choose = [&](int bar, int segment) {
        const ui::Rect r = frameInWindow(*segmentsOf(bar));
        tap(ui::Point{r.minX() + r.width() * (segment == 0 ? 0.25 : 0.75), r.midY()});
        settle();
    };
    // Returns the index of the focused input, or -1 for none. If more than one claims the focus
    // the result is 9, which matches no expected value and so fails the comparison.
    const auto focused = [&] {
        int at = -1;
        for (int i = 0; i < 3; ++i)
            if (inputs[i]->isFirstResponder()) at = at < 0 ? i : 9;
        return at;
    };
    // Each move lands on its input, its row brought into the table's view;
    // the ends' disabled segments do nothing.
    ASSERT_TRUE(form->titleField()->becomeFirstResponder());
    settle();
    EXPECT_EQ(ui::Keyboard::shared().accessoryView(), std::static_pointer_cast<ui::View>(form->accessoryBar(0)));
    // The moves form a chain, and each uses the bar of the input where the previous one landed.
    // Pressing next in bar 0 lands on 1, so the following move uses bar 1; {0, 0} and {2, 1} press
    // the disabled ends and must stay put.
    const struct Move {
        int bar, segment, lands;
    } moves[] = {{0, 0, 0}, {0, 1, 1}, {1, 1, 2}, {2, 1, 2}, {2, 0, 1}, {1, 0, 0}};
    // Section and row of each input: title and description share section 0, and the tags sit in
    // section 1. The chosen input must be on screen and not merely focused behind the keyboard.
    const ui::IndexPath rowOf[3] = {{0, 0}, {0, 1}, {1, 0}};
    for (const Move& m : moves) {
        SCOPED_TRACE(::testing::Message() << "bar " << m.bar << " segment " << m.segment);
        choose(m.bar, m.segment);
        EXPECT_EQ(focused(), m.lands);
        EXPECT_EQ(ui::Keyboard::shared().accessoryView(), std::static_pointer_cast<ui::View>(form->accessoryBar(m.lands)));
        const auto visible = form->tableView()->indexPathsForVisibleRows();
        EXPECT_NE(std::find(visible.begin(), visible.end(), rowOf[m.lands]), visible.end());
    }
    // Done, from any bar, leaves none of the three editing and the keyboard down.
    for (int bar = 0; bar < 3; ++bar) {
        SCOPED_TRACE(bar);
        // Each round focuses its own input again, because the "done" of the round before has taken
        // the focus away from all three.
        ASSERT_TRUE(inputs[bar]->becomeFirstResponder());
        settle();
        auto done = form->accessoryBar(bar)->viewForItem(form->accessoryBar(bar)->items()[2]);
        ASSERT_TRUE(done);
        tap(*done);
        settle();
        EXPECT_EQ(focused(), -1);
        EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    }

    // The picker's toolbar: its "done" lowers the picker again.
    auto toolbar = form->pickerToolbar();
    ASSERT_TRUE(toolbar);
    ASSERT_EQ(toolbar->items().size(), 2u);
    EXPECT_TRUE(toolbar->items()[0]->isFlexibleSpace());
    EXPECT_EQ(toolbar->items()[1]->title(), ui::localizedString("done"));
    // Measured anew before opening, because the wrapper has to come back to this position when its
    // toolbar button is tapped.
    const double parked = form->pickerWrapperView()->frame().minY();
    form->tableViewDidSelectRowAtIndexPath(*form->tableView(), {YoutubeShareViewController::kSectionCategory, 0});
    step(YoutubeShareViewController::kPickerRaiseSeconds + 0.05);
    ASSERT_TRUE(form->bShowCategory());
    tap(*toolbar->viewForItem(toolbar->items()[1]));
    step(YoutubeShareViewController::kPickerRaiseSeconds + 0.05);
    EXPECT_FALSE(form->bShowCategory());
    EXPECT_DOUBLE_EQ(form->pickerWrapperView()->frame().minY(), parked);
}

// ---------------------------------------------------------------- the entry

class YoutubeEntryTest : public YoutubeShareTest {
protected:
    // The base fixture must come first, since it creates the root controller that the entry
    // presents from. The activity comes from the sharing factory, so the test uses the same object
    // the share sheet would get.
    void SetUp() override {
        YoutubeShareTest::SetUp();
        activity = std::static_pointer_cast<YoutubeActivity>(sharing.makeActivity(ZYRVideoSite::YouTube));
        activity->setPresentingController(root);
        activity->setupUI();
    }
    // The upload flags live on shared clients and would make the entry refuse to start in a later
    // test, so they are cleared here while the client pointer is still held.
    void TearDown() override {
        ZYRYoukuAPIClient::sharedClient()->setIsUploading(false);
        client->setIsUploading(false);
        client->resetUploadData();
        activity.reset();
        YoutubeShareTest::TearDown();
    }
    // Puts a small film into the photo library and returns a model that knows it only by its
    // library address, so the entry has to look the film up itself. The 1536 bytes are what the
    // header later shows as "1.5KB".
    ZYRAlbumModelPtr filmModel() {
        const std::string path = fnd::files::join(films_.path(), "clip.MOV");
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before the library reads it.
        std::ofstream(path, std::ios::binary) << std::string(1536, 'f');
        fnd::OptionalError error;
        auto asset = photos::Library::shared()->writeVideoAtPath(path, &error);
        EXPECT_TRUE(asset);
        auto model = std::make_shared<ZYRAlbumModel>();
        if (asset) model->setContentUrl(asset->url);
        return model;
    }
    ZYRCommunityAlbumSharing sharing;
    std::shared_ptr<YoutubeActivity> activity;
    fnd::testing::TempDir films_;
};

TEST_F(YoutubeEntryTest, ItChecksTheNetworkAndBothUploadsBeforeMarkingTheClient) {
    EXPECT_EQ(activity->activityType(), "YouTubeActivity");
    EXPECT_EQ(activity->activityTitle(), "YouTube");
    activity->setAssetModel(filmModel());
    // Each case breaks a single condition, so the alert can be traced to it. An upload running on
    // either site blocks this one, and both share the same alert title.
    struct Case {
        const char* name;
        bool network, youkuUploading, youtubeUploading;
        const char* alertKey;
    } cases[] = {{"no network", false, false, false, "network_notAvailable"},
                 {"the second site uploads", true, true, false, "cannot_uploadVideo_alertTitle"},
                 {"this site uploads", true, false, true, "cannot_uploadVideo_alertTitle"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        net::Reachability::shared().setFixedStatus(c.network ? net::NetworkStatus::ReachableViaWiFi
                                                             : net::NetworkStatus::NotReachable);
        ZYRYoukuAPIClient::sharedClient()->setIsUploading(c.youkuUploading);
        client->setIsUploading(c.youtubeUploading);
        // Used as a tell-tale. A successful start sets this flag to false, so finding it still
        // true afterwards shows that the entry stopped before touching the client.
        client->setBCancelUpload(true);
        activity->performActivity();
        drain();
        settle();
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->title(), ui::localizedString(c.alertKey));
        EXPECT_EQ(alert()->buttonTitleAtIndex(0), "OK");
        alert()->dismiss();
        // No client marked or touched, no form.
        EXPECT_FALSE(client->startUpload());
        EXPECT_TRUE(client->bCancelUpload());
        EXPECT_FALSE(client->currentAlbumModel());
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_FALSE(activity->cancelUploadDelegate());
    }
}

TEST_F(YoutubeEntryTest, ItPreparesTheClientAndPresentsTheForm) {
    auto model = filmModel();
    activity->setAssetModel(model);
    client->setBCancelUpload(true);
    activity->performActivity();
    // The film is looked up asynchronously in the library, so the form appears some time after
    // performActivity has returned.
    ASSERT_TRUE(waitFor([&] { return root->presentedViewController() != nullptr; }));
    settle();
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController());
    ASSERT_TRUE(nav);
    auto form = std::dynamic_pointer_cast<YoutubeShareViewController>(nav->topViewController());
    ASSERT_TRUE(form);
    form->loadViewIfNeeded();
    ASSERT_TRUE(form->tableView());
    ASSERT_TRUE(form->headerLabel());
    // The entry keeps the form as the one to tell about a cancel, while the client reports its
    // progress to the entry and not to the form.
    EXPECT_EQ(activity->cancelUploadDelegate(), std::static_pointer_cast<CancelUploadDelegate>(form));
    EXPECT_TRUE(client->startUpload());
    EXPECT_FALSE(client->bCancelUpload());
    EXPECT_EQ(client->currentAlbumModel(), model);
    ASSERT_TRUE(client->uploadAsset());
    EXPECT_EQ(client->uploadAsset()->url, model->contentUrl());
    EXPECT_EQ(client->delegate(), std::static_pointer_cast<UpdateProgressBarDelegate>(activity));
    EXPECT_EQ(form->headerLabel()->text(), ui::localizedString("share_file_size") + "1.5KB");
    // A film gone from the library: nothing happens, nothing stays marked.
    root->dismiss(false);
    settle();
    // Clears what the first half left on the client, so that marks from the successful start
    // aren't mistaken for marks of the failed one.
    client->resetUploadData();
    auto gone = std::make_shared<ZYRAlbumModel>();
    gone->setContentUrl("assets-library://asset/asset.MOV?id=00000000-0000-0000-0000-000000000000&ext=MOV");
    activity->setAssetModel(gone);
    activity->performActivity();
    // The library answers on its own queue, however late.
    EXPECT_TRUE(waitFor([&] { return !client->startUpload(); }));
    settle();
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(client->startUpload());
}

TEST_F(YoutubeEntryTest, ProgressDrawsTheOverlayAndTheEndsFreeTheClient) {
    // Progress is scaled by 100 for the slider, so 0.5 becomes 50. The drop to 0.2 shows that the
    // slider follows a smaller value back down. The two end values, 1 and -1, change the status
    // and free the client but leave the slider at 99.99.
    const struct {
        float value;
        unsigned status;
        double slider;
        bool uploading;
    } cases[] = {{0.5f, 1, 50, true}, {0.2f, 1, 20, true}, {0.9999f, 1, 99.99, true},
                 {1.0f, 0, 99.99, false}, {-1.0f, 2, 99.99, false}};
    auto overlay = std::dynamic_pointer_cast<ZYRAlbumUploadView>(sharing.makeUploadOverlay());
    ASSERT_TRUE(overlay);
    client->setVideoUploadView(overlay);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Set again for each value, so that a false afterwards is the work of this value and not
        // left over from the one before.
        client->setIsUploading(true);
        activity->updateProgressValue(c.value);
        settle();
        EXPECT_EQ(overlay->currentStatus(), c.status);
        // Compared with a tolerance because the value starts as a float: 0.9999f times 100 is not
        // exactly 99.99.
        EXPECT_NEAR(overlay->progressView()->value(), c.slider, 0.01);
        EXPECT_EQ(client->isUploading(), c.uploading);
    }
    // Before the cell made its overlay only isUploading changes.
    client->resetUploadData();
    client->setIsUploading(true);
    activity->updateProgressValue(0.5f);
    EXPECT_TRUE(client->isUploading());
    activity->updateProgressValue(1.0f);
    EXPECT_FALSE(client->isUploading());
    EXPECT_FALSE(client->videoUploadView());
}

}  // namespace youtube_share_tests
