#include "community/account/ZYRUserCenterModel.h"

fnd::Value ZYRUserCenterModel::getNotNullStringWithString(const fnd::Value* value) {
    if (!value || value->type() == fnd::Value::Type::Null) return fnd::Value(std::string());
    return *value;
}

const fnd::Value* ZYRUserCenterModel::valueForKeyPath(const fnd::Dictionary& attributes, const std::string& keyPath) {
    const fnd::Dictionary* level = &attributes;
    std::string::size_type start = 0;
    for (;;) {
        const auto dot = keyPath.find('.', start);
        const fnd::Value* value = level->find(std::string_view(keyPath).substr(start, dot - start));
        if (dot == std::string::npos || !value) return value;
        if (!value->isDictionary()) return nullptr;
        level = &value->dictionary();
        start = dot + 1;
    }
}

long long ZYRUserCenterModel::integerField(const fnd::Dictionary& attributes, const std::string& keyPath) {
    const fnd::Value value = getNotNullStringWithString(valueForKeyPath(attributes, keyPath));
    return value.isNumber() || value.isString() ? value.toInt() : 0;
}

std::string ZYRUserCenterModel::stringField(const fnd::Dictionary& attributes, const std::string& keyPath) {
    const fnd::Value value = getNotNullStringWithString(valueForKeyPath(attributes, keyPath));
    return value.isString() ? value.string() : std::string();
}
