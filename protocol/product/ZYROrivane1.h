/*
 * Fills a product with seven single devices as it is constructed. The flight controller is added
 * first, so in one timer tick its loss is posted before that of the other modules in this product.
 */
#pragma once
// The second-family aircraft (product type 1).

#include "protocol/product/ZYROrivane1MC.h"
#include "protocol/product/ZYROrivane1Camera.h"
#include "protocol/product/ZYROrivane1Battery.h"
#include "protocol/product/ZYROrivane1RC.h"
#include "protocol/product/ZYROrivane1Gimbal.h"
#include "protocol/product/ZYRGroundOFDM.h"
#include "protocol/product/ZYRDM368.h"
#include "protocol/product/ZYRProduct.h"

class ZYROrivane1 : public ZYRProduct {
public:
    ZYROrivane1() {
        addDevice<ZYROrivane1MC>();
        addDevice<ZYROrivane1Camera>();
        addDevice<ZYROrivane1Battery>();
        addDevice<ZYROrivane1RC>();
        addDevice<ZYROrivane1Gimbal>();
        addDevice<ZYRGroundOFDM>();
        addDevice<ZYRDM368>();
    }
};
