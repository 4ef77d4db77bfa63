#pragma once
// The base of every record built from a community reply, and the one rule
// its fields are read by: the value at a key path (dots allowed) through
// getNotNullStringWithString, then
// - int (32-bit): a number truncated toward zero and held within the 32-bit
//   range; a string as intValue reads it (leading blanks, an optional sign,
//   the digits up to the first other character, held at INT_MIN/INT_MAX);
//   true 1; anything else 0;
// - float: a number as it is, a string by its longest leading decimal
//   number, else 0;
// - BOOL: a non-zero number or true; a string that, after leading blanks,
//   an optional sign and leading zeros, begins with Y, y, T, t or 1-9;
// - string: the value unconverted (a number stays a number; the empty
//   string for none or null).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Error.h"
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

    // The records of a reply's list, in its order: each object element read
    // as a Record; other elements, or a list that is not an array, give none.
    template <class Record>
    static std::vector<std::shared_ptr<const Record>> recordsOf(const fnd::Value& items) {
        std::vector<std::shared_ptr<const Record>> records;
        records.reserve(items.array().size());
        for (const fnd::Value& item : items.array())
            if (item.isDictionary()) records.push_back(std::make_shared<const Record>(item.dictionary()));
        return records;
    }

    // A list request's completion: its "items" as Records to `block`, or the
    // error and none.
    template <class Record, class Block>
    static auto itemsReply(Block block) {
        return [block = std::move(block)](const fnd::Dictionary& reply, const std::optional<fnd::Error>& error) {
            if (!block) return;
            if (error) return block({}, error);
            block(recordsOf<Record>(reply["items"]), std::nullopt);
        };
    }

    // The rule above for one value (already through getNotNullStringWithString).
    static int int32Value(const fnd::Value& value);
    static float floatValue(const fnd::Value& value);
    static bool boolValue(const fnd::Value& value);

protected:
    // The value at `keyPath` ("a.b" looks into nested objects), none when absent.
    static const fnd::Value* valueForKeyPath(const fnd::Dictionary& attributes, const std::string& keyPath);
    // The fields by the rule above.
    static fnd::Value valueField(const fnd::Dictionary& attributes, const std::string& keyPath);
    static int int32Field(const fnd::Dictionary& attributes, const std::string& keyPath);
    static float floatField(const fnd::Dictionary& attributes, const std::string& keyPath);
    static bool boolField(const fnd::Dictionary& attributes, const std::string& keyPath);
    // The int rule, for callers that hold the result in a wider type.
    static long long integerField(const fnd::Dictionary& attributes, const std::string& keyPath);
    // A field that must be a text (a token, a message): the text, empty when
    // missing, null or of another type (never converted).
    static std::string stringField(const fnd::Dictionary& attributes, const std::string& keyPath);
};
