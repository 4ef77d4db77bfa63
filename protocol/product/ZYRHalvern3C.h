#pragma once
// The first family's C aircraft (product type 4): no ground radio, no ground encoder.

#include "protocol/product/ZYRHalvern3CCamera.h"
#include "protocol/product/ZYRHalvern3MC.h"
#include "protocol/product/ZYRHalvern3RC.h"
#include "protocol/product/ZYRHalvern3Battery.h"
#include "protocol/product/ZYRHalvern3Gimbal.h"
#include "protocol/product/ZYRProduct.h"

class ZYRHalvern3C : public ZYRProduct {
public:
    ZYRHalvern3C() {
        addDevice<ZYRHalvern3CCamera>();
        addDevice<ZYRHalvern3MC>();
        addDevice<ZYRHalvern3RC>();
        addDevice<ZYRHalvern3Battery>();
        addDevice<ZYRHalvern3Gimbal>();
    }
};
