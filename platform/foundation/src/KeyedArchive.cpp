/*
 * Wraps a dictionary in a small envelope, a format name, a version number and the payload under
 * "root", and stores it as a binary property list. Reading reverses this and yields nothing unless
 * every part of the envelope matches. The two file functions only put file access around the
 * in-memory pair, so both routes go through the same checks.
 */
#include "fnd/KeyedArchive.h"

#include "fnd/Files.h"
#include "fnd/PropertyList.h"

namespace fnd::archive {

namespace {
constexpr const char* kFormatKey = "$format";
constexpr const char* kFormatName = "zyr.archive";
constexpr const char* kVersionKey = "$version";
constexpr std::int64_t kVersion = 1;
constexpr const char* kRootKey = "root";
}  // namespace

Data archive(const Dictionary& root) {
    Dictionary top;
    top.set(kFormatKey, Value(kFormatName));
    top.set(kVersionKey, Value(static_cast<long long>(kVersion)));
    top.set(kRootKey, Value(root));
    return plist::serialize(Value(std::move(top)), plist::Format::Binary);
}

std::optional<Dictionary> unarchive(ByteView bytes) {
    auto top = plist::parse(bytes);
    if (!top || !top->isDictionary()) return std::nullopt;
    const Value& format = (*top)[kFormatKey];
    const Value& version = (*top)[kVersionKey];
    const Value& root = (*top)[kRootKey];
    if (!format.isString() || format.string() != kFormatName) return std::nullopt;
    // The match is exact: an archive marked 2 is refused here, so raising kVersion makes existing
    // files unreadable.
    if (!version.isInteger() || version.toInt() != kVersion) return std::nullopt;
    if (!root.isDictionary()) return std::nullopt;
    return root.dictionary();
}

bool writeFile(const std::string& path, const Dictionary& root) {
    const Data bytes = archive(root);
    return files::writeAtomically(path, bytes.view());
}

std::optional<Dictionary> readFile(const std::string& path) {
    auto bytes = files::readAll(path);
    if (!bytes) return std::nullopt;
    return unarchive(bytes->view());
}

}  // namespace fnd::archive
