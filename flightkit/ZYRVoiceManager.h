#pragma once
// The application's short sounds from the bundle: cached effects (clicks,
// shutters, recording chimes), restarted when played again, and the one slot
// of spoken prompts, where a new prompt cuts off the one still playing.

#include <map>
#include <memory>
#include <string>

namespace audio {
class Player;
}
namespace fnd {
class SingletonRegistry;
}

class ZYRVoiceManager {
public:
    static std::shared_ptr<ZYRVoiceManager> sharedInstance();

    // The cached effect of that name, restarted from 0 when it is playing;
    // false when the file cannot be loaded (nothing is cached then).
    static bool playVoice(const std::string& fileName);
    // The prompt slot: stops the prompt playing, then plays a new player of
    // the file; false (slot empty) when it cannot be loaded.
    static bool playOnlyOneVoice(const std::string& fileName);

    // The cached player of the file, made and cached on first use; null when
    // it cannot be loaded.
    std::shared_ptr<audio::Player> fetchVoiceByName(const std::string& fileName);

    const std::map<std::string, std::shared_ptr<audio::Player>>& voiceDict() const { return voiceDict_; }
    const std::shared_ptr<audio::Player>& onlyOnePlay() const { return onlyOnePlay_; }

private:
    friend class fnd::SingletonRegistry;
    ZYRVoiceManager() = default;

    std::map<std::string, std::shared_ptr<audio::Player>> voiceDict_;
    std::shared_ptr<audio::Player> onlyOnePlay_;
};
