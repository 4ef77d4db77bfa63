#include "ZYRMidware/ZYRCirularQueue.h"

// The untyped queue is the common one (pointer users, mixed objects):
// instantiate it here once so every member is compiled with the library.
template struct zyr_data_pointer<void>;
template class ZYRCirularQueue<void>;
