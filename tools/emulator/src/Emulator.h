#pragma once
// The remote controller as the application sees it: a client of the USB
// ports on 127.0.0.1 (commands and video), greeted by the hello frame and
// reconnecting when dropped, and an accessory offering "com.zyr.video"
// and "com.zyr.protocol" in the accessory runtime folder.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "accessory/AccessoryPublisher.h"
#include "fnd/Data.h"
#include "tools/emulator/src/EmulatorDevice.h"

namespace emulator {

enum class Channel { Command, Video };

struct EmulatorOptions {
    std::string host = "127.0.0.1";
    int commandPort = 22345;
    int videoPort = 22346;
    bool usb = true;
    bool accessory = true;
    // Empty: fnd::container::accessoryRuntimePath().
    std::string accessoryFolder;
    std::string accessoryName = "ZYRRemoteController";
    std::string videoProtocol = "com.zyr.video";
    std::string controlProtocol = "com.zyr.protocol";
    // Real seconds between two connection attempts while the app does not listen.
    double retrySeconds = 0.1;
    // Received bytes kept per channel for inspection (older bytes are let go).
    std::size_t receiveKeepLimit = 16 * 1024 * 1024;
};

// The 17 bytes every USB connection must start with.
extern const fnd::Data kExpectedHello;

class Emulator : public EmulatorLink {
public:
    explicit Emulator(EmulatorOptions options = {}, std::shared_ptr<EmulatorDevice> device = nullptr);
    ~Emulator() override;

    bool start();
    void stop();
    bool isRunning() const { return running_; }

    // Closes the USB connections and withdraws the accessory; stays down
    // until reconnect().
    void dropLink();
    void reconnect();

    bool sendCommandBytes(fnd::ByteView bytes) override;
    bool sendVideoBytes(fnd::ByteView bytes) override;
    // The command link is up: USB greeted, or the accessory's command session open.
    bool isLinkUp() const override;
    bool isChannelGreeted(Channel channel) const;
    bool isAccessorySessionOpen(Channel channel) const;

    // Bytes the application has taken from us so far, on any link.
    std::uint64_t sentCommandByteCount() const { return sentCommand_; }
    std::uint64_t sentVideoByteCount() const { return sentVideo_; }

    fnd::Data receivedCommandBytes() const;
    fnd::Data receivedVideoBytes() const;
    void clearReceived();

    // Greetings so far (each accepted USB connection whose hello was right).
    int greetCount(Channel channel) const;
    int badHelloCount() const { return badHello_; }

    // Real-time waits for tests.
    bool waitForGreetCount(Channel channel, int count, double seconds);
    bool waitForCommandBytes(std::size_t count, double seconds);
    bool waitForVideoBytes(std::size_t count, double seconds);
    bool waitUntil(const std::function<bool()>& condition, double seconds);

    void setOnGreeted(std::function<void(Channel)> callback);
    void setOnLinkUp(std::function<void()> callback);
    void setOnLinkDown(std::function<void()> callback);

    const EmulatorOptions& options() const { return options_; }

private:
    struct UsbClient;
    void runUsbClient(UsbClient& client);
    void received(Channel channel, fnd::ByteView bytes);
    void linkStateMaybeChanged();
    std::string accessoryFolder() const;
    bool send(Channel channel, fnd::ByteView bytes);

    EmulatorOptions options_;
    std::shared_ptr<EmulatorDevice> device_;
    std::atomic<bool> running_{false};
    std::atomic<bool> dropped_{false};
    std::atomic<unsigned> dropGeneration_{0};
    std::unique_ptr<UsbClient> command_;
    std::unique_ptr<UsbClient> video_;
    std::unique_ptr<accessory::AccessoryPublisher> publisher_;

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    fnd::Data commandIn_;
    fnd::Data videoIn_;
    std::atomic<int> badHello_{0};
    std::atomic<std::uint64_t> sentCommand_{0};
    std::atomic<std::uint64_t> sentVideo_{0};
    bool linkUp_ = false;
    std::function<void(Channel)> onGreeted_;
    std::function<void()> onLinkUp_;
    std::function<void()> onLinkDown_;
};

}  // namespace emulator
