/*
 * Plays the bundle's sounds along two paths that share just makeVoicePlayer. playVoice goes
 * through fetchVoiceByName and the name-keyed cache in voiceDict_, while playOnlyOneVoice builds a
 * new player for its slot, onlyOnePlay_. Both reach that state through the singleton and take no
 * lock, so they assert the main thread.
 */
#include "flightkit/ZYRVoiceManager.h"

#include "audio/Audio.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"

namespace {

// A player of the bundle file; every player is made at volume 1 with no repeats.
std::shared_ptr<audio::Player> makeVoicePlayer(const std::string& fileName) {
    // Sounds are bundle files by bare name; a path never reaches outside the bundle.
    if (fileName.find('/') != std::string::npos) return nullptr;
    std::string path = fnd::bundle::pathForResource(fileName, "");
    if (path.empty()) return nullptr;
    fnd::Error error;
    auto player = audio::Player::create(path, &error);
    if (!player) {
        fnd::consoleLog("%@", error.description());
        return nullptr;
    }
    player->setVolume(1.0f);
    player->setNumberOfLoops(0);
    return player;
}

}  // namespace

std::shared_ptr<ZYRVoiceManager> ZYRVoiceManager::sharedInstance() { return fnd::singleton<ZYRVoiceManager>(); }

std::shared_ptr<audio::Player> ZYRVoiceManager::fetchVoiceByName(const std::string& fileName) {
    ZYR_ASSERT_MAIN_THREAD();
    auto it = voiceDict_.find(fileName);
    if (it != voiceDict_.end()) return it->second;
    auto player = makeVoicePlayer(fileName);
    // A failed load stores nothing, so the next request for the name tries the bundle again
    // instead of finding a null.
    if (player) voiceDict_.emplace(fileName, player);
    return player;
}

bool ZYRVoiceManager::playVoice(const std::string& fileName) {
    ZYR_ASSERT_MAIN_THREAD();
    auto player = sharedInstance()->fetchVoiceByName(fileName);
    if (!player) return false;
    if (player->isPlaying())
        player->setCurrentTime(0);
    else
        player->play();
    return true;
}

bool ZYRVoiceManager::playOnlyOneVoice(const std::string& fileName) {
    ZYR_ASSERT_MAIN_THREAD();
    auto manager = sharedInstance();
    if (manager->onlyOnePlay_ && manager->onlyOnePlay_->isPlaying()) {
        manager->onlyOnePlay_->stop();
        manager->onlyOnePlay_.reset();
    }
    auto player = makeVoicePlayer(fileName);
    if (!player) {
        // A prompt that had already ended passes the check above and is still in the slot, so it
        // is released here as well.
        manager->onlyOnePlay_.reset();
        fnd::consoleLog("声音文件%@不存在", fileName);
        return false;
    }
    manager->onlyOnePlay_ = player;
    player->play();
    return true;
}
