#include "VEKernel/Film/FilmMusic/VEWaveformXMLGenerator.h"

#include "av/Asset.h"

void VEWaveformXMLGenerator::start() {
    main();
    // Taken out first: the block may be the last holder of what it captured.
    auto block = std::move(completionBlock_);
    completionBlock_ = nullptr;
    if (block) block();
}
