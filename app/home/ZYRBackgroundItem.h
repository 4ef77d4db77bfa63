#pragma once
// One photograph of the home screen's slide show and its captions, and the
// list they come from: ".bgInfo.plist" in Documents when it exists, else the
// bundle's "bgInfo.plist" (an array of dictionaries with "imageName",
// "state", "location", "user" and "device"). A photograph is the Documents
// file of that name, else the bundle resource of that base name and
// extension. The list is a file anyone may write: a name that is not a plain
// file name ("/" inside, "..") leaves its entry out, so nothing outside
// Documents and the bundle is read.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Value.h"
#include "ui/Image.h"

class ZYRBackgroundItem {
public:
    // Nil when the photograph is found neither in Documents nor in the bundle.
    static std::shared_ptr<ZYRBackgroundItem> backgroundItemWithDictionary(const fnd::Value& dictionary);
    // The items of the list in order, leaving out those that yield none;
    // nullopt when neither list file can be read.
    static std::optional<std::vector<std::shared_ptr<ZYRBackgroundItem>>> loadList();
    // Where a photograph of that name is, "" when nowhere (or not a plain name).
    static std::string pathForImageName(const std::string& imageName);

    static constexpr const char* kDocumentsListName = ".bgInfo.plist";
    static constexpr const char* kBundleListName = "bgInfo";

    const std::string& imageURL() const { return imageURL_; }
    // A different file drops the loaded image.
    void setImageURL(const std::string& path);
    // Loaded from imageURL on first read and kept.
    ui::ImagePtr image();
    bool isImageLoaded() const { return image_ != nullptr; }

    std::string imageName;  // as the list names it
    std::string stateString;
    std::string locationString;
    std::string userName;
    std::string deviceName;

private:
    std::string imageURL_;
    ui::ImagePtr image_;
};
