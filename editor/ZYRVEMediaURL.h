#pragma once
// The movie or sound an editor URL names: a file's path or URL as it is, a
// library URL as its asset's file (as the phone's URL assets read them).

#include <memory>
#include <string>

#include "av/Asset.h"

// None when the library has no such asset or the file does not open.
std::shared_ptr<av::Asset> ZYRVEOpenMediaURL(const std::string& url);
