/*
 * Fills a product with seven single devices as it is constructed. ZYRProductManager also switches
 * to this product when a cable link comes up while the C aircraft is current, since that one has
 * no ground radio.
 */
#pragma once
// The first family's X aircraft (product type 2).

#include "protocol/product/ZYRHalvern3XCamera.h"
#include "protocol/product/ZYRHalvern3MC.h"
#include "protocol/product/ZYRHalvern3RC.h"
#include "protocol/product/ZYRHalvern3Battery.h"
#include "protocol/product/ZYRHalvern3Gimbal.h"
#include "protocol/product/ZYRDM368.h"
#include "protocol/product/ZYRGroundOFDM.h"
#include "protocol/product/ZYRProduct.h"

class ZYRHalvern3X : public ZYRProduct {
public:
    ZYRHalvern3X() {
        addDevice<ZYRHalvern3XCamera>();
        addDevice<ZYRHalvern3MC>();
        addDevice<ZYRHalvern3RC>();
        addDevice<ZYRHalvern3Battery>();
        addDevice<ZYRHalvern3Gimbal>();
        addDevice<ZYRDM368>();
        addDevice<ZYRGroundOFDM>();
    }
};
