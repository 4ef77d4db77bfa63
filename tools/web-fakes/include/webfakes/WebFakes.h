#pragma once
// The services the application talks to on the internet, played on
// 127.0.0.1 over HTTPS (a self-signed certificate made at start) for tests
// and for scripts/run. The zyr-web-fakes program wraps one WebFakes: its
// first line is readyLine(), each line of its stdin goes to command().

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace webfakes {

struct Options {
    // Where the certificate and its key are written (made anew at each start).
    std::string folder;
};

class WebFakes {
public:
    explicit WebFakes(const Options& options);  // every service listening when constructed
    ~WebFakes();
    WebFakes(const WebFakes&) = delete;
    WebFakes& operator=(const WebFakes&) = delete;

    // The settings keys the services stand for and their base addresses
    // ("ZYRCommunityBaseURL" → "https://127.0.0.1:<port>/").
    const std::map<std::string, std::string>& settings() const;
    // The PEM file to trust for this run (net::setCertificateAuthorityFile).
    const std::string& certificatePath() const;
    // "web-fakes: ready {"settings":{...},"certificate":"..."}".
    std::string readyLine() const;

    // One command line ("community account EMAIL PASSWORD", "requests 3",
    // "state", ...); what it answers, each line beginning "web-fakes: ".
    // Any thread; a line it does not know answers with its usage.
    std::vector<std::string> command(const std::string& line);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace webfakes
