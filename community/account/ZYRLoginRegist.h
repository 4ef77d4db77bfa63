#pragma once
// The older account service's client: one signed form POST registers a user
// or signs one in and gives the service's numeric "code". Each request
// carries a timestamp, a nonce and an HMAC-SHA1 signature made with the
// signing key of the settings (never logged). The request blocks its calling
// thread (never the main thread) for at most its time-out; it is secureOnly
// (verified https, plain http only to this machine), as the password travels
// in the body. Nothing in the application calls it.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "fnd/Error.h"
#include "net/Http.h"

// The service's base address (no trailing slash needed) and the signing key
// (25 lower-case letters), both settings.
inline constexpr const char* kZYRLegacyAccountURLKey = "ZYRLegacyAccountURL";
inline constexpr const char* kZYRLegacyAccountSigningKeyKey = "ZYRLegacyAccountSigningKey";
inline constexpr const char* kZYRLegacySignInPath = "/ios/signin";
inline constexpr const char* kZYRLegacyRegisterPath = "/ios/register";

enum ZYRLoginRegistRequestType : int { ZYRLoginRegistSignIn = 0, ZYRLoginRegistRegister = 1 };

inline constexpr int kZYRLoginRegistNoReply = 1001;    // no reply, a reply without a code, no address
inline constexpr int kZYRLoginRegistNoNetwork = 5001;  // nothing sent
inline constexpr double kZYRLoginRegistTimeout = 6;    // seconds
inline constexpr int kZYRLoginRegistNonceDraws = 20;

class ZYRLoginRegist {
public:
    static std::shared_ptr<ZYRLoginRegist> sharedInstance();

    // The network check, then the request of that type (5001 without network).
    int login(const std::string& user, const std::string& password);
    int regist(const std::string& user, const std::string& password);
    // The signed request; the reply's "code", or 1001. Blocks (never on main).
    int sendPostRequest(const std::string& user, const std::string& password, int requestType);
    // 20 draws modulo 255, each an unreserved character or "%XX": 20 to 60 characters.
    std::string nonce();
    // Whether the reachability state says the network is usable.
    bool connectedToNetwork();

    // The draws of nonce(): the system's random32 unless set (tests seed one).
    using RandomSource = std::function<std::uint32_t()>;
    void setRandomSource(RandomSource source);
    // The request's time-out (kZYRLoginRegistTimeout; tests shorten it).
    double timeout() const;
    void setTimeout(double seconds);

    // The signed form of one request: each value percent-encoded (the nonce as it is).
    struct SignedForm {
        std::string base;       // "nonce=…&password=…&timestamp=…&user=…"
        std::string signature;  // 40 upper-case hex digits
        std::string body;       // "user=…&password=…&timestamp=…&nonce=…&signature=…"
    };
    static SignedForm signForm(const std::string& user, const std::string& password, const std::string& timestamp,
                               const std::string& nonce, const std::string& key);
    // Seconds since 1970 as "%0.f".
    static std::string timestampText(double secondsSince1970);
    // The POST of a signed body to the type's path on `baseURL`; nullopt for another type.
    static std::optional<net::Request> makeRequest(const std::string& baseURL, int requestType, const std::string& body,
                                                   double timeout = kZYRLoginRegistTimeout);
    // The integer "code" of a reply that is a JSON object holding one; 1001 otherwise.
    static int resultCode(const net::Response& response, const std::optional<fnd::Error>& error);

private:
    mutable std::mutex mutex_;
    RandomSource random_;
    double timeout_ = kZYRLoginRegistTimeout;
};
