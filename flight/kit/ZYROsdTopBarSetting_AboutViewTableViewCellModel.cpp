#include "flight/kit/ZYROsdTopBarSetting_AboutViewTableViewCellModel.h"
