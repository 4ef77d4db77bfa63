#include "editor/ZYRVETemplateLoader.h"

#include <cstdint>
#include <string>
#include <utility>

#include "av/Asset.h"
#include "av/Time.h"
#include "editor/ZYRVEModel.h"
#include "editor/ZYRVESingleThumbnail.h"
#include "fnd/Container.h"
#include "fnd/PropertyList.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "ui/Image.h"

namespace {

constexpr const char* kTemplateResource = "AudioTemplate";

// "file://" and the path. The readers of file URLs (av::filePathOfURL)
// decode escapes and take any other character as it is, so only a percent
// sign of the path needs one.
std::string fileURLOfPath(const std::string& path) {
    std::string url = "file://";
    for (const char c : path) url += c == '%' ? std::string("%25") : std::string(1, c);
    return url;
}

// The bundle file of a "name.ext" entry, "" when there is none. A name with
// a folder in it is no bundle file of ours.
std::string bundleFilePath(const std::string& fileName) {
    if (fileName.empty() || fileName.find('/') != std::string::npos) return {};
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos || dot == 0) return fnd::bundle::pathForResource(fileName, "");
    return fnd::bundle::pathForResource(fileName.substr(0, dot), fileName.substr(dot + 1));
}

// The cover as the clip's one thumbnail, none without the picture.
ZYRVEClipModel::Thumbnails coverThumbnails(const fnd::Value& name) {
    if (!name.isString() || name.string().empty()) return {};
    auto image = ui::Image::named(name.string());
    if (!image) return {};
    auto thumbnail = std::make_shared<ZYRVESingleThumbnail>();
    thumbnail->setThumbnailSize(image->size());
    thumbnail->setImage(std::move(image));
    return {std::move(thumbnail)};
}

}  // namespace

ZYRVETemplateLoader::ZYRVETemplateLoader() { loadTempleteList(); }

std::shared_ptr<ZYRVETemplateLoader> ZYRVETemplateLoader::defaultLoader() {
    ZYR_ASSERT_MAIN_THREAD();
    return fnd::singleton<ZYRVETemplateLoader>();
}

void ZYRVETemplateLoader::loadTempleteList() {
    Templates templates;
    const std::string path = fnd::bundle::pathForResource(kTemplateResource, "plist");
    const auto root = path.empty() ? std::nullopt : fnd::plist::readFile(path);
    if (root && root->isArray()) {
        for (const auto& entry : root->array()) {
            if (!entry.isDictionary()) continue;
            const auto& dict = entry.dictionary();
            auto model = std::make_shared<ZYRVETemplateModel>();
            auto music = std::make_shared<ZYRVEModel>(ZYRVELocationTypeBundle, ZYRVEResourceTypeAudio);
            auto clip = std::make_shared<ZYRVEClipModel>();
            clip->setSourceObject(music);
            model->setSorceClip(clip);
            model->setTemplateName(dict["title"].isString() ? dict["title"].string() : std::string());

            const auto& fileName = dict["bundle_file_name"];
            const std::string musicPath = fileName.isString() ? bundleFilePath(fileName.string()) : std::string();
            if (musicPath.empty()) continue;

            music->setUrl(fileURLOfPath(musicPath));
            // A file that is no media gives a music of no length, not a failure.
            const auto asset = av::Asset::open(musicPath);
            const double length = asset ? asset->duration().seconds() : 0.0;
            clip->setClipStartTime(0);
            clip->setClipEndTime(length);
            music->setDuration(length);

            clip->setThumbnails(coverThumbnails(dict["bundle_thumbnail"]));
            if (const auto& segments = dict["segments"]; segments.isArray()) loadSegmentsFromPlist(*model, segments.array());

            model->setTemplateIndex(static_cast<std::int32_t>(templates.size()));
            templates.push_back(std::move(model));
        }
    }
    templateArray_ = std::move(templates);
}

void ZYRVETemplateLoader::loadSegmentsFromPlist(ZYRVETemplateModel& model, const fnd::Array& entries) {
    ZYRVETemplateModel::Segments segments;
    double boundary = 0;
    std::uint32_t type = 0;
    for (const auto& entry : entries) {
        if (!entry.isDictionary()) continue;
        const double start = clipToCMTime(entry["start"].toDouble());
        const auto kind = static_cast<std::uint32_t>(entry["type"].toInt());
        if (start - boundary > 0) segments.push_back(std::make_shared<ZYRVETemplateSegment>(type, boundary, start - boundary));
        // A start at or before the boundary still moves it: segments may overlap.
        type = kind;
        boundary = start;
    }
    const double end = model.sorceClip() ? model.sorceClip()->clipEndTime() : 0.0;
    if (end - boundary > 0) segments.push_back(std::make_shared<ZYRVETemplateSegment>(type, boundary, end - boundary));
    model.setSegments(std::move(segments));
}

double ZYRVETemplateLoader::clipToCMTime(double seconds) { return av::Time::makeWithSeconds(seconds, ZYRVEMediaTime::kTimescale).seconds(); }
