/*
 * Declares the callbacks for a changed film project and for the start and result of a composition,
 * the result arriving as a player item, a layer and a UUID.
 */
#pragma once
// Observer of the project messenger.

#include <memory>
#include <string>

#include "VEKernel/Messenger/IVEObserver.h"

class VEFilmProject;
namespace av { struct PlayerItem; }
namespace ui { class Layer; }

// All three callbacks are pure, so an observer must define each.
class IVEProjectObserver : public virtual IVEObserver {
public:
    virtual void filmProjectDidUpdate(const std::shared_ptr<VEFilmProject>& project) = 0;
    virtual void filmWillComposition() = 0;
    virtual void filmDidCompositionWithAVPlayer(const std::shared_ptr<av::PlayerItem>& playerItem,
                                                const std::shared_ptr<ui::Layer>& layer,
                                                const std::string& UUID) = 0;
};
