/*
 * Turns a queue kind into a queue once, at construction, and holds it for the object's life.
 */
#include "ZYRMidware/ZYRDispatchObject.h"

namespace {
dispatch::QueuePtr makeQueue(const std::string& name, dispatch::QueueKind type) {
    switch (type) {
    case dispatch::QueueKind::Concurrent:
        return dispatch::createConcurrentQueue(name);
    case dispatch::QueueKind::Main:
        // The main queue already exists, so the name goes unused.
        return dispatch::mainQueue();
    case dispatch::QueueKind::Serial:
        break;
    }
    // Serial breaks out to here, so the function returns a queue on every path.
    return dispatch::createSerialQueue(name);
}
}  // namespace

ZYRDispatchObject::ZYRDispatchObject(const std::string& name, dispatch::QueueKind type)
    : dispatchQueue_(makeQueue(name, type)) {}
