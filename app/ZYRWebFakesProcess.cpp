/*
 * Runs a helper program that serves web fakes and takes its first output line as the announcement
 * that it is ready. The start call launches the child, then blocks until the relay's handler has
 * put that line in a shared block, the child has ended or the wait has run out. The line carries a
 * JSON object with setting names, their base addresses and a certificate path, and all of it is
 * checked before the start counts as a success. Later lines go to the line handler. Separate
 * functions register the announced addresses as setting defaults and recognise typed "web"
 * commands; they need no running process.
 */
#include "app/ZYRWebFakesProcess.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "fnd/Console.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "fnd/PropertyList.h"
#include "fnd/UserDefaults.h"

namespace {

constexpr std::string_view kReadyPrefix = "web-fakes: ready ";
constexpr std::string_view kWebPrefix = "web";
// How much of a strange first line a message quotes.
constexpr std::size_t kQuotedBytes = 200;
// How often the ready wait looks whether the fakes have ended.
constexpr auto kEndCheck = std::chrono::milliseconds(20);

// A line of exactly 200 bytes is quoted whole; from 201 on, the first 200 are quoted and an
// ellipsis before the closing quote shows the cut.
std::string quotedLine(std::string_view line) {
    const bool cut = line.size() > kQuotedBytes;
    return "\"" + fnd::printable(line.substr(0, kQuotedBytes)) + (cut ? "…\"" : "\"");
}

// The result is a view into the caller's text and lives no longer than that text. For " a b " the
// first kept index is 1 and the last is 3, so 3 + 1 - 1 = 3 characters remain; text of blanks
// alone gives an empty view.
std::string_view trimmed(std::string_view s) {
    constexpr std::string_view kBlanks = " \t\r";
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) + 1 - first);
}

// A setting's name as the settings file keeps them.
bool isSettingName(const std::string& key) {
    constexpr std::size_t kMaxName = 100;
    return !key.empty() && key.size() <= kMaxName && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Looks only at the scheme and for blanks or control characters; the host is not parsed. Without
// the unsigned cast, bytes from 0x80 up would be negative where char is signed and be refused as
// control characters.
bool isBaseAddress(const std::string& url) {
    const bool scheme = url.starts_with("https://") || url.starts_with("http://");
    return scheme && std::none_of(url.begin(), url.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == '\x7f';
    });
}

std::string howItEnded(const EmulatorProcess::End& end) {
    return end.signal ? fnd::format("signal %d", end.signal) : fnd::format("exit status %d", end.exitStatus);
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

}  // namespace

// Gives all or nothing: one bad setting refuses the whole line. A reason is written only on
// failure, and error may be null.
std::optional<ZYRWebFakesReady> ZYRParseWebFakesReadyLine(std::string_view line, std::string* error) {
    auto fail = [&](std::string reason) {
        if (error) *error = std::move(reason);
        return std::nullopt;
    };
    // Comes first so that an overlong line never reaches the JSON parser.
    if (line.size() > kMaxWebFakesReadyLineBytes)
        return fail(fnd::format("the ready line is longer than %@ bytes", static_cast<long>(kMaxWebFakesReadyLineBytes)));
    if (!line.starts_with(kReadyPrefix)) return fail("the first line is not \"web-fakes: ready {…}\": " + quotedLine(line));
    auto json = fnd::json::parse(line.substr(kReadyPrefix.size()));
    if (!json || !json->isDictionary()) return fail("the ready line's JSON is not an object: " + quotedLine(line));
    const fnd::Value* settings = json->dictionary().find("settings");
    if (!settings || !settings->isDictionary()) return fail("the ready line has no \"settings\" object");
    if (settings->dictionary().empty()) return fail("the ready line names no settings");
    const fnd::Value* certificate = json->dictionary().find("certificate");
    if (!certificate || !certificate->isString() || certificate->string().empty())
        return fail("the ready line has no \"certificate\" path");
    ZYRWebFakesReady ready;
    for (const auto& [key, value] : settings->dictionary()) {
        // The name is quoted and made printable here because it has not passed the check; the next
        // message can use it bare.
        if (!isSettingName(key)) return fail("the ready line's setting " + quotedLine(key) + " is not a setting's name");
        if (!value.isString() || !isBaseAddress(value.string()))
            return fail("the ready line's address for " + key + " is not an http(s) address");
        ready.settings.emplace_back(key, value.string());
    }
    ready.certificate = certificate->string();
    return ready;
}

// A setting that already has a value keeps it, and only the others are registered as defaults.
// With A free and B already set, the returned line names A with its address and ends in "; the
// stored values of B are kept".
std::string ZYRRegisterWebFakesSettings(const ZYRWebFakesReady& ready) {
    auto& defaults = fnd::UserDefaults::standard();
    fnd::Dictionary taken;
    std::vector<std::string> served, kept;
    for (const auto& [key, url] : ready.settings) {
        if (defaults.hasKey(key)) {
            kept.push_back(key);
            continue;
        }
        taken.set(key, fnd::Value(url));
        served.push_back(fnd::format("%@ (%@)", key, url));
    }
    defaults.registerDefaults(taken);
    std::string line = served.empty() ? "zyrpilot: web fakes serve no setting" : "zyrpilot: web fakes serve " + joined(served);
    if (!kept.empty()) line += "; the stored values of " + joined(kept) + " are kept";
    return line;
}

// Searches for the PEM marker only; the certificate itself is not decoded. On failure the message
// starts with the path, which callers rely on when they put their own words in front.
bool ZYRCheckCertificateFile(const std::string& path, std::string* error) {
    auto fail = [&](const char* reason) {
        if (error) *error = fnd::format("%@: %@", fnd::printable(path), reason);
        return false;
    };
    if (path.empty()) {
        if (error) *error = "no certificate file given";
        return false;
    }
    fnd::files::ReadFailure failure{};
    auto data = fnd::files::readRegularFile(path, kMaxCertificateFileBytes, &failure);
    if (!data) {
        switch (failure) {
            case fnd::files::ReadFailure::notRegular: return fail("not a regular file");
            // The limit is spelled out in this text, so it has to be changed together with
            // kMaxCertificateFileBytes.
            case fnd::files::ReadFailure::tooLarge: return fail("larger than 1048576 bytes, not a certificate file");
            case fnd::files::ReadFailure::cannotOpen: break;
        }
        return fail("cannot be read");
    }
    const std::string_view text(reinterpret_cast<const char*>(data->bytes()), data->size());
    if (text.find("-----BEGIN CERTIFICATE-----") == std::string_view::npos)
        return fail("holds no PEM certificate (\"-----BEGIN CERTIFICATE-----\")");
    return true;
}

// Has three outcomes: nullopt for a line that is no web command, an empty string for a bare "web",
// and otherwise the trimmed remainder, so " web  list x " gives "list x".
std::optional<std::string> ZYRWebFakesCommandOf(std::string_view typed) {
    const std::string_view line = trimmed(typed);
    if (!line.starts_with(kWebPrefix)) return std::nullopt;
    const std::string_view rest = line.substr(kWebPrefix.size());
    if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') return std::nullopt;  // "webcam …"
    return std::string(trimmed(rest));
}

// What the relay's thread and the main thread share; held by the relay's
// handlers too, which may run after the process object has gone.
struct ZYRWebFakesProcess::Shared {
    // Guards first and ready. The two handlers are set in the constructor, before a process
    // exists, and are only read afterwards, so they need no lock.
    std::mutex mutex;
    std::condition_variable said;
    std::optional<std::string> first;
    bool ready = false;
    std::function<void(std::string_view)> lineHandler;
    std::function<void(const End&)> onEnded;

    // The first line is kept for start() and not passed to the line handler. It is copied, since
    // the view belongs to the relay.
    void take(std::string_view line) {
        {
            std::lock_guard lock(mutex);
            if (!first) {
                first.emplace(line);
                said.notify_all();
                return;
            }
        }
        // Called with the mutex released, so a slow handler does not hold up start() or stop().
        lineHandler(line);
    }
    bool isReady() {
        std::lock_guard lock(mutex);
        return ready;
    }
};

// For /a/bin/app this tries /a/bin/zyr-web-fakes, then /a/tools/web-fakes/zyr-web-fakes. The
// result is empty when neither exists or the link cannot be read.
std::string ZYRWebFakesProcess::pathBesideExecutable() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    for (auto candidate :
         {exe.parent_path() / "zyr-web-fakes", exe.parent_path().parent_path() / "tools/web-fakes/zyr-web-fakes"})
        if (std::filesystem::exists(candidate, ec)) return candidate.string();
    return {};
}

std::string ZYRWebFakesProcess::endLine(const End& end) {
    return fnd::format("zyrpilot: the web fakes ended (%@); the application runs on without them", howItEnded(end));
}

ZYRWebFakesProcess::ZYRWebFakesProcess(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
    // The fallback means take() can call the handler without testing it; onEnded may stay empty
    // and is tested at its call.
    shared_->lineHandler = options_.lineHandler ? options_.lineHandler : [](std::string_view line) {
        if (fnd::consoleEnabled()) fnd::consoleWrite(line);
    };
    shared_->onEnded = options_.onEnded;
}

ZYRWebFakesProcess::~ZYRWebFakesProcess() { stop(); }

pid_t ZYRWebFakesProcess::pid() const { return process_ ? process_->pid() : -1; }

bool ZYRWebFakesProcess::sendLine(std::string_view line) { return process_ && process_->sendLine(line); }

void ZYRWebFakesProcess::stop() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->ready = false;  // an end it asked for is no news
    }
    // The mutex must be free by now, because the end handler takes it in isReady().
    if (process_) process_->stop();
}

bool ZYRWebFakesProcess::start(std::string* error) {
    if (process_) return true;
    // Every failure after this point goes through here, so a false result leaves no process held.
    auto fail = [&](std::string reason) {
        if (error) *error = std::move(reason);
        stop();
        process_.reset();
        return false;
    };
    EmulatorProcess::Options o;
    o.path = options_.path;
    o.arguments = {"--folder", options_.folder};
    o.arguments.insert(o.arguments.end(), options_.arguments.begin(), options_.arguments.end());
    o.inputFd = options_.inputFd;
    o.typedLineFilter = options_.typedLineFilter;
    o.lineHandler = [shared = shared_](std::string_view line) { shared->take(line); };
    o.onEnded = [shared = shared_](const End& end) {
        // An end before readiness is not reported here; start() returns it as its own failure.
        if (shared->isReady() && shared->onEnded) shared->onEnded(end);
    };
    process_ = std::make_unique<EmulatorProcess>(std::move(o));
    if (!process_->start()) return fail("the web fakes (" + fnd::printable(options_.path) + ") could not be started");

    // Its last lines are relayed before it counts as ended, so a ready line
    // said just before an end is still seen.
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(options_.readyWaitSeconds));
    std::optional<std::string> first;
    {
        std::unique_lock lock(shared_->mutex);
        // The end of the process does not signal the condition variable, hence the short waits.
        // With 5 ms left the wait is 5 ms, not 20, so the deadline is not overrun by a full step.
        while (!shared_->first && !process_->ended() && std::chrono::steady_clock::now() < until)
            shared_->said.wait_for(lock, std::min<std::chrono::steady_clock::duration>(
                                             kEndCheck, until - std::chrono::steady_clock::now()));
        first = shared_->first;
    }
    if (!first) {
        if (auto end = process_->ended()) return fail("the web fakes ended before they were ready (" + howItEnded(*end) + ")");
        return fail(fnd::format("the web fakes said nothing within %@ s", options_.readyWaitSeconds));
    }
    std::string why;
    auto ready = ZYRParseWebFakesReadyLine(*first, &why);
    if (!ready) return fail("the web fakes did not start: " + why);
    if (!ZYRCheckCertificateFile(ready->certificate, &why)) return fail("the web fakes' certificate " + why);
    ready_ = std::move(*ready);
    // From here on an end reaches onEnded, so this comes only after the line and the certificate
    // have been accepted.
    std::lock_guard lock(shared_->mutex);
    shared_->ready = true;
    return true;
}
