#pragma once
// The conversion category of data: bytes as hexadecimal text.

#include <string>

#include "fnd/Data.h"

// Two lower-case hex digits a byte, in byte order; no bytes give "".
std::string hexadecimalString(fnd::ByteView bytes);
