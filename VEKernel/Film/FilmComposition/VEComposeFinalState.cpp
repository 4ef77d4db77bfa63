/*
 * Closes a playback run: completes the video composition, gathers the sound inputs, and bundles
 * both with the composition into a player item. The item goes to the context for the observer
 * before the run's movie is cleared.
 */
#include "VEKernel/Film/FilmComposition/VEComposeFinalState.h"

#include "VEKernel/Film/FilmComposition/CustomComposition/VEDefaultInstruction.h"
#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"

void VEComposeFinalState::background() {
    auto c = context();
    if (!c) return;
    if (c->videoComposition) {
        c->videoComposition->setFrameDuration(av::Time::make(1, 30));
        c->videoComposition->setRenderSize({c->composeSize.width, c->composeSize.height});
        c->videoComposition->setRenderScale(0.5);
        if (!c->instructions.empty())
            c->videoComposition->setInstructions({c->instructions.begin(), c->instructions.end()});
    }
    std::vector<av::AudioMixInputParameters> inputs;
    if (c->musicInputs) inputs.push_back(*c->musicInputs);
    inputs.insert(inputs.end(), c->audioInputs.begin(), c->audioInputs.end());
    if (c->musicMix) c->musicMix->inputParameters = std::move(inputs);
    std::shared_ptr<av::PlayerItem> item;
    // With no composition the item stays null, and didCompose still passes that on.
    if (c->composition)
        item = std::make_shared<av::PlayerItem>(av::PlayerItem{c->composition, c->videoComposition, c->musicMix});
    c->didCompose(item, {}, c->UUIDOfProject);
    // Comes after the item is built, since it resets the pointers the item is made from.
    c->clearMovie();
    setNextState(nullptr);
    ZYRLog("normal mode compose done");
}
