#pragma once
// One entry of the log centre: a tag ("" for untagged entries), the text and
// the moment it was made. Immutable.

#include <memory>
#include <string>

#include "fnd/Date.h"

class ZYRLogObject {
public:
    // Dated now.
    ZYRLogObject(std::string tag, std::string content);
    ZYRLogObject(std::string tag, std::string content, fnd::Date date);
    static std::shared_ptr<ZYRLogObject> objectWithTag(std::string tag, std::string content);

    const std::string& tag() const { return tag_; }
    const std::string& content() const { return content_; }
    fnd::Date date() const { return date_; }

    // "<date> <tag>: content\n", or "<date>: content\n" without a tag.
    std::string toString() const;
    // "<tag>: content", or the content alone without a tag.
    std::string toNoDateString() const;

private:
    std::string tag_;
    std::string content_;
    fnd::Date date_;
};
