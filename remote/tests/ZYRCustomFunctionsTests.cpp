// The custom-function tables by role and phone type, and the controller
// model's equality and description.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fnd/testing/Testing.h"
#include "remote/ZYRCustomFunctionNotifications.h"
#include "remote/ZYRCustomFunctions.h"
#include "remote/ZYRRCModel.h"
#include "ui/Strings.h"

namespace {

// A missing table and an empty one both give an empty vector, so a test that must tell them apart
// has to look at the optional itself.
std::vector<std::uint32_t> indexesOf(const std::optional<ZYRCustomFunctions::Items>& items) {
    std::vector<std::uint32_t> out;
    if (items)
        for (const auto& i : *items) out.push_back(i.functionIndex());
    return out;
}

class CustomFunctionsTest : public fnd::testing::AppTest {};

// Checks the static lookup and the shared table side by side, then the table's names and
// notifications by index.
TEST_F(CustomFunctionsTest, TablesByRoleAndPhoneType) {
    struct Case {
        std::uint32_t type, mobile;
        std::vector<std::uint32_t> indexes;
    };
    // Phone type 0 loses index 3, role type 1 loses 5 and 6, and 255, the entry for not set, ends
    // each list.
    const Case cases[] = {
        {0, 3, {0, 1, 2, 3, 4, 5, 6, 255}},
        {0, 0, {0, 1, 2, 4, 5, 6, 255}},
        {1, 3, {0, 1, 2, 3, 4, 255}},
        {1, 0, {0, 1, 2, 4, 255}},
    };
    auto table = ZYRCustomFunctions::shareInstance();
    // Must run before the first load below: a new table already equals the one for type 0 and
    // phone type 3.
    EXPECT_EQ(indexesOf(table->functionItems()), cases[0].indexes);  // as created
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.mobile);
        EXPECT_EQ(indexesOf(ZYRCustomFunctions::itemsWithType(c.type, c.mobile)), c.indexes);
        table->loadFunctionsWithType(c.type, c.mobile);
        // Names and notification names run parallel to the indexes, so the three lists must have
        // one length. The ASSERT also guards the back() call below.
        ASSERT_EQ(table->itemNames().size(), c.indexes.size());
        ASSERT_EQ(table->itemNotificationNames().size(), c.indexes.size());
        EXPECT_EQ(table->itemNotificationNames().back(), "");  // not set, last
        // A name that still holds the key's prefix would be a key shown in place of its
        // translation.
        for (const auto& name : table->itemNames()) EXPECT_EQ(name.find("rc_control_setting"), std::string::npos) << name;
    }
    // The lookups below depend on this load: index 3 is there because of phone type 3, and 5 is
    // missing because of type 1.
    table->loadFunctionsWithType(1, 3);
    EXPECT_EQ(table->itemNames()[0], ui::localizedString("rc_control_setting_customButtonListCameraSetting"));
    EXPECT_STREQ(table->notificationForIndex(3), kZYRCustomFunctionNotificationNameSwitchFPVGS);
    EXPECT_EQ(table->notificationForIndex(5), nullptr);    // not a slave's
    EXPECT_EQ(table->notificationForIndex(255), nullptr);  // not set
    EXPECT_EQ(table->notificationForIndex(7), nullptr);

    EXPECT_FALSE(ZYRCustomFunctions::itemsWithType(2, 3));
    // Loading a type without a table must clear the previous one; otherwise the entries of type 1
    // would still answer here.
    table->loadFunctionsWithType(2, 3);
    EXPECT_FALSE(table->functionItems());
    EXPECT_TRUE(table->itemNames().empty());
    EXPECT_TRUE(table->itemNotificationNames().empty());
    EXPECT_EQ(table->notificationForIndex(0), nullptr);
}

TEST(RCModel, EqualityComparesNamesPasswordsIdsSignalsAndTheUpperRights) {
    // Name and password are optional, so a missing one can be compared with one that is set.
    auto model = [](std::optional<std::string> name, std::optional<std::string> password, std::uint32_t id,
                    std::uint8_t signal, std::uint8_t right) {
        ZYRRCModel m(id, std::move(name), std::move(password));
        m.signal = signal;
        m.right = right;
        return m;
    };
    const ZYRRCModel base = model("A", "1234", 7, 50, 0x10);
    struct Case {
        ZYRRCModel other;
        bool equal;
    };
    // Each row changes one field of the base. Rights 0x10 and 0x13 differ by 0x03, the two ignored
    // bits; 0x10 and 0x14 differ by 0x04, which counts.
    const Case cases[] = {
        {model("A", "1234", 7, 50, 0x13), true},  // bits 0-1 differ
        {model("A", "1234", 7, 50, 0x14), false},
        {model("B", "1234", 7, 50, 0x10), false},
        {model(std::nullopt, "1234", 7, 50, 0x10), false},
        {model("A", std::nullopt, 7, 50, 0x10), false},
        {model("A", "1234", 8, 50, 0x10), false},
        {model("A", "1234", 7, 51, 0x10), false},
    };
    for (const Case& c : cases) EXPECT_EQ(base.isEqual(c.other), c.equal) << c.other.description();
    // Two missing passwords count as equal, but two missing names do not, even with the other
    // fields the same.
    EXPECT_TRUE(model("A", std::nullopt, 1, 0, 0).isEqual(model("A", std::nullopt, 1, 0, 0)));
    EXPECT_FALSE(model(std::nullopt, std::nullopt, 1, 0, 0).isEqual(model(std::nullopt, std::nullopt, 1, 0, 0)));

    // The link password never reaches a log.
    EXPECT_EQ(base.description(), "name: A, password: ****, id: 7, signal: 50, right: 16");

    // Records: the name up to the first zero, a stray byte as U+FFFD.
    RCSlaveInfo slave{};
    slave.identity.rcID = 9;
    // The bytes E4 B8 begin a three-byte character that the zero cuts off. Each of them becomes
    // its own U+FFFD, written EF BF BD in UTF-8.
    std::memcpy(slave.identity.rcName, "AB\xE4\xB8\0\0", 6);
    slave.signal = 80;
    slave.controlRight = 0x12;
    const ZYRRCModel m = ZYRRCModel::modelWithSlaver(slave);
    EXPECT_EQ(m.name, std::optional<std::string>("AB\xEF\xBF\xBD\xEF\xBF\xBD"));
    EXPECT_EQ(m.signal, 80);
    EXPECT_EQ(m.right, 0x12);
    // The slave's record brings no password, so the model's stays missing instead of becoming an
    // empty text.
    EXPECT_FALSE(m.password);
}

}  // namespace
