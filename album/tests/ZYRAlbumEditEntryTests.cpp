// The album grid's way into the editor's screens (--album-edit): the edit
// button shown, and its action by what is selected, over the real content
// manager and photo library: the template list, then the editor (a recording
// stand-in, or the real editor screen), or the quick-clip seam.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"
#include "album/ZYRAlbumStyleView.h"
#include "album/ZYRAlbumViewController.h"
#include "album/tests/AlbumScreenTestSupport.h"
#include "editor/ZYRVEClipSingleViewController.h"
#include "editor/ZYRVETemplateModel.h"
#include "editor/ZYRVETemplateSelectController.h"
#include "editor/ZYRVEViewController.h"
#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"
#include "ui/Button.h"
#include "ui/Strings.h"
#include "ui/TableView.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace albumeditentry {

using namespace album_testing;

// What the stand-ins for the editor and the quick clip were given.
struct Opened {
    std::vector<std::vector<std::string>> editorItems;  // URLs, per opening
    std::vector<std::string> templates;                 // the chosen template's name, "" for none
    std::vector<std::string> quickClips;                // the video's URL
};

class AlbumEditEntry : public album_testing::AlbumScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        UIDeviceZYRUIKit::resetCaches();
        ZYRAlbumViewController::setEditEntryEnabled(true);
    }
    void TearDown() override {
        album.reset();
        host.reset();
        ZYRAlbumViewController::setEditEntryEnabled(false);
        ZYRAlbumViewController::setEditorFactory(nullptr);
        ZYRAlbumViewController::setQuickClipOpener(nullptr);
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    // The stand-ins record what they are given; the editor's is a plain screen.
    void recordOpenings() {
        ZYRAlbumViewController::setEditorFactory(
            [this](ZYRAlbumViewController::Resources items, std::shared_ptr<ZYRVETemplateModel> chosen) {
                std::vector<std::string> urls;
                for (const auto& item : items) urls.push_back(item->veAccessUrl());
                opened.editorItems.push_back(urls);
                opened.templates.push_back(chosen ? chosen->templateName() : "");
                return std::static_pointer_cast<ui::ViewController>(std::make_shared<ZYRViewController>());
            });
        ZYRAlbumViewController::setQuickClipOpener([this](ZYRAlbumViewController&, const ZYRAlbumModelPtr& video) {
            opened.quickClips.push_back(video->contentUrl());
        });
    }
    // The grid presented by a host (as the flight screen presents it), with `count` items in its import section.
    void open(std::size_t count) {
        host = std::make_shared<ZYRViewController>();
        show(host);
        album = ZYRAlbumViewController::instantiate();
        host->present(album, false);
        ASSERT_TRUE(waitFor([&] { return itemCount() == count; }));
    }
    std::size_t itemCount() const {
        std::size_t n = 0;
        for (const auto& s : album->contentArray()) n += s->groupContentsArray().size();
        return n;
    }
    void select(const std::vector<std::string>& urls) {
        tap(*album->selectItemsButton());
        for (const auto& url : urls) {
            layout();
            auto v = album->styleViewForURL(url);
            ASSERT_TRUE(v && v->selectContentButton()) << url;
            tap(*v->selectContentButton());
        }
    }
    void edit() {
        ASSERT_FALSE(album->editButton()->isHidden());
        tap(*album->editButton());
        settle();
    }
    std::shared_ptr<ZYRVETemplateSelectController> templateList() const {
        return std::dynamic_pointer_cast<ZYRVETemplateSelectController>(album->presentedViewController());
    }
    // The list's button of that title.
    std::shared_ptr<ui::Button> listButton(const char* key) {
        for (const auto& v : window().findAll([](const ui::View& v) { return dynamic_cast<const ui::Button*>(&v); })) {
            auto b = std::static_pointer_cast<ui::Button>(v);
            if (b->titleForState(ui::ControlStateNormal) == ui::localizedString(key)) return b;
        }
        return nullptr;
    }
    // The URLs of the grid's items, in its order.
    std::vector<std::string> gridOrder() const {
        std::vector<std::string> out;
        for (const auto& s : album->contentArray())
            for (const auto& item : s->groupContentsArray()) out.push_back(item->contentUrl());
        return out;
    }

    std::shared_ptr<ZYRViewController> host;
    std::shared_ptr<ZYRAlbumViewController> album;
    Opened opened;
};

TEST_F(AlbumEditEntry, TheOptionShowsTheEditButtonWhichFollowsTheSelection) {
    addFilm(kZYRAlbumImportName, "film");
    addFilm(kZYRAlbumImportName, "film2");
    ZYRAlbumViewController::setEditEntryEnabled(false);
    open(2);
    EXPECT_TRUE(album->editButton()->isHidden());
    album.reset();
    host.reset();

    ZYRAlbumViewController::setEditEntryEnabled(true);
    open(2);
    EXPECT_FALSE(album->editButton()->isHidden());
    // In the selection bar, off until the selection is one video or several.
    EXPECT_TRUE(album->editButtonsView()->isHidden());
    tap(*album->selectItemsButton());
    EXPECT_FALSE(album->editButtonsView()->isHidden());
    EXPECT_FALSE(album->editButton()->isEnabled());
    EXPECT_EQ(album->editButton()->currentTitle().value_or(""), ui::localizedString("album_edit"));
}

TEST_F(AlbumEditEntry, TwoVideosOpenTheListThenTheEditorOnTheSelectionInItsOrder) {
    recordOpenings();
    addFilm(kZYRAlbumImportName, "older");
    addFilm(kZYRAlbumImportName, "newer");
    open(2);
    // Selected against the grid's order: the selection's order is the one handed on.
    const auto grid = gridOrder();
    ASSERT_EQ(grid.size(), 2u);
    select({grid[1], grid[0]});
    edit();
    auto list = templateList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->modalTransitionStyle(), ui::ModalTransitionStyle::CrossDissolve);
    EXPECT_EQ(list->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
    EXPECT_TRUE(opened.editorItems.empty());

    // "None" is selected on opening: confirm hands the editor no template.
    auto confirm = listButton("ve_template_confirm");
    ASSERT_TRUE(confirm);
    tap(*confirm);
    settle();
    ASSERT_EQ(opened.editorItems.size(), 1u);
    EXPECT_EQ(opened.editorItems[0], (std::vector<std::string>{grid[1], grid[0]}));
    EXPECT_EQ(opened.templates[0], "");
    auto editor = album->presentedViewController();
    ASSERT_TRUE(editor);
    EXPECT_FALSE(std::dynamic_pointer_cast<ZYRVETemplateSelectController>(editor));
    // The grid came back into view (and left selection mode) before the editor opened.
    EXPECT_FALSE(album->model().editMode());

    // Closed again: a template row chosen goes with the items.
    editor->dismiss(false);
    settle();
    select({grid[0], grid[1]});
    edit();
    list = templateList();
    ASSERT_TRUE(list);
    auto table = list->templateTable();
    ASSERT_TRUE(table);
    ASSERT_GT(list->model().rowCount(), 1);
    tap(*table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    const auto chosen = list->model().templateAtRow(0);
    ASSERT_TRUE(chosen);
    tap(*listButton("ve_template_confirm"));
    settle();
    ASSERT_EQ(opened.editorItems.size(), 2u);
    EXPECT_EQ(opened.editorItems[1], grid);
    EXPECT_EQ(opened.templates[1], chosen->templateName());
}

TEST_F(AlbumEditEntry, ACancelOpensNothingAndTheEditorIsNotMadeForAnEmptySelection) {
    recordOpenings();
    addFilm(kZYRAlbumImportName, "a");
    addFilm(kZYRAlbumImportName, "b");
    open(2);
    select(gridOrder());
    edit();
    ASSERT_TRUE(templateList());
    tap(*listButton("ve_template_cancel"));
    settle();
    EXPECT_FALSE(album->presentedViewController());
    EXPECT_TRUE(opened.editorItems.empty());
    // An answer without an opening (nothing kept) opens nothing either.
    album->templateDidSelectedTemplate(nullptr);
    settle();
    EXPECT_FALSE(album->presentedViewController());
    EXPECT_TRUE(opened.editorItems.empty());
}

TEST_F(AlbumEditEntry, OneVideoGoesToTheQuickClipAndAPhotoAmongThemToNothing) {
    recordOpenings();
    const auto film = addFilm(kZYRAlbumImportName, "film");
    const auto film2 = addFilm(kZYRAlbumImportName, "film2");
    const auto photo = addPhoto(kZYRAlbumImportName);
    open(3);
    select({film.url});
    edit();
    EXPECT_EQ(opened.quickClips, (std::vector<std::string>{film.url}));
    EXPECT_FALSE(album->presentedViewController());

    // Without an opener the quick-clip screen opens on the video.
    ZYRAlbumViewController::setQuickClipOpener(nullptr);
    album->editButtonAction();
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYRVEClipSingleViewController>(album->presentedViewController()));
    album->dismiss(false);
    settle();
    ZYRAlbumViewController::setQuickClipOpener([this](ZYRAlbumViewController&, const ZYRAlbumModelPtr& video) {
        opened.quickClips.push_back(video->contentUrl());
    });

    // A photo among videos, a photo alone, nothing: the action does nothing.
    for (const std::vector<std::string>& selection :
         {std::vector<std::string>{film.url, photo.url, film2.url}, std::vector<std::string>{photo.url},
          std::vector<std::string>{}}) {
        tap(*album->cancelSelectItemsButton());
        select(selection);
        album->editButtonAction();
        settle();
        EXPECT_FALSE(album->presentedViewController()) << selection.size();
    }
    EXPECT_EQ(opened.quickClips.size(), 1u);
    EXPECT_TRUE(opened.editorItems.empty());
}

TEST_F(AlbumEditEntry, OnThePadTheListStaysOverTheGridWithTheEditButtonOff) {
    setScreenType(ui::ScreenType::IPad);
    UIDeviceZYRUIKit::resetCaches();
    recordOpenings();
    addFilm(kZYRAlbumImportName, "a");
    addFilm(kZYRAlbumImportName, "b");
    open(2);
    select(gridOrder());
    edit();
    auto list = templateList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
    EXPECT_FALSE(album->editButton()->isEnabled());
    // The grid stays in selection mode under it.
    EXPECT_TRUE(album->model().editMode());
    tap(*listButton("ve_template_cancel"));
    settle();
    EXPECT_TRUE(album->editButton()->isEnabled());
    edit();
    ASSERT_TRUE(templateList());
    tap(*listButton("ve_template_confirm"));
    settle();
    EXPECT_TRUE(album->editButton()->isEnabled());
    ASSERT_EQ(opened.editorItems.size(), 1u);
    EXPECT_EQ(opened.editorItems[0], gridOrder());
}

// Without a factory the album opens the video editor itself.
TEST_F(AlbumEditEntry, TheDefaultIsTheVideoEditor) {
    addFilm(kZYRAlbumImportName, "a");
    addFilm(kZYRAlbumImportName, "b");
    open(2);
    select(gridOrder());
    edit();
    ASSERT_TRUE(templateList());
    tap(*listButton("ve_template_confirm"));
    settle();
    auto editor = std::dynamic_pointer_cast<ZYRVEViewController>(album->presentedViewController());
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->currentTemplate());
    editor->dismiss(false);
    settle();
    editor.reset();
    fnd::testing::pumpMain();
}

}  // namespace albumeditentry
