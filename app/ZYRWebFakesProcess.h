#pragma once
// The web fakes (zyr-web-fakes: the internet services played on loopback
// over HTTPS) as a child process of the application, `--web-fakes`. It is
// started from the build tree, and waited for until its first line says
// where its services listen and which certificate they show; the addresses
// become this run's defaults and the certificate is trusted. The lines typed
// after "web " and the script's `web` steps go to its standard input; its
// own lines ("web-fakes: …") reach the console whole.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/EmulatorProcess.h"

// What the fakes' first line says.
struct ZYRWebFakesReady {
    // Settings keys and the base addresses that play them, in the line's order.
    std::vector<std::pair<std::string, std::string>> settings;
    // The PEM file of the certificate the services show.
    std::string certificate;
};

// The first line, `web-fakes: ready {"settings":{KEY:URL,…},"certificate":PATH}`
// (KEY a setting's name, URL an http(s) address); nullopt with `error` saying
// what is wrong with it.
std::optional<ZYRWebFakesReady> ZYRParseWebFakesReadyLine(std::string_view line, std::string* error);
inline constexpr std::size_t kMaxWebFakesReadyLineBytes = 16 * 1024;

// Registers the addresses as this run's defaults: they are never written to
// the settings file, and a value stored for the key (by the pilot, or by
// --setting) wins. The console line that names the keys taken (and those kept).
std::string ZYRRegisterWebFakesSettings(const ZYRWebFakesReady& ready);

// A PEM file to trust (--trust-certificate, the fakes' certificate): a
// readable regular file of at most kMaxCertificateFileBytes holding a
// certificate; false with `error` saying why not.
bool ZYRCheckCertificateFile(const std::string& path, std::string* error);
inline constexpr std::size_t kMaxCertificateFileBytes = 1u << 20;

// The command of a line typed for the fakes ("web COMMAND" → "COMMAND",
// blanks around it dropped; "" for "web" alone); nullopt for any other line.
std::optional<std::string> ZYRWebFakesCommandOf(std::string_view typed);

class ZYRWebFakesProcess {
public:
    using End = EmulatorProcess::End;
    struct Options {
        std::string path;
        // Where it keeps its certificate (--folder): the container's tmp/web-fakes/.
        std::string folder;
        std::vector<std::string> arguments;  // after --folder
        // The longest start() waits for the first line.
        double readyWaitSeconds = kReadyWaitSeconds;
        // Typed lines it reads itself (when no emulator reads them); -1: none.
        int inputFd = -1;
        std::function<bool(std::string_view line)> typedLineFilter;
        // Each of its lines after the first; the console when not set.
        std::function<void(std::string_view line)> lineHandler;
        // Runs on the main queue when it ends on its own once it was ready.
        std::function<void(const End&)> onEnded;
    };
    static constexpr double kReadyWaitSeconds = 5;

    // zyr-web-fakes in the build tree beside the running executable; empty when none.
    static std::string pathBesideExecutable();
    // What the application says in its console when the fakes have ended.
    static std::string endLine(const End& end);

    explicit ZYRWebFakesProcess(Options options);
    ~ZYRWebFakesProcess();  // stops
    ZYRWebFakesProcess(const ZYRWebFakesProcess&) = delete;
    ZYRWebFakesProcess& operator=(const ZYRWebFakesProcess&) = delete;

    // Starts it and waits (on this thread, real time) for its ready line.
    // false with `error` set ("the web fakes …") when it cannot start, ends,
    // says anything else first or nothing within the wait: it is stopped then.
    bool start(std::string* error);
    const ZYRWebFakesReady& ready() const { return ready_; }
    // One line to its standard input (any thread); false when it does not run.
    bool sendLine(std::string_view line);
    void stop();
    pid_t pid() const;

private:
    struct Shared;
    Options options_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<EmulatorProcess> process_;
    ZYRWebFakesReady ready_;
};
