#pragma once
// The base of every record built from a community reply, and the rule its
// fields are read by: a key path (dots allowed) through
// getNotNullStringWithString; no conversion beyond an integer field taking a
// number or a numeric string (0 otherwise).

#include <string>

#include "fnd/Value.h"

class ZYRUserCenterModel {
public:
    ZYRUserCenterModel() = default;
    // The base reads nothing; each record reads its own fields.
    explicit ZYRUserCenterModel(const fnd::Dictionary& /*attributes*/) {}
    virtual ~ZYRUserCenterModel() = default;

    // The empty string for none or JSON null, else the value unchanged.
    static fnd::Value getNotNullStringWithString(const fnd::Value* value);
    virtual void printObjectDescription() const {}

protected:
    // The value at `keyPath` ("a.b" looks into nested objects), none when absent.
    static const fnd::Value* valueForKeyPath(const fnd::Dictionary& attributes, const std::string& keyPath);
    static long long integerField(const fnd::Dictionary& attributes, const std::string& keyPath);
    // A string field: the text, empty when missing or null; a value of
    // another type is not converted (empty as well).
    static std::string stringField(const fnd::Dictionary& attributes, const std::string& keyPath);
};
