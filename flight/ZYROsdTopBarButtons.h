#pragma once
// The top bar's buttons, as its delegate receives them.

// The bar's buttons, as the delegate receives them.
enum ZYROsdTopBarButtonType : unsigned {
    ZYROsdTopBarButtonBack = 0,
    ZYROsdTopBarButtonIOC = 1,
    ZYROsdTopBarButtonMC = 2,
    ZYROsdTopBarButtonRCSignal = 3,
    ZYROsdTopBarButtonRadioSignal = 4,
    ZYROsdTopBarButtonBattery = 5,
    ZYROsdTopBarButtonSetting = 6,
    ZYROsdTopBarButtonTest = 7,
    ZYROsdTopBarButtonCheckList = 8,
    ZYROsdTopBarButtonAELock = 9,
};
