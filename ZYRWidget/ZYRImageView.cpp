#include "ZYRWidget/ZYRImageView.h"
