/*
 * Fills a product with seven single devices as it is constructed. The order of the calls is the
 * order in which devices() lists them and the link-loss timer visits them, and no slot is an
 * array.
 */
#pragma once
// The first family's S aircraft (product type 3).

#include "protocol/product/ZYRHalvern3SCamera.h"
#include "protocol/product/ZYRHalvern3MC.h"
#include "protocol/product/ZYRHalvern3RC.h"
#include "protocol/product/ZYRHalvern3Battery.h"
#include "protocol/product/ZYRHalvern3Gimbal.h"
#include "protocol/product/ZYRDM368.h"
#include "protocol/product/ZYRGroundOFDM.h"
#include "protocol/product/ZYRProduct.h"

class ZYRHalvern3S : public ZYRProduct {
public:
    ZYRHalvern3S() {
        addDevice<ZYRHalvern3SCamera>();
        addDevice<ZYRHalvern3MC>();
        addDevice<ZYRHalvern3RC>();
        addDevice<ZYRHalvern3Battery>();
        addDevice<ZYRHalvern3Gimbal>();
        addDevice<ZYRDM368>();
        addDevice<ZYRGroundOFDM>();
    }
};
