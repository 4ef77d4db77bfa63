/*
 * Compares by address while holding the target alive, so an expired user matches nothing, not even
 * null.
 */
#include "ZYRMidware/ZYRDataUser.h"

bool ZYRDataUser::isUser(const void* target) const {
    auto strong = user_.lock();
    return strong && strong.get() == target;
}
