/*
 * Reads the slide show's list and turns each entry into an item that names an existing photograph.
 * loadList chooses the list, backgroundItemWithDictionary checks one entry and fills the captions,
 * and pathForImageName decides which file stands for the name. Reading the list loads no picture:
 * an item starts with a path, image() loads the file on first use, and setImageURL drops it when
 * the path changes.
 */
#include "app/home/ZYRBackgroundItem.h"

#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "fnd/PropertyList.h"

namespace {
// A missing key and a value of another type both read as "", so a bad caption does not cost the
// photograph its place.
std::string bgStringOf(const fnd::Value& dictionary, const char* key) {
    const fnd::Value* v = dictionary.dictionary().find(key);
    return v && v->isString() ? v->string() : std::string();
}
}  // namespace

std::string ZYRBackgroundItem::pathForImageName(const std::string& imageName) {
    if (!fnd::files::isPlainFileName(imageName)) return {};
    std::string inDocuments = fnd::files::join(fnd::container::documentsPath(), imageName);
    if (fnd::files::exists(inDocuments) && !fnd::files::isDirectory(inDocuments)) return inDocuments;
    return fnd::bundle::pathForResource(fnd::files::deletingPathExtension(imageName),
                                        fnd::files::pathExtension(imageName));
}

std::shared_ptr<ZYRBackgroundItem> ZYRBackgroundItem::backgroundItemWithDictionary(const fnd::Value& dictionary) {
    if (!dictionary.isDictionary()) return nullptr;
    std::string name = bgStringOf(dictionary, "imageName");
    if (!name.empty() && !fnd::files::isPlainFileName(name)) {
        fnd::consoleLog("bgInfo: \"%@\" is not a plain file name; entry left out", fnd::printable(name));
        return nullptr;
    }
    std::string path = pathForImageName(name);
    if (path.empty()) return nullptr;
    auto item = std::make_shared<ZYRBackgroundItem>();
    item->imageName = name;
    item->setImageURL(path);
    item->stateString = bgStringOf(dictionary, "state");
    item->locationString = bgStringOf(dictionary, "location");
    item->userName = bgStringOf(dictionary, "user");
    item->deviceName = bgStringOf(dictionary, "device");
    return item;
}

std::optional<std::vector<std::shared_ptr<ZYRBackgroundItem>>> ZYRBackgroundItem::loadList() {
    std::optional<fnd::Value> list;
    std::string documentsList = fnd::files::join(fnd::container::documentsPath(), kDocumentsListName);
    if (fnd::files::exists(documentsList)) list = fnd::plist::readFile(documentsList);
    // A Documents list that gives no value falls back to the bundle's. One that reads well but is
    // not an array does not: the test below then returns nullopt.
    if (!list) {
        std::string bundleList = fnd::bundle::pathForResource(kBundleListName, "plist");
        if (!bundleList.empty()) list = fnd::plist::readFile(bundleList);
    }
    if (!list || !list->isArray()) return std::nullopt;
    std::vector<std::shared_ptr<ZYRBackgroundItem>> items;
    for (const auto& entry : list->array())
        if (auto item = backgroundItemWithDictionary(entry)) items.push_back(std::move(item));
    return items;
}

void ZYRBackgroundItem::setImageURL(const std::string& path) {
    if (path == imageURL_) return;
    imageURL_ = path;
    image_.reset();
}

ui::ImagePtr ZYRBackgroundItem::image() {
    // While image_ is still null, each call tries the file again.
    if (!image_ && !imageURL_.empty()) image_ = ui::Image::fromFile(imageURL_);
    return image_;
}
