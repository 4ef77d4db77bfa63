#pragma once
// State of a session that pulls clips from the camera for the video editor;
// it holds the clip list and counts, and sends nothing.

#include <cstdint>
#include <string>
#include <vector>

class ZYRPlayBackVE {
public:
    // Takes the clip list only while the state is 0.
    void startPlaybackVESession(std::vector<std::string> clips);
    // Has no effect.
    void endPlaybackVESession() {}

    std::uint32_t state() const { return state_; }
    void setState(std::uint32_t state) {
        preState_ = state_;
        state_ = state;
    }
    std::uint32_t preState() const { return preState_; }
    const std::vector<std::string>& pullClips() const { return pullClips_; }
    int needSendCount() const { return needSendCount_; }
    void setNeedSendCount(int count) { needSendCount_ = count; }
    int hasSendCount() const { return hasSendCount_; }
    void setHasSendCount(int count) { hasSendCount_ = count; }

private:
    std::uint32_t state_ = 0;
    std::uint32_t preState_ = 0;
    std::vector<std::string> pullClips_;
    int needSendCount_ = 0;
    int hasSendCount_ = 0;
};
