/*
 * Abstract source of album enumeration events, handed out under shared ownership.
 */
#pragma once
// Makes the engine's events.

#include <memory>

class VEEventEnumerateAlbum;

class IVEEventFactory {
public:
    virtual ~IVEEventFactory() = default;
    virtual std::shared_ptr<VEEventEnumerateAlbum> enumerateAlbum() = 0;
};
