#pragma once
// The application container: every file the application writes lives under
// one folder with Documents/, Library/Caches/, Library/Preferences/,
// Library/Application Support/ and tmp/. Default: $XDG_DATA_HOME/zyrpilot
// (~/.local/share/zyrpilot); --home DIR chooses another.

#include <cstdint>
#include <string>

namespace fnd::container {

// Sets the container folder and creates its sub-folders.
void setHome(const std::string& path);
// The container folder (the default one when none was set).
const std::string& home();
std::string defaultHome();

std::string documentsPath();
std::string cachesPath();
std::string preferencesPath();
std::string applicationSupportPath();
std::string tmpPath();
// Folder where accessory-side sockets are published (tmp/accessories).
std::string accessoryRuntimePath();

}  // namespace fnd::container

namespace fnd::bundle {

// Folder of the bundle resources (the tree's resources/ folder, found from
// ZYR_RESOURCE_DIR, beside the executable, or the source tree).
const std::string& resourcePath();
void setResourcePath(const std::string& path);
// Full path of a resource by name and type ("ParamList", "plist"), or ""
// when there is none. A name that already carries the type is accepted.
std::string pathForResource(const std::string& name, const std::string& type);
// "CFBundleVersion" and the other info values.
std::string infoValue(const std::string& key);

}  // namespace fnd::bundle
