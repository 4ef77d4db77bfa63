/*
 * Turns a device type byte into its log label by using it as an index, so the table's order is the
 * mapping.
 */
#include "protocol/commands/NSString+RemoteLog.h"

std::string tagWithSendType(std::uint8_t type) {
    static const char* const kLabels[] = {
        "Device0", "相机",     "App",        "主控",   "云台",           "中心板",          "遥控",
        "Wifi",    "天空编码器", "天空无线",   "PC",     "电池",           "电调",            "地面编码器",
        "地面无线", "串并转换(天空)", "串并转换(地面)", "单目", "双目",
    };
    if (type < sizeof(kLabels) / sizeof(kLabels[0])) return kLabels[type];
    return "未知";
}
