#pragma once
// The editor's film templates, loaded once. Until the editor's screens
// arrive it knows no template, so the album keeps its edit action hidden.

#include <memory>
#include <string>
#include <vector>

struct ZYRVETemplate {
    std::string identifier;
    std::string name;
};

class ZYRVETemplateLoader {
public:
    // The one loader, made (and its list loaded) on first use. Main thread.
    static std::shared_ptr<ZYRVETemplateLoader> defaultLoader();

    const std::vector<ZYRVETemplate>& templates() const { return templates_; }

private:
    std::vector<ZYRVETemplate> templates_;
};
