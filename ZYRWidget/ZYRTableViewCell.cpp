#include "ZYRWidget/ZYRTableViewCell.h"
