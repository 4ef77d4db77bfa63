#pragma once
// The editor's film templates from the bundle's "AudioTemplate.plist", read
// once when the loader is made; a change of the resource shows at the next
// start. Main thread.

#include <memory>
#include <vector>

#include "editor/ZYRVETemplateModel.h"
#include "fnd/Value.h"

class ZYRVETemplateLoader {
public:
    using Templates = std::vector<std::shared_ptr<ZYRVETemplateModel>>;

    // Loads the list at once.
    ZYRVETemplateLoader();

    // The one loader, made on first use.
    static std::shared_ptr<ZYRVETemplateLoader> defaultLoader();

    // Replaces the list with the resource's templates, in its order; a
    // missing or unreadable resource leaves it empty.
    void loadTempleteList();
    // The list itself, not a copy.
    Templates& getTemplates() { return templateArray_; }
    // The template's segments from the resource's entries: each entry opens
    // a segment of its type up to the next entry's start or the music's end;
    // the stretch before the first start is of type 0.
    static void loadSegmentsFromPlist(ZYRVETemplateModel& model, const fnd::Array& segments);
    // Seconds rounded to the nearest 1/600 s.
    static double clipToCMTime(double seconds);

private:
    Templates templateArray_;
};
