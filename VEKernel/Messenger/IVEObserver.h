#pragma once
// What every observer of an engine messenger is. The observer protocols
// derive from it virtually, so that one object may watch several
// messengers and still be one entry in each list.

class IVEObserver {
public:
    virtual ~IVEObserver() = default;
};
