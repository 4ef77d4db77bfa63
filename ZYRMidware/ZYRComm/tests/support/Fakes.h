/*
 * Records calls and data under a mutex, so that a test can inspect them while other threads are
 * still delivering. Status listeners write named entries into a log they can share, which keeps
 * the order between them. The command delegate gathers bytes by channel, and the video sink keeps
 * control calls apart from the video bytes. Taking a list of calls also empties it, so a test can
 * check one step at a time, while the collected bytes keep growing.
 */
#pragma once
// Stand-ins that record what the service manager hands them.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRCommStatusListener.h"
#include "ZYRMidware/ZYRComm/ZYRCommandDelegate.h"
#include "ZYRMidware/ZYRComm/ZYRVideoSink.h"

namespace fakes {

// One log shared by several fakes, to see the order of their calls.
struct CallLog {
    void add(std::string s) {
        std::lock_guard lock(m);
        calls.push_back(std::move(s));
    }
    std::vector<std::string> take() {
        std::lock_guard lock(m);
        auto out = calls;
        calls.clear();
        return out;
    }
    std::mutex m;
    std::vector<std::string> calls;
};

// Listeners named "a" and "b" on one log leave "a.success" and "b.success" in the order in which
// they were called.
class Listener : public ZYRCommStatusListener {
public:
    Listener(std::shared_ptr<CallLog> log, std::string name) : log_(std::move(log)), name_(std::move(name)) {}
    void onCommConnectSuccessed() override { log_->add(name_ + ".success"); }
    void onCommConnectBroken() override { log_->add(name_ + ".broken"); }

private:
    std::shared_ptr<CallLog> log_;
    std::string name_;
};

class CommandDelegate : public ZYRCommandDelegate {
public:
    void receiveCommandData(const fnd::Data& d) override { add(command, d); }
    void receiveDownloadData(const fnd::Data& d) override { add(download, d); }
    void receiveUdtCameraCommandData(const fnd::Data& d) override { add(udtCamera, d); }
    // Pass one of this object's own buffers, such as command. The reference is only read once the
    // lock is held, and the caller gets a copy that later data does not change.
    fnd::Data get(const fnd::Data& which) {
        std::lock_guard lock(m);
        return which;
    }
    std::size_t commandSize() {
        std::lock_guard lock(m);
        return command.size();
    }
    std::mutex m;
    fnd::Data command, download, udtCamera;
    std::vector<std::size_t> commandBlocks;

private:
    void add(fnd::Data& into, const fnd::Data& d) {
        std::lock_guard lock(m);
        into.append(d.view());
        // Comparing addresses picks out the command channel. Command blocks of 20 and 5 bytes
        // leave 25 bytes in command and {20, 5} in commandBlocks, so the block limits stay
        // visible.
        if (&into == &command) commandBlocks.push_back(d.size());
    }
};

class VideoSink : public ZYRVideoSink {
public:
    void push(const std::uint8_t* bytes, int length) override {
        std::lock_guard lock(m);
        pushed.append(bytes, static_cast<std::size_t>(length));
    }
    void setEncoderType(int t) override { record("encoder " + std::to_string(t)); }
    void clearVideoData() override { record("clear"); }
    void pause() override { record("pause"); }
    void safeResume() override { record("safeResume"); }
    void setShouldVerifyVideoStream(bool v) override { record(v ? "verify" : "noverify"); }
    bool dataQueueIsFull() override {
        std::lock_guard lock(m);
        // The test sets full by hand; it does not follow from the size of queued.
        return full;
    }
    // Only the call is noted. The blocks in queued stay, so a test can still look at what was
    // pushed before.
    void clearDataQueue() override { record("clearQueue"); }
    void pushToDataQueue(fnd::Data block) override {
        std::lock_guard lock(m);
        queued.push_back(std::move(block));
    }
    // Empties calls alone; pushed and queued keep their contents.
    std::vector<std::string> take() {
        std::lock_guard lock(m);
        auto out = calls;
        calls.clear();
        return out;
    }
    std::mutex m;
    fnd::Data pushed;
    std::vector<fnd::Data> queued;
    std::vector<std::string> calls;
    bool full = false;

private:
    void record(std::string s) {
        std::lock_guard lock(m);
        calls.push_back(std::move(s));
    }
};

}  // namespace fakes
