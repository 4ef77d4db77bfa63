/*
 * Pure interface: each operation returns a bool, and links can be deleted through it.
 */
#pragma once
// What every link service offers.

#include "fnd/Data.h"

class ZYRService {
public:
    virtual ~ZYRService() = default;
    virtual bool writeData(const fnd::Data& data) = 0;
    virtual bool start() = 0;
    virtual bool pause() = 0;
    virtual bool resume() = 0;
    virtual bool close() = 0;
};
