#include "remote/ZYRRCModel.h"

#include <cstring>

ZYRRCModel ZYRRCModel::modelWithIDName(const RCIdentity& record) {
    const char* begin = record.rcName;
    const void* zero = std::memchr(begin, 0, sizeof record.rcName);
    const std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - begin) : sizeof record.rcName;
    return ZYRRCModel(record.rcID, std::string(begin, n), std::nullopt);
}
