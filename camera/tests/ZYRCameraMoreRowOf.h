#pragma once
// The row of a "more" setting by name (a test failure when it is missing).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/settings/ZYRCameraSettingObject.h"

inline unsigned moreRowOf(const std::vector<ZYRCameraSettingObjectPtr>& objects, const std::string& name) {
    for (unsigned i = 0; i < objects.size(); ++i)
        if (objects[i]->name() == name) return i;
    ADD_FAILURE() << name;
    return 0;
}
