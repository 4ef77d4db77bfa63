/*
 * Makes the three streamed gimbal requests one-way and packs an attitude body from two 32-bit
 * words.
 */
#include "protocol/commands/ZYRGimbalCommands.h"

namespace {

// After the base behaviour: no reply asked, completed when written.
void makeNoReply(ZYRBasePack& pack) {
    pack.extHeader()->setIsNeedRes(0);
    pack.setRetryType(RetryTypeNoWait);
}

}  // namespace

void ZYRGimbalSetGimbalAttiPack::initRequest() {
    ZYRCommandPack::initRequest();
    makeNoReply(*this);
}

void ZYRGimbalControlGimbalAnglePack::initRequest() {
    ZYRCommandPack::initRequest();
    makeNoReply(*this);
}

void ZYRGimbalControlGimbalSpeedPack::initRequest() {
    ZYRCommandPack::initRequest();
    makeNoReply(*this);
}

// The words are little-endian, so packWithMode(3) passes 0x00030000 as word1: bytes 6-7,
// attiValue3, hold 3 and the other fields 0.
std::shared_ptr<ZYRGimbalSetGimbalAttiPack> ZYRGimbalSetGimbalAttiPack::packWithType(std::uint32_t word0, std::uint32_t word1) {
    auto p = ZYRBasePack::createRequest<ZYRGimbalSetGimbalAttiPack>();
    p->setU32At(0, word0);
    p->setU32At(4, word1);
    return p;
}
