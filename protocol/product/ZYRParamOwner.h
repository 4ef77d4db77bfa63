/*
 * Defines an interface for reading, writing and watching parameters by name, with a default body
 * for each operation. The queries answer false or an empty value, and the reads and writes return
 * at once. ZYRDevice inherits these defaults, and a module that has parameters of its own would
 * override them.
 */
#pragma once
// What a module could offer for its own parameters. The modules of this
// system answer nothing here: parameters are reached through the store.

#include <functional>
#include <memory>
#include <string>

#include "fnd/Data.h"
#include "fnd/Observation.h"
#include "fnd/Value.h"

class ZYRParamOwner {
public:
    using DataCompletion = std::function<void(const fnd::Data& data, bool ok)>;
    using NumberCompletion = std::function<void(const fnd::Value& number, bool ok)>;

    // Virtual, so that deleting through a pointer to this interface destroys the whole device.
    virtual ~ZYRParamOwner() = default;
    virtual bool hasParam(const std::string& name) const { (void)name; return false; }
    virtual bool hasValueInParam(const std::string& name) const { (void)name; return false; }
    // An empty result carries no ok flag, so it cannot be told from empty data; hasValueInParam
    // answers that question.
    virtual fnd::Data currentDataInParam(const std::string& name) const { (void)name; return {}; }
    virtual fnd::Value currentNumberInParam(const std::string& name) const { (void)name; return {}; }
    // The default drops the completion without calling it, not even with ok set to false, so a
    // caller must not wait for it.
    virtual void readDataFromParam(const std::string& name, const std::shared_ptr<void>& target, DataCompletion completion) {
        (void)name; (void)target; (void)completion;
    }
    virtual void readNumberFromParam(const std::string& name, const std::shared_ptr<void>& target, NumberCompletion completion) {
        (void)name; (void)target; (void)completion;
    }
    virtual void writeData(const fnd::Data& data, const std::string& name, const std::shared_ptr<void>& target,
                           DataCompletion completion) {
        (void)data; (void)name; (void)target; (void)completion;
    }
    virtual void writeNumber(const fnd::Value& number, const std::string& name, const std::shared_ptr<void>& target,
                             NumberCompletion completion) {
        (void)number; (void)name; (void)target; (void)completion;
    }
    // Changes of a parameter, for as long as the returned observation lasts.
    [[nodiscard]] virtual fnd::Observation observe(const std::string& name, DataCompletion whenDataChange) {
        (void)name; (void)whenDataChange;
        // This observation is empty and whenDataChange is not kept, so no change is ever reported
        // through it.
        return {};
    }
    [[nodiscard]] virtual fnd::Observation observeNumber(const std::string& name, NumberCompletion whenNumberChange) {
        (void)name; (void)whenNumberChange;
        return {};
    }
    virtual void removeAllObserver() {}
};
