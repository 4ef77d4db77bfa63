/*
 * Builds log entries and renders them as text. The tag-and-content constructor and the factory
 * both end in the constructor that takes a date, so the fields are set in one place.
 */
#include "ZYRMidware/ZYRTool/ZYRLogObject.h"

#include "ZYRMidware/ZYRTool/ZYRDateTool.h"
#include "fnd/Format.h"

ZYRLogObject::ZYRLogObject(std::string tag, std::string content)
    : ZYRLogObject(std::move(tag), std::move(content), fnd::Date::now()) {}

ZYRLogObject::ZYRLogObject(std::string tag, std::string content, fnd::Date date)
    : tag_(std::move(tag)), content_(std::move(content)), date_(date) {}

std::shared_ptr<ZYRLogObject> ZYRLogObject::objectWithTag(std::string tag, std::string content) {
    return std::make_shared<ZYRLogObject>(std::move(tag), std::move(content));
}

std::string ZYRLogObject::toString() const {
    // Ends in a newline, so rendered entries can be joined without a separator; toNoDateString
    // adds none.
    if (!tag_.empty()) return fnd::format("%@ <%@>: %@\n", logString(date_), tag_, content_);
    return fnd::format("%@: %@\n", logString(date_), content_);
}

std::string ZYRLogObject::toNoDateString() const {
    if (!tag_.empty()) return fnd::format("<%@>: %@", tag_, content_);
    return content_;
}
