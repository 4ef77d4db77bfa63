/*
 * Ties a manual's record to its PDF on disk. The stored value is cut to its last component and
 * joined to the academy folder at each use, so "x/a.pdf" resolves to "a.pdf" in that folder.
 */
#include "community/academy/ZYRCollegeDocumentModel.h"

#include "fnd/Files.h"

std::string ZYRCollegeDocumentModel::localFileFullPath() const {
    if (localFilePath_.empty()) return {};
    const std::string name = fnd::files::lastPathComponent(localFilePath_);
    // A name from a file anyone may write stays inside the academy folder.
    if (!fnd::files::isPlainFileName(name)) return {};
    return fnd::files::join(getCollegePath(), name);
}

bool ZYRCollegeDocumentModel::hasLocalFile() const {
    // An empty path means no usable name, and a directory of that name does not count as the PDF.
    const std::string path = localFileFullPath();
    return !path.empty() && fnd::files::exists(path) && !fnd::files::isDirectory(path);
}

fnd::Dictionary ZYRCollegeDocumentModel::encodeWithCoder() const {
    fnd::Dictionary d = ZYRCollegeContentModel::encodeWithCoder();
    d.set(kZYRCollegeLocalFilePathKey, localFilePath_);
    return d;
}

std::shared_ptr<ZYRCollegeDocumentModel> ZYRCollegeDocumentModel::initWithCoder(const fnd::Value& coded) {
    if (!coded.isDictionary()) return nullptr;
    const fnd::Dictionary& d = coded.dictionary();
    if (d[kZYRCollegeClassKey].toString() != "ZYRCollegeDocumentModel") return nullptr;
    auto model = std::make_shared<ZYRCollegeDocumentModel>();
    if (!model->decodeCommon(d)) return nullptr;
    if (const fnd::Value* path = d.find(kZYRCollegeLocalFilePathKey); path && path->isString()) {
        model->localFilePath_ = path->string();
        // The status is worked out from the disk, not read back here, so a record whose PDF is
        // gone keeps the default 0.
        if (model->hasLocalFile()) model->status_ = kZYRCollegeDocDownloaded;
    }
    return model;
}
