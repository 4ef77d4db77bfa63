#pragma once
// A community service played over TLS on 127.0.0.1 for the account tests:
// the test's own certificate trusted for the test and the base address
// setting pointed at it; handlers shaped like the service's.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "community/account/ZYRSessionManager.h"
#include "fnd/NotificationCenter.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "net/Http.h"
#include "net/testing/HttpTestServer.h"
#include "ui/Image.h"
#include "ui/testing/ScreenTest.h"

namespace community_service_testing {

class CommunityServiceTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        certificates_ = std::make_unique<fnd::testing::TempDir>();
        identity_ = net::testing::makeSelfSignedIdentity(certificates_->path());
        server_ = std::make_unique<net::testing::HttpTestServer>(identity_);
        net::setCertificateAuthorityFile(identity_.certificatePath);
        fnd::UserDefaults::standard().setString(kZYRCommunityBaseURLKey, server_->baseURL());
    }
    void TearDown() override {
        server_.reset();
        net::setCertificateAuthorityFile("");
        ScreenTest::TearDown();
    }

    net::testing::HttpTestServer& service() { return *server_; }
    const net::testing::TlsIdentity& identity() const { return identity_; }

    // Pumps the main queue until `done` (real sockets and threads).
    static bool waitFor(const std::function<bool()>& done, double realSeconds = 10) {
        return fnd::testing::pumpMainUntil(done, fnd::testing::scaledBound(realSeconds));
    }
    // Lets replies in flight land: what has not happened by then does not.
    static void drain() {
        fnd::testing::pumpMainUntil([] { return net::activeTransferCount() == 0; }, 5);
        fnd::testing::pumpMain();
    }

private:
    std::unique_ptr<fnd::testing::TempDir> certificates_;
    net::testing::TlsIdentity identity_;
    std::unique_ptr<net::testing::HttpTestServer> server_;
};

// The objects of the notifications of one name, in order.
class PostedValues {
public:
    explicit PostedValues(const char* name)
        : token_(fnd::NotificationCenter::defaultCenter().addObserver(name, [this](const fnd::Notification& n) {
              values_.push_back(n.objectAs<int>() ? *n.objectAs<int>() : -1);
          })) {}
    PostedValues(const PostedValues&) = delete;
    PostedValues& operator=(const PostedValues&) = delete;
    const std::vector<int>& values() const { return values_; }

private:
    std::vector<int> values_;
    fnd::Observation token_;
};

// The PNG bytes of a one-colour picture.
inline std::string pngOf(int width, int height, ui::Color color) {
    const auto image = ui::Image::solid(color, ui::Size{double(width), double(height)}, 1);
    const auto png = image->pngData();
    return std::string(png.begin(), png.end());
}

inline net::testing::TestResponse pngResponse(const std::string& png) {
    return net::testing::TestResponse{200, "image/png", png, {}, false, std::nullopt};
}

}  // namespace community_service_testing
