#pragma once
// The general settings' "About" page: the versions of the application and
// of every connected module (reloaded by the main model manager when they
// have been fetched) and the maker's contact points. It lives in the general
// settings panel's layout with its table ("settingTableView") and sets
// itself up once that layout is connected.

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRView.h"
#include "flightkit/ZYROsdTopBarSetting_AboutViewTableViewCellModel.h"
#include "flightkit/ZYRSettingsTable.h"
#include "ui/TableView.h"

class ZYRMailController;
class ZYRVersionTableView;

inline constexpr const char kZYROsdTopBarSettingAboutView[] = "ZYROsdTopBarSettingAboutView";

// The maker's contact points: settings with defaults in "ZYRConfig.plist".
inline constexpr const char* kZYRMakerWebHostKey = "ZYRMakerWebHost";
inline constexpr const char* kZYRMakerInfoMailKey = "ZYRMakerInfoMail";
inline constexpr const char* kZYRMakerPhoneKey = "ZYRMakerPhone";
inline constexpr const char* kZYRMakerSupportMailKey = "ZYRMakerSupportMail";

class ZYROsdTopBarSettingAboutView : public ZYRView, public ZYRSettingsTable {
public:
    using MailControllerFactory = std::function<std::shared_ptr<ZYRMailController>()>;

    ZYROsdTopBarSettingAboutView();
    explicit ZYROsdTopBarSettingAboutView(const ui::Rect& frame);
    ~ZYROsdTopBarSettingAboutView() override;
    std::string className() const override { return kZYROsdTopBarSettingAboutView; }
    void registerOutlets(ui::OutletRegistry& r) override;
    // initWithCoder: the page is set up once its layout is connected.
    void awakeFromLayout() override;

    std::shared_ptr<ui::TableView> settingTableView() const { return settingTableView_.lock(); }
    const std::vector<ZYROsdTopBarSetting_AboutViewTableViewCellModel>& contactCellDataSourceArray() const {
        return contactCellDataSourceArray_;
    }
    // Decimal device type -> string-table key of the module's name.
    const std::map<std::string, std::string>& senderTypeDictionary() const { return senderTypeDictionary_; }

    void setupCustomUI();
    void loadSenderTypeDictiory();
    void updateDataSourceForTableView();
    void sendEmail();
    void backButtonAction();
    // The maker's web site over https: "https://" and the host name (a scheme
    // written into the setting is dropped); nullopt without a host name.
    static std::optional<std::string> websiteURL(std::string host);

    // Where each mail's controller comes from (tests give a stand-in).
    void setMailControllerFactory(MailControllerFactory factory) { mailControllerFactory_ = std::move(factory); }

private:
    // The versions of the application and the modules, then the contacts.
    std::vector<ZYRSettingsSection> sections();
    std::vector<ZYRSettingsRow> versionRows();
    std::vector<ZYRSettingsRow> contactRows();
    void openWebsite();

    std::weak_ptr<ui::TableView> settingTableView_;
    std::vector<ZYROsdTopBarSetting_AboutViewTableViewCellModel> contactCellDataSourceArray_;
    std::map<std::string, std::string> senderTypeDictionary_;
    MailControllerFactory mailControllerFactory_;
    // What the main model manager reloads (it holds it weakly).
    std::shared_ptr<ZYRVersionTableView> versionTableReloader_;
    double versionRowHeight_ = 0;
    double contactRowHeight_ = 0;
};
