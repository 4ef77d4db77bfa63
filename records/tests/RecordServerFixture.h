#pragma once
// A record server on a loopback HTTP test server, speaking the sync's
// protocol: POST /flight/delete, /flight/upload, /flight/list,
// /flight/download and /flight/overview, the token in the query. It keeps a
// file store per token; a list entry's "Md5" is the MD5 of the file's last
// 400 bytes (the trailer it was uploaded with) and "IsFavourite" its byte 80.
// Success replies carry '0' at byte 8. Faults are chosen per path, replies
// per download name, and a hook sees every request as it arrives (on the
// server's thread, while the sync waits for the reply).

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "crypto/Md5.h"
#include "fnd/Data.h"
#include "fnd/PropertyList.h"
#include "fnd/Value.h"
#include "net/testing/HttpTestServer.h"
#include "records/FlightRecordFile.h"

namespace recordtest {

inline constexpr const char* kServerSuccess = "{\"Code\":0,\"Msg\":\"ok\"}";
inline constexpr const char* kServerRefusal = "{\"Code\":1,\"Msg\":\"refused\"}";
inline constexpr const char* kDeletePath = "/flight/delete";
inline constexpr const char* kUploadPath = "/flight/upload";
inline constexpr const char* kListPath = "/flight/list";
inline constexpr const char* kDownloadPath = "/flight/download";
inline constexpr const char* kOverviewPath = "/flight/overview";

enum class ServerFault {
    None,
    Refusal,      // 200 with an error reply (byte 8 is not '0')
    BadStatus,    // 500 with a success body
    TooLarge,     // a success reply over any reply cap
    Short,        // "ok": shorter than a success reply
    Malformed,    // 200 "{not json"
    Stall,        // no reply within the client's time-out
};

class RecordServer {
public:
    using Request = net::testing::TestRequest;
    using Response = net::testing::TestResponse;

    RecordServer() {
        for (const char* path : {kDeletePath, kUploadPath, kListPath, kDownloadPath, kOverviewPath})
            http_.post(path, [this, path](const Request& r) { return answer(path, r); });
    }

    std::string baseURL() const { return http_.baseURL(); }

    // ---- the store
    void put(const std::string& token, const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::lock_guard lock(mutex_);
        store_[token][name] = std::string(bytes.begin(), bytes.end());
    }
    std::optional<std::string> file(const std::string& token, const std::string& name) const {
        std::lock_guard lock(mutex_);
        auto t = store_.find(token);
        if (t == store_.end()) return std::nullopt;
        auto f = t->second.find(name);
        return f == t->second.end() ? std::nullopt : std::optional<std::string>(f->second);
    }

    // ---- what the server answers
    void fault(const std::string& path, ServerFault fault) {
        std::lock_guard lock(mutex_);
        faults_[path] = fault;
    }
    // The reply to one download name, in place of the stored file.
    void download(const std::string& name, Response response) {
        std::lock_guard lock(mutex_);
        downloads_[name] = std::move(response);
    }
    // List entries in place of the store's (paged all the same).
    void listEntries(fnd::Array entries) {
        std::lock_guard lock(mutex_);
        listEntries_ = std::move(entries);
    }
    // The list reply's body, in place of the paged entries (malformed pages).
    void listBody(std::optional<std::string> body) {
        std::lock_guard lock(mutex_);
        listBody_ = std::move(body);
    }
    void overview(std::string body) {
        std::lock_guard lock(mutex_);
        overview_ = std::move(body);
    }
    // Runs first at every request (on the server's thread).
    void onRequest(std::function<void(const Request&)> hook) {
        std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }

    // ---- what the server saw
    std::vector<Request> requests(const std::string& path = {}) const {
        std::vector<Request> out;
        for (auto& r : http_.requests())
            if (path.empty() || r.path == path) out.push_back(r);
        return out;
    }
    std::vector<std::string> params(const std::string& path, const std::string& name) const {
        std::vector<std::string> out;
        for (auto& r : requests(path)) out.push_back(r.param(name));
        return out;
    }

    static std::string trailerMd5(const std::string& bytes) {
        if (bytes.size() < static_cast<std::size_t>(kDetailInfoLength)) return {};
        return crypto::toHex(crypto::md5(fnd::ByteView(
            reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size() - kDetailInfoLength, kDetailInfoLength)));
    }
    static bool favourite(const std::string& bytes) {
        return bytes.size() >= static_cast<std::size_t>(kDetailInfoLength) &&
               static_cast<std::uint8_t>(bytes[bytes.size() - kDetailInfoLength + kDetailInfoIsFavouriteOffset]) == 1;
    }

private:
    Response answer(const std::string& path, const Request& r) {
        std::function<void(const Request&)> hook;
        ServerFault fault = ServerFault::None;
        {
            std::lock_guard lock(mutex_);
            hook = hook_;
            if (auto f = faults_.find(path); f != faults_.end()) fault = f->second;
        }
        if (hook) hook(r);
        switch (fault) {
            case ServerFault::None: break;
            case ServerFault::Refusal: return Response::text(kServerRefusal);
            case ServerFault::BadStatus: return Response::text(kServerSuccess, 500);
            case ServerFault::TooLarge: return Response::text(std::string(kServerSuccess) + std::string(2u << 20, ' '));
            case ServerFault::Short: return Response::text("ok");
            case ServerFault::Malformed: return Response::json("{not json");
            case ServerFault::Stall: http_.stall(); return Response::text(kServerSuccess);
        }
        const std::string token = r.param("token");
        std::lock_guard lock(mutex_);
        auto& files = store_[token];
        if (path == kDeletePath) {
            const auto body = fnd::json::parse(r.body);
            if (!body || !(*body)["List"].isArray()) return Response::text(kServerRefusal);
            for (const auto& name : (*body)["List"].array()) files.erase(name.toString());
            return Response::text(kServerSuccess);
        }
        if (path == kUploadPath) {
            if (!r.body.empty()) files[r.param("filename")] = r.body;
            return Response::text(kServerSuccess);
        }
        if (path == kDownloadPath) {
            const std::string name = r.param("filename");
            if (auto d = downloads_.find(name); d != downloads_.end()) return d->second;
            auto f = files.find(name);
            if (f == files.end()) return Response::text(kServerRefusal, 404);
            return Response{200, "application/octet-stream", f->second, {}, false, std::nullopt};
        }
        if (path == kOverviewPath) return Response::json(overview_);
        if (listBody_) return Response::json(*listBody_);
        fnd::Array entries = listEntries_;
        if (entries.empty())
            for (const auto& [name, bytes] : files)
                entries.push_back(fnd::Value(fnd::Dictionary{{"FileName", fnd::Value(name)},
                                                             {"Md5", fnd::Value(trailerMd5(bytes))},
                                                             {"IsFavourite", fnd::Value(favourite(bytes) ? 1 : 0)}}));
        const std::size_t page = static_cast<std::size_t>(std::max(1L, std::stol("0" + r.param("page"))));
        const std::size_t size = static_cast<std::size_t>(std::stol("0" + r.param("pagesize")));
        fnd::Array slice;
        for (std::size_t i = (page - 1) * size; i < entries.size() && i < page * size; ++i) slice.push_back(entries[i]);
        return Response::json(fnd::json::serialize(fnd::Value(fnd::Dictionary{{"FileList", fnd::Value(slice)}})));
    }

    net::testing::HttpTestServer http_;
    mutable std::mutex mutex_;
    std::map<std::string, std::map<std::string, std::string>> store_;
    std::map<std::string, ServerFault> faults_;
    std::map<std::string, Response> downloads_;
    fnd::Array listEntries_;
    std::optional<std::string> listBody_;
    std::string overview_ = "{\"List\":null}";
    std::function<void(const Request&)> hook_;
};

}  // namespace recordtest
