#include "fnd/UserDefaults.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include "fnd/Base64.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/DateFormatter.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "fnd/Singleton.h"

namespace fnd {

namespace {

constexpr const char* kFileName = "com.zyr.pilot.json";
// Answered from the process's locale when the application stored none, as
// the platform's global domain does.
constexpr const char* kAppleLanguages = "AppleLanguages";
constexpr int kMaxDepth = 512;

// Each stored value is {"t": tag, "v": payload}, so that data, dates and
// unsigned numbers come back as what they were.
Value tagged(const char* tag, Value payload) {
    Dictionary d;
    d.set("t", Value(tag));
    d.set("v", std::move(payload));
    return Value(std::move(d));
}

Value encode(const Value& v) {
    switch (v.type()) {
        case Value::Type::Null: return tagged("null", Value());
        case Value::Type::Bool: return tagged("bool", Value(v.toBool()));
        case Value::Type::Int: return tagged("int", Value(static_cast<long long>(v.toInt())));
        case Value::Type::UInt: return tagged("uint", Value(static_cast<unsigned long long>(v.toUInt())));
        case Value::Type::Real: {
            const double d = v.toDouble();
            if (std::isnan(d)) return tagged("double", Value("nan"));
            if (std::isinf(d)) return tagged("double", Value(d > 0 ? "inf" : "-inf"));
            return tagged("double", Value(d));
        }
        case Value::Type::String: return tagged("string", Value(v.string()));
        case Value::Type::Data: return tagged("data", Value(base64::encode(v.data().view())));
        case Value::Type::Date: return tagged("date", Value(v.date().timeIntervalSince1970()));
        case Value::Type::Array: {
            Array a;
            a.reserve(v.array().size());
            for (const Value& e : v.array()) a.push_back(encode(e));
            return tagged("array", Value(std::move(a)));
        }
        case Value::Type::Dictionary: {
            Dictionary d;
            for (const auto& [key, value] : v.dictionary()) d.set(key, encode(value));
            return tagged("dict", Value(std::move(d)));
        }
    }
    return tagged("null", Value());
}

std::optional<Value> decode(const Value& t, int depth) {
    if (!t.isDictionary() || depth > kMaxDepth) return std::nullopt;
    const Value& tagValue = t["t"];
    if (!tagValue.isString()) return std::nullopt;
    const std::string& tag = tagValue.string();
    const Value& v = t["v"];
    if (tag == "null") return Value();
    if (tag == "bool" && v.isBool()) return Value(v.toBool());
    if (tag == "int" && v.isInteger()) {
        if (v.type() == Value::Type::UInt) return std::nullopt;  // beyond the signed range
        return Value(static_cast<long long>(v.toInt()));
    }
    if (tag == "uint" && v.isInteger()) {
        if (v.type() == Value::Type::Int && v.toInt() < 0) return std::nullopt;
        return Value(static_cast<unsigned long long>(v.toUInt()));
    }
    if (tag == "double") {
        if (v.isNumber() && !v.isBool()) return Value(v.toDouble());
        if (v.isString()) {
            if (v.string() == "nan") return Value(std::numeric_limits<double>::quiet_NaN());
            if (v.string() == "inf") return Value(std::numeric_limits<double>::infinity());
            if (v.string() == "-inf") return Value(-std::numeric_limits<double>::infinity());
        }
        return std::nullopt;
    }
    if (tag == "string" && v.isString()) return Value(v.string());
    if (tag == "data" && v.isString()) {
        auto d = base64::decode(v.string());
        if (!d) return std::nullopt;
        return Value(std::move(*d));
    }
    if (tag == "date" && v.isNumber() && !v.isBool()) return Value(Date(v.toDouble()));
    if (tag == "array" && v.isArray()) {
        Array a;
        a.reserve(v.array().size());
        for (const Value& e : v.array()) {
            auto x = decode(e, depth + 1);
            if (!x) return std::nullopt;
            a.push_back(std::move(*x));
        }
        return Value(std::move(a));
    }
    if (tag == "dict" && v.isDictionary()) {
        Dictionary d;
        for (const auto& [key, value] : v.dictionary()) {
            auto x = decode(value, depth + 1);
            if (!x) return std::nullopt;
            d.set(key, std::move(*x));
        }
        return Value(std::move(d));
    }
    return std::nullopt;
}

// Keeps a damaged file beside the new one under the first free name
// "<name>.corrupt", "<name>.corrupt.1", ..., and says so: what was lost
// from the settings and where the file as it was can be found.
void keepDamagedCopy(const std::string& path, const Data& bytes, const std::string& lost) {
    std::string target = path + ".corrupt";
    for (int n = 1; files::exists(target) && n < 1000; ++n) target = path + ".corrupt." + std::to_string(n);
    if (files::writeAtomically(target, bytes.view()))
        consoleLog("settings: %@ is damaged: %@; the file as it was is kept as %@", path, lost, target);
    else
        consoleLog("settings: %@ is damaged: %@; it could not be kept as %@ (%s)", path, lost, target,
                   std::strerror(errno));
}

// Equal in kind as well as value, all the way down.
bool sameValue(const Value& a, const Value& b) {
    if (a.type() != b.type()) return false;
    if (a.isArray()) {
        if (a.array().size() != b.array().size()) return false;
        for (std::size_t i = 0; i < a.array().size(); ++i)
            if (!sameValue(a.array()[i], b.array()[i])) return false;
        return true;
    }
    if (a.isDictionary()) {
        if (a.dictionary().size() != b.dictionary().size()) return false;
        auto ib = b.dictionary().begin();
        for (const auto& [key, value] : a.dictionary()) {
            if (key != ib->first || !sameValue(value, ib->second)) return false;  // order counts in the file
            ++ib;
        }
        return true;
    }
    return a == b;
}

// Brings an already written file (and its rename) to the disk.
bool syncToDisk(const std::string& path) {
    bool ok = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ok = ::fsync(fd) == 0;
        ::close(fd);
    }
    const int dir = ::open(files::deletingLastPathComponent(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return ok;
}

}  // namespace

struct UserDefaults::Impl {
    // Changes reach the file this long after the first of them: a burst
    // (a position stored ten times a second) costs one write.
    static constexpr std::chrono::milliseconds kWriteDelay{250};

    mutable std::mutex mutex;
    Dictionary values;
    Dictionary registered;
    std::string home;  // container folder the values came from
    std::string path;
    bool dirty = false;     // the file lacks changes
    bool unsynced = false;  // the file holds them but may not be on the disk yet
    bool writeFailing = false;  // the last write failed (and was said)

    // The writer: started with the first change, waits out the delay, writes.
    std::thread writer;
    std::condition_variable wake;
    bool writeScheduled = false;
    bool stopping = false;
    std::chrono::steady_clock::time_point writeDue;

    void load() {
        home = container::home();
        path = files::join(container::preferencesPath(), kFileName);
        values.clear();
        dirty = false;
        unsynced = false;
        const auto bytes = files::readAll(path);
        if (!bytes) return;
        const auto parsed = json::parse(bytes->toString());
        if (!parsed || !parsed->isDictionary()) {
            keepDamagedCopy(path, *bytes, "none of its settings could be read, so they start empty");
            return;
        }
        std::size_t damaged = 0;
        for (const auto& [key, value] : parsed->dictionary()) {
            auto v = decode(value, 0);
            if (v) values.set(key, std::move(*v));
            else ++damaged;
        }
        // Entries we cannot read are kept in the copy before the next write drops them.
        if (damaged > 0)
            keepDamagedCopy(path, *bytes,
                            format("%u of its %u settings could not be read and are left out", damaged,
                                   parsed->dictionary().size()));
    }

    bool write(bool durable) {
        Dictionary out;
        for (const auto& [key, value] : values) out.set(key, encode(value));
        const std::string text = json::serialize(Value(std::move(out)), true);
        // The folder is made only for the container in use, never for a gone one.
        if (home == container::home()) files::createDirectories(files::deletingLastPathComponent(path));
        const bool ok = files::writeAtomically(path, Data::fromString(text).view(), durable);
        const int error = errno;
        // Said once when writing starts failing (every change retries) and once when it works again.
        if (!ok && !writeFailing)
            consoleLog("settings: cannot write %@ (%s); the changes are kept and written when it works again", path,
                       std::strerror(error));
        if (ok && writeFailing) consoleLog("settings: %@ written again; no change was lost", path);
        writeFailing = !ok;
        dirty = !ok;
        unsynced = ok && !durable;
        return ok;
    }

    // Readers in the process see a change at once; the file gets it shortly
    // after (synchronize() writes it now and takes it to the disk).
    void changed() {
        dirty = true;
        if (writeScheduled) return;
        writeScheduled = true;
        writeDue = std::chrono::steady_clock::now() + kWriteDelay;
        if (!writer.joinable()) writer = std::thread([this] { writeLater(); });
        wake.notify_one();
    }

    void writeLater() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || writeScheduled; });
            if (stopping) return;
            if (wake.wait_until(lock, writeDue, [this] { return stopping; })) return;
            if (!writeScheduled) continue;  // a synchronize wrote it meanwhile
            writeScheduled = false;
            // A container that moved on gets its changes from standard()'s
            // flush, not from here, once its folder may be gone. A failing
            // write keeps the changes dirty; the next change tries again.
            if (dirty && home == container::home()) write(false);
        }
    }

    // Ends the writer (with the mutex not held).
    void stopWriter() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        if (writer.joinable()) writer.join();
    }

    bool sync() {
        writeScheduled = false;
        if (dirty) return write(true);
        if (unsynced) unsynced = !syncToDisk(path);
        return !unsynced;
    }

    Value lookup(const std::string& key) const {
        if (const Value* v = values.find(key)) return *v;
        if (const Value* v = registered.find(key)) return *v;
        if (key == kAppleLanguages) {
            Array languages;
            for (auto& l : preferredLanguages()) languages.push_back(Value(std::move(l)));
            return Value(std::move(languages));
        }
        return Value();
    }
};

UserDefaults::UserDefaults() : impl_(std::make_unique<Impl>()) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->load();
}

UserDefaults::~UserDefaults() {
    impl_->stopWriter();
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->dirty) impl_->write(true);
}

namespace {
UserDefaults* standardAtExit = nullptr;
}  // namespace

UserDefaults& UserDefaults::standard() {
    // One for the process, never destroyed (threads may still use it at exit);
    // it follows the container when tests or --home move it.
    static UserDefaults* instance = [] {
        auto* d = new UserDefaults();
        standardAtExit = d;
        // Never destroyed: what is still waiting for its write goes at exit.
        std::atexit([] {
            std::lock_guard<std::mutex> lock(standardAtExit->impl_->mutex);
            if (standardAtExit->impl_->dirty) standardAtExit->impl_->write(true);
        });
        SingletonRegistry::instance().addResetHook([d] {
            std::lock_guard<std::mutex> lock(d->impl_->mutex);
            if (d->impl_->dirty) d->impl_->write(true);
            d->impl_->values.clear();
            d->impl_->registered.clear();
            d->impl_->home.clear();  // reload on next use
        });
        return d;
    }();
    {
        std::lock_guard<std::mutex> lock(instance->impl_->mutex);
        if (instance->impl_->home != container::home()) {
            if (instance->impl_->dirty) instance->impl_->write(true);
            instance->impl_->load();
        }
    }
    return *instance;
}

Value UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->lookup(key);
}

bool UserDefaults::boolForKey(const std::string& key) const { return objectForKey(key).toBool(false); }

std::int64_t UserDefaults::integerForKey(const std::string& key) const { return objectForKey(key).toInt(0); }

double UserDefaults::doubleForKey(const std::string& key) const { return objectForKey(key).toDouble(0); }

std::string UserDefaults::stringForKey(const std::string& key) const {
    const Value v = objectForKey(key);
    if (v.isString()) return v.string();
    if (v.isNumber()) return v.toString();
    return {};
}

Data UserDefaults::dataForKey(const std::string& key) const {
    const Value v = objectForKey(key);
    return v.isData() ? v.data() : Data();
}

Array UserDefaults::arrayForKey(const std::string& key) const {
    const Value v = objectForKey(key);
    return v.isArray() ? v.array() : Array();
}

Dictionary UserDefaults::dictionaryForKey(const std::string& key) const {
    const Value v = objectForKey(key);
    return v.isDictionary() ? v.dictionary() : Dictionary();
}

bool UserDefaults::hasKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->values.contains(key);
}

void UserDefaults::setObject(const std::string& key, Value value) {
    if (value.isNull()) {
        removeObject(key);
        return;
    }
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Callers store the same value many times a second (positions); only
    // a change is written.
    if (const Value* old = impl_->values.find(key); old && sameValue(*old, value)) return;
    impl_->values.set(key, std::move(value));
    impl_->changed();
}

void UserDefaults::removeObject(const std::string& key) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->values.erase(key)) impl_->changed();
}

void UserDefaults::registerDefaults(const Dictionary& defaults) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    for (const auto& [key, value] : defaults) impl_->registered.set(key, value);
}

bool UserDefaults::synchronize() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->sync();
}

void UserDefaults::reload() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->dirty) impl_->write(true);
    impl_->load();
}

}  // namespace fnd
