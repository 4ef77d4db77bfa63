/*
 * Fills the about page's table with two sections: module versions and contact details.
 * awakeFromLayout() starts setupCustomUI(), which loads the module names and contact texts,
 * measures the rows and hands the table the sections; their closures rebuild the rows from current
 * data whenever they are asked. The version manager gets a small reloader, so versions that arrive
 * later refresh the table. Taps on the web and mail rows lead to openWebsite() and sendEmail().
 */
#include "flight/ZYROsdTopBarSettingAboutView.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "ZYRWidget/ZYRTableView.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "community/support/ZYRMailController.h"
#include "flightkit/ZYROsdTopBarCells.h"
#include "flightkit/ZYROsdTopBarContactCell.h"
#include "flightkit/ZYROsdTopBarVersionCell.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/PropertyList.h"
#include "fnd/ThreadCheck.h"
#include "fnd/UserDefaults.h"
#include "protocol/product/ZYRMainModelManager.h"
#include "protocol/product/ZYRVersion.h"
#include "ui/Application.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/Window.h"

namespace {

// Positions in contactCellDataSourceArray_; they must follow the order in which
// updateDataSourceForTableView() fills it.
constexpr std::size_t kWebsiteRow = 0;
constexpr std::size_t kEmailRow = 1;
constexpr std::uint32_t kAppType = 2;
// Module versions are "NN.NN"; longer texts are cut to that.
constexpr std::size_t kModuleVersionLength = 5;
constexpr double kContactFooterHeight = 60;
constexpr const char* kMailSubject = "New Message";
constexpr const char* kWebScheme = "https://";

std::string setting(const char* key) { return fnd::UserDefaults::standard().stringForKey(key); }

// The reload the main model manager asks for once the versions are in.
class VersionTableReloader : public ZYRVersionTableView {
public:
    // Weak, so that a hold on the reloader does not keep the table alive.
    explicit VersionTableReloader(std::weak_ptr<ui::TableView> table) : table_(std::move(table)) {}
    void reloadData() override {
        if (auto table = table_.lock()) table->reloadData();
    }

private:
    std::weak_ptr<ui::TableView> table_;
};

// Shows a name and value together, or hides both when the text is missing or empty. Hidden is set
// in both directions because cells are reused. With length 5, "01.02.0304" becomes "01.02"; npos
// keeps the whole text.
void showPair(const std::shared_ptr<ZYRLabel>& name, const std::shared_ptr<ZYRLabel>& value,
              const std::optional<std::string>& text, const char* nameKey, std::size_t length) {
    const bool shown = text && !text->empty();
    for (const auto& label : {name, value})
        if (label) label->setHidden(!shown);
    if (!shown) return;
    if (name) name->setText(ui::localizedString(nameKey));
    if (value) value->setText(text->substr(0, length));
}

}  // namespace

ZYROsdTopBarSettingAboutView::ZYROsdTopBarSettingAboutView() = default;
ZYROsdTopBarSettingAboutView::ZYROsdTopBarSettingAboutView(const ui::Rect& frame) : ZYRView(frame) {}
ZYROsdTopBarSettingAboutView::~ZYROsdTopBarSettingAboutView() = default;

void ZYROsdTopBarSettingAboutView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("settingTableView", settingTableView_);
    r.action("backButtonAction", [this](ui::Control&, const ui::Event*) { backButtonAction(); });
}

void ZYROsdTopBarSettingAboutView::awakeFromLayout() {
    ZYRView::awakeFromLayout();
    setupCustomUI();
}

void ZYROsdTopBarSettingAboutView::setupCustomUI() {
    ZYR_ASSERT_MAIN_THREAD();
    // Both loads come before attachSettingsTable(), because the rows are made from their results.
    loadSenderTypeDictiory();
    updateDataSourceForTableView();
    // A layout that gave its table to the panel's outlet only: the page's own table is the one inside it.
    if (!settingTableView_.lock()) settingTableView_ = findFirst<ui::TableView>();
    auto table = settingTableView();
    if (!table) {
        fnd::consoleLog("ZYROsdTopBarSettingAboutView: the layout gave no settingTableView");
        return;
    }
    // Registration has to come before the dequeue below, which looks cells up by these
    // identifiers.
    ZYRRegisterOsdTopBarCellClasses();
    ZYRTableKit::registerZYRCellClasses(*table, {kZYROsdTopBarContactCell, kZYROsdTopBarVersionCell});
    // Each row is as high as its cell's layout (scaled on the pad), measured before the rows are made.
    for (auto [identifier, height] : {std::pair{kZYROsdTopBarVersionCell, &versionRowHeight_},
                                      std::pair{kZYROsdTopBarContactCell, &contactRowHeight_}}) {
        // The cell is taken only to read its height. If none comes, the height keeps its earlier
        // value, and a row closure that finds no positive height uses the table's row height.
        if (auto cell = table->dequeueReusableCell(identifier)) *height = cell->frame().height();
    }
    // The rounded rows draw their own separators in this colour; the table's would overrun them.
    table->setSeparatorColor(ui::Color::white().withAlpha(0.3));
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    ZYRSettingsTableStyle style;
    style.rowHeight = table->rowHeight();
    style.rowColor = ui::Color::black().withAlpha(0.5);
    style.extraCells = {kZYROsdTopBarVersionCell};
    style.fallbackCell = kZYROsdTopBarContactCell;
    attachSettingsTable(table, std::static_pointer_cast<ZYROsdTopBarSettingAboutView>(self()), sections(), style);
    versionTableReloader_ = std::make_shared<VersionTableReloader>(table);
    ZYRMainModelManager::sharedInstance()->setVersionTableView(versionTableReloader_);
}

void ZYROsdTopBarSettingAboutView::loadSenderTypeDictiory() {
    // Cleared first, so a failed load leaves no names instead of old ones.
    senderTypeDictionary_.clear();
    const std::string path = fnd::bundle::pathForResource("SenderType", "plist");
    const auto plist = path.empty() ? std::nullopt : fnd::plist::readFile(path);
    if (!plist || !plist->isDictionary()) {
        fnd::consoleLog("ZYROsdTopBarSettingAboutView: SenderType.plist is %@; the modules have no names",
                        path.empty() ? "missing" : "not a readable dictionary");
        return;
    }
    // Maps a type number written as text to a localization key; an entry that is not a string is
    // skipped and its module gets an empty title.
    for (const auto& [type, key] : plist->dictionary())
        if (key.isString()) senderTypeDictionary_[type] = key.string();
}

void ZYROsdTopBarSettingAboutView::updateDataSourceForTableView() {
    // The settings are read once, here; a later change reaches the rows only after another call
    // and a reload.
    contactCellDataSourceArray_ = {
        {ui::localizedString("About_website"), setting(kZYRMakerWebHostKey)},
        {ui::localizedString("About_email"), setting(kZYRMakerInfoMailKey)},
        {ui::localizedString("About_phone"), setting(kZYRMakerPhoneKey)},
    };
}

// Builds the address to open from a host setting, or nothing when no usable host is left. One
// scheme at most is removed, whatever its letter case, and anything after the host is kept.
std::optional<std::string> ZYROsdTopBarSettingAboutView::websiteURL(std::string host) {
    // Always the secure scheme, whatever scheme the setting was written with.
    for (std::string_view scheme : {"https://", "http://"}) {
        if (host.size() >= scheme.size() &&
            std::equal(scheme.begin(), scheme.end(), host.begin(),
                       [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
            host.erase(0, scheme.size());
            break;
        }
    }
    // Rejects spaces, control characters and 0x7f. The cast matters: with a signed char, bytes
    // from 0x80 up are negative and would count as below 0x20.
    const bool unprintable = std::any_of(host.begin(), host.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
    });
    // A leading slash means the setting held a path with no host before it.
    if (host.empty() || host.front() == '/' || unprintable) return std::nullopt;
    return kWebScheme + host;
}

void ZYROsdTopBarSettingAboutView::openWebsite() {
    // An array that is not filled yet gives an empty host, which websiteURL() refuses.
    const std::string host = contactCellDataSourceArray_.size() > kWebsiteRow
                                 ? contactCellDataSourceArray_[kWebsiteRow].contentString()
                                 : std::string();
    auto url = websiteURL(host);
    if (!url) {
        fnd::consoleLog("ZYROsdTopBarSettingAboutView: no web site to open (%@ is not a host name)",
                        kZYRMakerWebHostKey);
        return;
    }
    ui::Application::openURL(*url);
}

void ZYROsdTopBarSettingAboutView::sendEmail() {
    ZYR_ASSERT_MAIN_THREAD();
    auto mail = mailControllerFactory_ ? mailControllerFactory_() : std::make_shared<ZYRMailController>();
    if (!mail) return;
    auto* window = ui::Window::keyWindow();
    mail->setRootViewController(window ? window->rootViewController() : nullptr);
    // The recipient is read at the tap from the support key, while the row shows the info key's
    // text.
    mail->sendMailTo(setting(kZYRMakerSupportMailKey), kMailSubject, "");
}

void ZYROsdTopBarSettingAboutView::backButtonAction() {
    analytics::logEvent("FPV_ZYROsdTopBarSettingAboutView_backButtonAction");
}

// ---- rows

std::vector<ZYRSettingsSection> ZYROsdTopBarSettingAboutView::sections() {
    // The closures capture this, so the sections must not be used after the page is gone.
    ZYRSettingsSection versions;
    versions.list = [this] { return versionRows(); };
    versions.header = ZYRSettingsSectionEdge::titled("About_version");
    versions.footer = ZYRSettingsSectionEdge::fixed(0);
    ZYRSettingsSection contacts;
    contacts.list = [this] { return contactRows(); };
    contacts.header = ZYRSettingsSectionEdge::titled("About_contact");
    // A function and not a fixed value, so the screen type is looked up when the height is asked
    // for: 0 on the pad, 60 elsewhere.
    contacts.footer.height = [] { return UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad ? 0 : kContactFooterHeight; };
    return {std::move(versions), std::move(contacts)};
}

std::vector<ZYRSettingsRow> ZYROsdTopBarSettingAboutView::versionRows() {
    std::vector<ZYRSettingsRow> rows;
    auto height = [this] { return versionRowHeight_ > 0 ? versionRowHeight_ : settingsStyle().rowHeight; };
    for (const auto& version : ZYRMainModelManager::sharedInstance()->displayVersions()) {
        // Runs later, when a cell is filled, so version is captured by value.
        auto configure = [this, version](ui::TableViewCell& c) {
            auto* cell = dynamic_cast<ZYROsdTopBarVersionCell*>(&c);
            if (!cell || !version) return;
            if (auto title = cell->titleLabel()) {
                // An unknown type sets an empty title, so a reused cell does not keep another
                // module's name.
                auto key = senderTypeDictionary_.find(std::to_string(version->type()));
                title->setText(key != senderTypeDictionary_.end() ? ui::localizedString(key->second) : std::string());
            }
            showPair(cell->versionName2(), cell->versionValue2(), version->firmwareVersion(), "fv",
                     version->type() == kAppType ? std::string::npos : kModuleVersionLength);
            showPair(cell->versionName3(), cell->versionValue3(), version->loaderVersion(), "lv", kModuleVersionLength);
        };
        rows.push_back(ZYRSettingsRow::custom(kZYROsdTopBarVersionCell, configure).tall(height));
    }
    return rows;
}

std::vector<ZYRSettingsRow> ZYROsdTopBarSettingAboutView::contactRows() {
    std::vector<ZYRSettingsRow> rows;
    auto height = [this] { return contactRowHeight_ > 0 ? contactRowHeight_ : settingsStyle().rowHeight; };
    for (std::size_t row = 0; row < contactCellDataSourceArray_.size(); ++row) {
        const auto& model = contactCellDataSourceArray_[row];
        // The text is copied into the closure, so the row does not depend on the array element
        // staying in place.
        auto contact = ZYRSettingsRow::contact(ZYRSettingsText::fixed(model.cellNameString()),
                                               [value = model.contentString()] { return value; })
                           .tall(height);
        // Rows other than the web and mail ones get no tap handler here, the phone row among them.
        if (row == kWebsiteRow)
            contact.tapped = [this] {
                analytics::logEvent("FPV_GeneralSettings_Other_About_Button_Website");
                openWebsite();
            };
        else if (row == kEmailRow)
            contact.tapped = [this] {
                analytics::logEvent("FPV_GeneralSettings_Other_About_Button_Email");
                sendEmail();
            };
        rows.push_back(std::move(contact));
    }
    return rows;
}
