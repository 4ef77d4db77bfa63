#pragma once
// Makes the engine's events from its environment.

#include <memory>

#include "VEKernel/Event/IVEEventFactory.h"

class VEEnvironment;

class VEEventFactory : public IVEEventFactory {
public:
    // A new album enumeration on the environment's photo library, its video
    // and photo lists and its "album" observer list (without an environment,
    // one with no library, which finds nothing).
    std::shared_ptr<VEEventEnumerateAlbum> enumerateAlbum() override;

    const std::shared_ptr<VEEnvironment>& environment() const { return environment_; }
    void setEnvironment(std::shared_ptr<VEEnvironment> v) { environment_ = std::move(v); }

private:
    std::shared_ptr<VEEnvironment> environment_;
};
