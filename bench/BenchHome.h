#pragma once
// A benchmark's own container: a fresh folder under /tmp as the home, with
// its Documents and tmp folders, and the log kept off the console.

#include <cstdlib>
#include <string>

#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "fnd/Container.h"
#include "fnd/Files.h"

namespace bench {

// The folder; empty when it could not be made.
inline std::string makeHome(const std::string& name) {
    std::string folder = "/tmp/" + name + ".XXXXXX";
    if (!mkdtemp(folder.data())) return {};
    fnd::container::setHome(folder);
    fnd::files::createDirectories(fnd::container::documentsPath());
    fnd::files::createDirectories(fnd::container::tmpPath());
    ZYRLogCenter::defaultCenter()->setIsLogToConsole(false);
    return folder;
}

}  // namespace bench
