#include "ZYRWidget/ZYRViewController.h"
