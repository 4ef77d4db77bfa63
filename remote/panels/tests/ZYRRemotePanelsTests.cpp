// The remote-controller panels of the top bar load their layouts with their
// titles, top-bar elements and a text saying what comes.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ZYRWidget/ZYRWidgetClasses.h"
#include "remote/panels/ZYRRCSignalView.h"
#include "remote/panels/ZYRRemotePanelClasses.h"
#include "ui/ClassRegistry.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Ties the screen-test fixture to this suite's name and adds no state of its own.
class RemotePanelTest : public ui::testing::ScreenTest {};

// Searches depth first and stops at the first label whose whole text equals the wanted one. A view
// that is not a label fails the cast and just passes the search on to its subviews. The view must
// not be null, since its subviews are read without a check.
bool remotePanelShows(const std::shared_ptr<ui::View>& v, const std::string& text) {
    if (auto label = std::dynamic_pointer_cast<ui::Label>(v); label && label->text() == text) return true;
    for (const auto& s : v->subviews())
        if (remotePanelShows(s, text)) return true;
    return false;
}

TEST_F(RemotePanelTest, EachPanelLoadsItsLayoutWithItsTitleElementAndWhatComes) {
    // Both registrations come before the loop, which creates the panel by its class name through
    // the shared registry.
    registerZYRWidgetClasses();
    ZYRRegisterRemotePanelClasses();
    // The factory returns the base type, so that rows with different panel classes can share the
    // same checks.
    struct Row {
        const char* className;
        std::function<std::shared_ptr<ZYROsdParamSettingView>()> make;
        uint32_t element;
        const char* titleKey;
        const char* introKey;
    };
    const Row rows[] = {
        {"ZYRRCSignalView", [] { return ZYRView::create<ZYRRCSignalView>(); }, kZYRTopbarElementRCSetting,
         "rc_settings", "rc_settings_coming"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.className);
        EXPECT_TRUE(ui::ClassRegistry::shared().create(row.className));
        auto panel = row.make();
        // Stops the test here when there is no panel, as the checks below dereference it.
        ASSERT_TRUE(panel) << ZYRView::lastLayoutError();
        EXPECT_EQ(panel->className(), row.className);
        EXPECT_EQ(panel->topbarElement(), row.element);
        ASSERT_TRUE(panel->topBarTitle());
        EXPECT_EQ(panel->topBarTitle()->text(), ui::localizedString(row.titleKey));
        // The equality above shows just that both sides agree; these two checks require that the
        // lookups give some text.
        EXPECT_NE(ui::localizedString(row.titleKey, ""), "");
        EXPECT_NE(ui::localizedString(row.introKey, ""), "");
        EXPECT_TRUE(remotePanelShows(panel, ui::localizedString(row.introKey)));
        EXPECT_TRUE(panel->isHidden());
    }
}

}  // namespace
