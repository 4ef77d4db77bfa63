#pragma once
// What the store tests share: the log text a call leaves, and the check of
// an accessor's single-value writes (each logs its value and writes; without
// a record each logs its own line, answers NO and changes nothing).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "VEKernel/Store/VEEntityAccessor.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "persistence/ZYRManagedObjectContext.h"

namespace veaccessortest {

inline const std::string kProject = "6F1C2D3E-4B5A-4C6D-8E7F-0123456789AB";
inline const std::string kOtherProject = "0A1B2C3D-0000-4000-8000-000000000000";

// What the log centre took in while `body` ran.
inline std::string logOf(const std::function<void()>& body) {
    ZYRLogCenter::defaultCenter()->reloadLogString();
    body();
    return ZYRLogCenter::defaultCenter()->logContent();
}

struct SingleValueWrite {
    std::function<bool(const VEEntityAccessor::Entity&)> write;
    const char* stored;   // the log line with the value written
    const char* missing;  // the log line without a record
};

inline void expectSingleValueWrites(const std::vector<SingleValueWrite>& cases, const ZYRManagedObjectContext& context,
                                    const VEEntityAccessor::Entity& record) {
    for (const auto& c : cases) {
        bool answer = true;
        const std::string log = logOf([&] { answer = c.write(nullptr); });
        EXPECT_FALSE(answer) << c.missing;
        EXPECT_NE(log.find(c.missing), std::string::npos) << log;
        EXPECT_FALSE(context.hasChanges()) << c.missing;
    }
    for (const auto& c : cases) {
        bool answer = false;
        const std::string log = logOf([&] { answer = c.write(record); });
        EXPECT_TRUE(answer) << c.stored;
        EXPECT_NE(log.find(c.stored), std::string::npos) << log;
    }
}

}  // namespace veaccessortest
