/*
 * Maps pairs of command set and command id to pack classes, so that a received frame can be given
 * its type. One compile-time table, kRows, feeds three lookups: a pointer array indexed by the two
 * numbers, a dictionary from set name and class name to ids, and its inverse from ids to names.
 * Each is built on first use in a function-local static and only read afterwards. Building the
 * array also registers the table's classes by name, which is why the lookup by class name and the
 * factory touch it first.
 */
#include "protocol/commands/ZYRCommands.h"

#include <array>
#include <mutex>
#include <string>

#include "fnd/Console.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRCameraCommands.h"
#include "protocol/commands/ZYRCameraPlaybackCommands.h"
#include "protocol/commands/ZYRCenterCommands.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/commands/ZYRDM368Commands.h"
#include "protocol/commands/ZYRGimbalCommands.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYRMCParamCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/commands/ZYRSimulatorCommands.h"
#include "protocol/commands/ZYRControlSetCommands.h"

namespace {

// Gives every pack class a plain function of one signature, so that a constexpr row can hold its
// address. The class object itself is not touched until a row's packClass() is called.
template <class T>
const ZYRPackClass& classOf() {
    return T::staticPackClass();
}

// The name is the stringized class, so the text and the type cannot drift apart. Set and id are
// written by hand and must agree with what the class puts in its own header: row (5, 6) matches
// kCmdSet 5 and kCmdID 6 of ZYRCenterPushBatteryCommonInfoPack. With a mismatch, a frame sent by
// one class would be received as another or as none.
#define ZYR_ROW(set, id, Class) ZYRCommands::Row{set, id, #Class, &classOf<Class>}

// Each (set, id) pair and each class name must occur once. ClassIndex keeps the last row of a
// repeated pair, while packClassNamed() stops at the first row of a repeated name. The ids may
// have gaps, and a gap is looked up as null. A row whose set has no entry in kSets is still found
// by number, but does not appear in either dictionary.
constexpr ZYRCommands::Row kRows[] = {
    // set 0
    ZYR_ROW(0, 1, ZYRCommonGetVersionPack),
    ZYR_ROW(0, 2, ZYRCommonSetAutoPushParamPack),
    ZYR_ROW(0, 3, ZYRCommonGetAutoPushParamPack),
    ZYR_ROW(0, 4, ZYRCommonPushParamPack),
    ZYR_ROW(0, 5, ZYRCommonSetMutipleParamPack),
    ZYR_ROW(0, 6, ZYRCommonGetMutipleParamPack),
    ZYR_ROW(0, 7, ZYRCommonUpgradeRequestEnterPack),
    ZYR_ROW(0, 8, ZYRCommonUpgradeRequestReceivePack),
    ZYR_ROW(0, 9, ZYRCommonUpgradeWriteDataPack),
    ZYR_ROW(0, 10, ZYRCommonUpgradeWriteFinishPack),
    ZYR_ROW(0, 11, ZYRCommonRebootDevicePack),
    ZYR_ROW(0, 12, ZYRCommonQueryDeviceStatePack),
    ZYR_ROW(0, 34, ZYRCommonRequestFileSendPack),
    ZYR_ROW(0, 35, ZYRCommonRequestFileReceivePack),
    ZYR_ROW(0, 36, ZYRCommonFileDataPack),
    ZYR_ROW(0, 37, ZYRCommonFileReceiveFailedPack),
    ZYR_ROW(0, 64, ZYRCommonUpgradePushRequestPack),
    ZYR_ROW(0, 65, ZYRCommonUpgradeSetActionPack),
    ZYR_ROW(0, 66, ZYRCommonUpgradePushStatusPack),
    ZYR_ROW(0, 67, ZYRCommonUpgradeCompletedPack),
    ZYR_ROW(0, 240, ZYRCommonLogPack),
    ZYR_ROW(0, 241, ZYRCommonPushStatusPack),
    // set 1
    ZYR_ROW(1, 1, ZYRSpecialControllPack),
    // set 2
    ZYR_ROW(2, 1, ZYRCameraTakePhotoPack),
    ZYR_ROW(2, 2, ZYRCameraRecordingPack),
    ZYR_ROW(2, 3, ZYRCameraPingPack),
    ZYR_ROW(2, 4, ZYRCameraUSBConnectPack),
    ZYR_ROW(2, 5, ZYRCameraVirtualButtonPack),
    ZYR_ROW(2, 16, ZYRCameraSetModePack),
    ZYR_ROW(2, 17, ZYRCameraGetModePack),
    ZYR_ROW(2, 18, ZYRCameraSetImageSizePack),
    ZYR_ROW(2, 19, ZYRCameraGetImageSizePack),
    ZYR_ROW(2, 20, ZYRCameraSetImageQualityPack),
    ZYR_ROW(2, 21, ZYRCameraGetImageQualityPack),
    ZYR_ROW(2, 22, ZYRCameraSetImageFormatPack),
    ZYR_ROW(2, 23, ZYRCameraGetImageFormatPack),
    ZYR_ROW(2, 24, ZYRCameraSetVideoFormatPack),
    ZYR_ROW(2, 25, ZYRCameraGetVideoFormatPack),
    ZYR_ROW(2, 26, ZYRCameraSetVideoQualityPack),
    ZYR_ROW(2, 27, ZYRCameraGetVideoQualityPack),
    ZYR_ROW(2, 28, ZYRCameraSetVideoStoreFormatPack),
    ZYR_ROW(2, 29, ZYRCameraGetVideoStoreFormatPack),
    ZYR_ROW(2, 30, ZYRCameraSetExposureModePack),
    ZYR_ROW(2, 31, ZYRCameraGetExposureModePack),
    ZYR_ROW(2, 32, ZYRCameraSetSceneModePack),
    ZYR_ROW(2, 33, ZYRCameraGetSceneModePack),
    ZYR_ROW(2, 34, ZYRCameraSetMeteringPack),
    ZYR_ROW(2, 35, ZYRCameraGetMeteringPack),
    ZYR_ROW(2, 36, ZYRCameraSetFocusModePack),
    ZYR_ROW(2, 37, ZYRCameraGetFocusModePack),
    ZYR_ROW(2, 38, ZYRCameraSetAperturePack),
    ZYR_ROW(2, 39, ZYRCameraGetAperturePack),
    ZYR_ROW(2, 40, ZYRCameraSetShutterSpeedPack),
    ZYR_ROW(2, 42, ZYRCameraSetISOPack),
    ZYR_ROW(2, 43, ZYRCameraGetISOPack),
    ZYR_ROW(2, 44, ZYRCameraSetWhiteBalancePack),
    ZYR_ROW(2, 45, ZYRCameraGetWhiteBalancePack),
    ZYR_ROW(2, 46, ZYRCameraSetExposureCompensationPack),
    ZYR_ROW(2, 47, ZYRCameraGetExposureCompensationPack),
    ZYR_ROW(2, 48, ZYRCameraSetFocusAreaPack),
    ZYR_ROW(2, 49, ZYRCameraGetFocusAreaPack),
    ZYR_ROW(2, 50, ZYRCameraSetSpotMeteringAreaPack),
    ZYR_ROW(2, 51, ZYRCameraGetSpotMeteringAreaPack),
    ZYR_ROW(2, 52, ZYRCameraSetZoomParamPack),
    ZYR_ROW(2, 53, ZYRCameraGetZoomParamPack),
    ZYR_ROW(2, 54, ZYRCameraSetFlashModePack),
    ZYR_ROW(2, 55, ZYRCameraGetFlashModePack),
    ZYR_ROW(2, 56, ZYRCameraSetSharpePack),
    ZYR_ROW(2, 57, ZYRCameraGetSharpePack),
    ZYR_ROW(2, 58, ZYRCameraSetContrastPack),
    ZYR_ROW(2, 59, ZYRCameraGetContrastPack),
    ZYR_ROW(2, 60, ZYRCameraSetSaturationPack),
    ZYR_ROW(2, 61, ZYRCameraGetSaturationPack),
    ZYR_ROW(2, 62, ZYRCameraSetTonalPack),
    ZYR_ROW(2, 63, ZYRCameraGetTonalPack),
    ZYR_ROW(2, 64, ZYRCameraSetFaceDetectionPack),
    ZYR_ROW(2, 65, ZYRCameraGetFaceDetectionPack),
    ZYR_ROW(2, 66, ZYRCameraSetDigitalFilterPack),
    ZYR_ROW(2, 67, ZYRCameraGetDigitalFilterPack),
    ZYR_ROW(2, 68, ZYRCameraSetDigitalDenoisingPack),
    ZYR_ROW(2, 69, ZYRCameraGetDigitalDenoisingPack),
    ZYR_ROW(2, 70, ZYRCameraSetAntiFlickerPack),
    ZYR_ROW(2, 71, ZYRCameraGetAntiFlickerPack),
    ZYR_ROW(2, 72, ZYRCameraSetContinuousPack),
    ZYR_ROW(2, 73, ZYRCameraGetContinuousPack),
    ZYR_ROW(2, 74, ZYRCameraSetTimeLapsePack),
    ZYR_ROW(2, 75, ZYRCameraGetTimeLapsePack),
    ZYR_ROW(2, 76, ZYRCameraSetHDMIPack),
    ZYR_ROW(2, 77, ZYRCameraGetHDMIPack),
    ZYR_ROW(2, 78, ZYRCameraSetQuickViewPack),
    ZYR_ROW(2, 79, ZYRCameraGetQuickViewPack),
    ZYR_ROW(2, 80, ZYRCameraSetOSDParamPack),
    ZYR_ROW(2, 81, ZYRCameraGetOSDParamPack),
    ZYR_ROW(2, 82, ZYRCameraSetPreviewOSDPack),
    ZYR_ROW(2, 83, ZYRCameraGetPreviewOSDPack),
    ZYR_ROW(2, 84, ZYRCameraSetDateParamPack),
    ZYR_ROW(2, 85, ZYRCameraGetDateParamPack),
    ZYR_ROW(2, 86, ZYRCameraSetLanguageParamPack),
    ZYR_ROW(2, 87, ZYRCameraGetLanguageParamPack),
    ZYR_ROW(2, 88, ZYRCameraSetGPSCoordinatePack),
    ZYR_ROW(2, 89, ZYRCameraGetGPSCoordinatePack),
    ZYR_ROW(2, 90, ZYRCameraSetCameraReconnectStatePack),
    ZYR_ROW(2, 91, ZYRCameraGetCameraReconnectStatePack),
    ZYR_ROW(2, 92, ZYRCameraSetFileIndexModePack),
    ZYR_ROW(2, 93, ZYRCameraGetFileIndexModePack),
    ZYR_ROW(2, 94, ZYRCameraSetAEBContinuousPack),
    ZYR_ROW(2, 95, ZYRCameraGetAEBContinuousPack),
    ZYR_ROW(2, 98, ZYRCameraSetVideoCaptionPack),
    ZYR_ROW(2, 99, ZYRCameraGetVideoCaptionPack),
    ZYR_ROW(2, 102, ZYRCameraSetNTSCPALPack),
    ZYR_ROW(2, 103, ZYRCameraGetNTSCPALPack),
    ZYR_ROW(2, 104, ZYRCameraSetAELockPack),
    ZYR_ROW(2, 105, ZYRCameraGetAELockPack),
    ZYR_ROW(2, 112, ZYRCameraGetSystemStatePack),
    ZYR_ROW(2, 113, ZYRCameraGetSDCardParamPack),
    ZYR_ROW(2, 114, ZYRCameraFormatSDCardPack),
    ZYR_ROW(2, 115, ZYRCameraGetFormatSDCardProgressPack),
    ZYR_ROW(2, 116, ZYRCameraGetFirmwareUpgradeProgressPack),
    ZYR_ROW(2, 117, ZYRCameraGetPhotoSyncProgressPack),
    ZYR_ROW(2, 118, ZYRCameraGetPowerInfoPack),
    ZYR_ROW(2, 119, ZYRCameraSaveCameraParamPack),
    ZYR_ROW(2, 120, ZYRCameraLoadCameraParamPack),
    ZYR_ROW(2, 121, ZYRCameraDeletePhotoPack),
    ZYR_ROW(2, 122, ZYRCameraVideoPlaybackControllPack),
    ZYR_ROW(2, 123, ZYRCameraSinglePlaybackSelectPack),
    ZYR_ROW(2, 125, ZYRCameraPlaybackScaleControlPack),
    ZYR_ROW(2, 128, ZYRCameraPushStatusInfoPack),
    ZYR_ROW(2, 129, ZYRCameraPushCaptureParamPack),
    ZYR_ROW(2, 130, ZYRCameraPushPlaybackParamPack),
    ZYR_ROW(2, 132, ZYRCameraPushVideoFileNamePack),
    // set 3
    ZYR_ROW(3, 1, ZYRMCGetSystemStatePack),
    ZYR_ROW(3, 4, ZYRMCGetAircraftOriginGPSPack),
    ZYR_ROW(3, 42, ZYRMCFunctionControlPack),
    ZYR_ROW(3, 43, ZYRMCSetIOCModePack),
    ZYR_ROW(3, 44, ZYRMCGetIOCModePack),
    ZYR_ROW(3, 45, ZYRMCSetLimitationPack),
    ZYR_ROW(3, 46, ZYRMCGetLimitationPack),
    ZYR_ROW(3, 47, ZYRMCSetVoltageWarningPack),
    ZYR_ROW(3, 48, ZYRMCGetVoltageWarningPack),
    ZYR_ROW(3, 49, ZYRMCSetHomepointPack),
    ZYR_ROW(3, 50, ZYRMCPushTripodStatePack),
    ZYR_ROW(3, 51, ZYRMCSetAircraftNamePack),
    ZYR_ROW(3, 52, ZYRMCGetAircraftNamePack),
    ZYR_ROW(3, 57, ZYRMCSetSwitchReadDataModePack),
    ZYR_ROW(3, 67, ZYRMCPushOsdPack),
    ZYR_ROW(3, 68, ZYRMCPushLowFreqOsdPack),
    ZYR_ROW(3, 69, ZYRMCPushSNRPack),
    ZYR_ROW(3, 70, ZYRMCSetSNREnablePack),
    ZYR_ROW(3, 81, ZYRMCPushElectricityDataPack),
    ZYR_ROW(3, 82, ZYRMCConfirmElectricityGohomePack),
    ZYR_ROW(3, 84, ZYRMCSetFlightLimitPack),
    ZYR_ROW(3, 85, ZYRMCPushFlightLimitStatePack),
    ZYR_ROW(3, 241, ZYRMCReadParamsPack),
    ZYR_ROW(3, 242, ZYRMCWriteParamsPack),
    ZYR_ROW(3, 243, ZYRMCResetParamsPack),
    ZYR_ROW(3, 244, ZYRMCPushParamsPack),
    ZYR_ROW(3, 247, ZYRMCRequestHashParamsPack),
    ZYR_ROW(3, 248, ZYRMCReadHashParamsPack),
    ZYR_ROW(3, 249, ZYRMCWriteHashParamsPack),
    ZYR_ROW(3, 250, ZYRMCResetHashParamsPack),
    ZYR_ROW(3, 251, ZYRMCPushHashParamsPack),
    ZYR_ROW(3, 252, ZYRMCSubscribeParamsPack),
    // set 4
    ZYR_ROW(4, 1, ZYRGimbalSetGimbalAttiPack),
    ZYR_ROW(4, 2, ZYRGimbalGetGimbalAttiPack),
    ZYR_ROW(4, 3, ZYRGimbalSetGimbalParamPack),
    ZYR_ROW(4, 4, ZYRGimbalGetGimbalParamPack),
    ZYR_ROW(4, 5, ZYRGimbalPushGimbalAttiPack),
    ZYR_ROW(4, 7, ZYRGimbalRollAdjustPack),
    ZYR_ROW(4, 8, ZYRGimbalAutoCalibrationPack),
    ZYR_ROW(4, 9, ZYRGimbalControlGimbalAnglePack),
    ZYR_ROW(4, 12, ZYRGimbalControlGimbalSpeedPack),
    // set 5
    ZYR_ROW(5, 5, ZYRCenterRequestBatteryCommonInfoPack),
    ZYR_ROW(5, 6, ZYRCenterPushBatteryCommonInfoPack),
    ZYR_ROW(5, 7, ZYRCenterRequestBatteryCurrentStatePack),
    ZYR_ROW(5, 8, ZYRCenterRequestBatteryHistoryStatePack),
    ZYR_ROW(5, 9, ZYRCenterBatterySelfDischargePack),
    ZYR_ROW(5, 10, ZYRCenterBatteryQueryInfoPack),
    // set 6
    ZYR_ROW(6, 1, ZYRRCGetLogicChannelParamsPack),
    ZYR_ROW(6, 3, ZYRRCCalibrateChannelsPack),
    ZYR_ROW(6, 5, ZYRRCPushChannelParamsPack),
    ZYR_ROW(6, 6, ZYRRCSetHostSlavePack),
    ZYR_ROW(6, 7, ZYRRCGetHostSlavePack),
    ZYR_ROW(6, 8, ZYRRCSetRCNamePack),
    ZYR_ROW(6, 9, ZYRRCGetRCNamePack),
    ZYR_ROW(6, 10, ZYRRCSetRCPasswordPack),
    ZYR_ROW(6, 11, ZYRRCGetRCPasswordPack),
    ZYR_ROW(6, 12, ZYRRCSetHostIDPasswordPack),
    ZYR_ROW(6, 13, ZYRRCGetHostIDPasswordPack),
    ZYR_ROW(6, 14, ZYRRCGetAvailableHostsPack),
    ZYR_ROW(6, 15, ZYRRCSetSearchModePack),
    ZYR_ROW(6, 16, ZYRRCGetSearchModePack),
    ZYR_ROW(6, 17, ZYRRCSetSlaverFuncOpenPack),
    ZYR_ROW(6, 18, ZYRRCGetSlaverFuncOpenPack),
    ZYR_ROW(6, 19, ZYRRCSlaverRequestPack),
    ZYR_ROW(6, 20, ZYRRCGetSlaversListPack),
    ZYR_ROW(6, 21, ZYRRCDeleteSlaverPack),
    ZYR_ROW(6, 22, ZYRRCDeleteMasterPack),
    ZYR_ROW(6, 23, ZYRRCSetSlaverControlRightPack),
    ZYR_ROW(6, 24, ZYRRCGetSlaverControlRightPack),
    ZYR_ROW(6, 25, ZYRRCSetControlModePack),
    ZYR_ROW(6, 26, ZYRRCGetControlModePack),
    ZYR_ROW(6, 27, ZYRRCPushGPSInfoPack),
    ZYR_ROW(6, 30, ZYRRCPushBatteryPack),
    ZYR_ROW(6, 34, ZYRRCRequestGimbalControlRightPack),
    ZYR_ROW(6, 35, ZYRRCResponseGimbalControlRightPack),
    ZYR_ROW(6, 41, ZYRRCSetSlaverControlModePack),
    ZYR_ROW(6, 42, ZYRRCGetSlaverControlModePack),
    ZYR_ROW(6, 43, ZYRRCSetGimbalControlSpeedPack),
    ZYR_ROW(6, 44, ZYRRCGetGimbalControlSpeedPack),
    ZYR_ROW(6, 45, ZYRRCSetCustomFunctionsPack),
    ZYR_ROW(6, 46, ZYRRCGetCustomFunctionsPack),
    ZYR_ROW(6, 47, ZYRRCRequestPairFrequencyPack),
    ZYR_ROW(6, 48, ZYRRCRequestSNRPack),
    ZYR_ROW(6, 49, ZYRRCSetRTCTimePack),
    ZYR_ROW(6, 50, ZYRRCGetRTCTimePack),
    ZYR_ROW(6, 51, ZYRRCSetGimbalControlGainPack),
    ZYR_ROW(6, 52, ZYRRCGetGimbalControlGainPack),
    ZYR_ROW(6, 53, ZYRRCSetGimbalControlModePack),
    ZYR_ROW(6, 54, ZYRRCGetGimbalControlModePack),
    // set 8
    ZYR_ROW(8, 1, ZYRDM368SetGroundSideParamPack),
    ZYR_ROW(8, 2, ZYRDM368GetGroundSideParamPack),
    // set 9
    ZYR_ROW(9, 1, ZYROFDMPushOsdPack),
    ZYR_ROW(9, 2, ZYROFDMPushLowFreqOsdPack),
    ZYR_ROW(9, 8, ZYROFDMPushRadioSignalPack),
    ZYR_ROW(9, 9, ZYROFDMRequestFrequencyPowerPack),
    ZYR_ROW(9, 10, ZYROFDMPushFrequencyPowerPack),
    ZYR_ROW(9, 11, ZYROFDMPushDevsStatusPack),
    ZYR_ROW(9, 12, ZYROFDMGetConfPack),
    ZYR_ROW(9, 13, ZYROFDMSetConfPack),
    // set 11
    ZYR_ROW(11, 1, ZYRSimulatorPingPack),
    ZYR_ROW(11, 2, ZYRSimulatorRequestMCParamsPack),
    ZYR_ROW(11, 3, ZYRSimulatorResponseMCParamsPack),
    ZYR_ROW(11, 4, ZYRSimulatorFlightParamsPack),
    ZYR_ROW(11, 5, ZYRSimulatorRCPushChannelParamsPack),
    ZYR_ROW(11, 6, ZYRSimulatorFlightStatusPushParamsPack),
};

#undef ZYR_ROW

// Change this count together with the table; a row dropped or added by accident then fails to
// compile. It checks the number of rows only, not whether their pairs are unique.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 235, "the table has 235 rows");

// Table order of the sets in the table.
constexpr ZYRCommands::SetInfo kSets[] = {
    {CommandSetCommon, "Common", DeviceTypeNone},
    {CommandSetSpecial, "Special", DeviceTypeNone},
    {CommandSetCamera, "Camera", DeviceTypeCamera},
    {CommandSetMC, "MC", DeviceTypeMC},
    {CommandSetSimulator, "Simulator", DeviceTypeMC},
    {CommandSetGimbal, "Gimbal", DeviceTypeGimbal},
    {CommandSetCenter, "Center", DeviceTypeCenter},
    {CommandSetRC, "RC", DeviceTypeRC},
    {CommandSetDM368, "DM368", DeviceTypeGround368},
    {CommandSetOFDM, "OFDM", DeviceTypeGroundOFDM},
};

// One more than the highest set in the table, 11. A row with set 12 or above needs a larger value
// here, because ClassIndex indexes its array by set without a bounds check.
constexpr std::size_t kMaxSet = 12;

// (set, id) -> class, for typing received frames without text lookups.
// Building it runs every class's staticPackClass(), which registers the
// class under its name.
struct ClassIndex {
    // The empty braces set all 12 x 256 pointers to null, so a pair without a row reads as null.
    // That covers gaps within a set as well as the sets 7 and 10, which have no rows at all. The
    // 256 columns take every possible 8-bit id.
    std::array<std::array<const ZYRPackClass*, 256>, kMaxSet> byId{};
    ClassIndex() {
        // Stores the address of the class object, not a copy, so the object returned by
        // packClass() has to outlive the index.
        for (const auto& row : kRows) byId[row.cmdSet][row.cmdID] = &row.packClass();
    }
};

// First use builds the index and thereby registers the classes; some callers want only that effect
// and discard the result.
const ClassIndex& classIndex() {
    // C++ runs a local static's initializer once even when several threads arrive together. The
    // index is const from then on, so readers need no lock.
    static const ClassIndex index;
    return index;
}

// Makes the keys of idMapDict(), and has to be used for lookups as well so that both sides spell a
// number alike: 5 becomes "5", without padding.
std::string decimal(unsigned v) { return std::to_string(v); }

// Lets frame code ask for classes through the ZYRPackFactory interface without depending on the
// table. It holds no state, so one instance can serve all callers.
class CommandsPackFactory final : public ZYRPackFactory {
public:
    // Passes null through for an unknown pair, so the caller has to handle frames that have no
    // class.
    const ZYRPackClass* packClassFor(std::uint8_t cmdSet, std::uint8_t cmdID) const override {
        return ZYRCommands::mapPackClassWithCmdSet(cmdSet, cmdID);
    }
};

}  // namespace

// The span views the static table without copying it and stays valid for the whole run.
std::span<const ZYRCommands::Row> ZYRCommands::rows() { return kRows; }
std::span<const ZYRCommands::SetInfo> ZYRCommands::sets() { return kSets; }

// Builds one entry per set, keyed by set name. The Center entry holds "id" 5 and "device" 5, and
// beside them one key per class, such as ZYRCenterPushBatteryCommonInfoPack with the nested
// dictionary {"id": 6}. The returned reference stays valid for the whole run.
const fnd::Dictionary& ZYRCommands::commandsMapDict() {
    static const fnd::Dictionary table = [] {
        fnd::Dictionary t;
        for (const SetInfo& set : kSets) {
            fnd::Dictionary entry;
            // "id" and "device" share the entry with the class names, so idMapDict() has to skip
            // these two keys when it walks the entry.
            entry.set("id", fnd::Value(static_cast<unsigned>(set.cmdSet)));
            entry.set("device", fnd::Value(static_cast<unsigned>(set.device)));
            // Scans the full table for each set, so rows need not be grouped. That is 10 x 235
            // comparisons, paid once.
            for (const Row& row : kRows)
                if (row.cmdSet == set.cmdSet)
                    entry.set(row.className, fnd::Value(fnd::Dictionary{{"id", fnd::Value(static_cast<unsigned>(row.cmdID))}}));
            t.set(set.name, fnd::Value(std::move(entry)));
        }
        // Sits inside the initializer, so it is logged once, on first use, and not on each call.
        fnd::consoleLog("初始化CommandsMapDict");
        return t;
    }();
    return table;
}

// Inverts commandsMapDict(): the outer key is the set id in decimal, the inner keys are command
// ids in decimal, and the values are class names. Under "5" there is "name" with "Center", and "6"
// with ZYRCenterPushBatteryCommonInfoPack.
const fnd::Dictionary& ZYRCommands::idMapDict() {
    static const fnd::Dictionary index = [] {
        fnd::consoleLog("初始化IDMapDict");
        fnd::Dictionary ids;
        // May trigger the build of the first dictionary. commandsMapDict() must therefore never
        // call back into idMapDict(), since re-entering the initializer of a local static is
        // undefined behaviour.
        for (const auto& [setName, entryValue] : commandsMapDict()) {
            const fnd::Dictionary& entry = entryValue.dictionary();
            fnd::Dictionary inner;
            // Cannot collide with a command, because the other inner keys consist of digits only.
            inner.set("name", fnd::Value(setName));
            for (const auto& [key, rowValue] : entry) {
                // These keys do not name a class; without the skip, the set's own id and device
                // would be treated as nested command entries.
                if (key == "id" || key == "comment" || key == "device") continue;
                // Swaps key and value: a class name holding {"id": 6} becomes the key "6" holding
                // that class name.
                inner.set(decimal(static_cast<unsigned>(rowValue["id"].toUInt())), fnd::Value(key));
            }
            // The entry's own "id" is the set number, which turns from a value into the outer key
            // here.
            ids.set(decimal(static_cast<unsigned>(entry["id"].toUInt())), fnd::Value(std::move(inner)));
        }
        return ids;
    }();
    return index;
}

// The lookup behind both createPack() and the factory. The pair (5, 6) gives the class of
// ZYRCenterPushBatteryCommonInfoPack, while (5, 4) has no row and gives null.
const ZYRPackClass* ZYRCommands::mapPackClassWithCmdSet(std::uint8_t cmdSet, std::uint8_t cmdID) {
    // A set number can be as high as 255 but the array has only 12 rows, so this test must come
    // before the indexing below.
    if (cmdSet >= kMaxSet) return nullptr;
    // The id needs no test of its own, since a uint8_t cannot exceed the 256 columns.
    return classIndex().byId[cmdSet][cmdID];
}

// Resolves the class first and then lets it make the pack. An unknown pair gives a null pointer,
// which the caller has to test before use.
ZYRPackPtr ZYRCommands::createPack(std::uint8_t cmdSet, std::uint8_t cmdID) {
    const ZYRPackClass* cls = mapPackClassWithCmdSet(cmdSet, cmdID);
    return cls ? cls->create() : nullptr;
}

// Finds only classes listed in the table, by exact and case-sensitive name. The call to
// classIndex() registers all of them first, so that holds afterwards even if this name is not
// found.
const ZYRPackClass* ZYRCommands::packClassNamed(std::string_view className) {
    (void)classIndex();
    // A linear search; each call may compare up to 235 names, unlike the direct indexing by
    // number.
    for (const Row& row : kRows)
        if (className == row.className) return &row.packClass();
    return nullptr;
}

// Turns a set number into its name: 5 gives "Center", while 7, which is not in kSets, gives
// nullopt. The name is returned as a copy, independent of the dictionary.
std::optional<std::string> ZYRCommands::mapNameByCmdSet(std::uint8_t cmdSet) {
    const fnd::Value* inner = idMapDict().find(decimal(cmdSet));
    if (!inner) return std::nullopt;
    const fnd::Value& name = (*inner)["name"];
    // The type is checked before string() is called, so an entry without a text name ends as
    // nullopt too.
    if (!name.isString()) return std::nullopt;
    return name.string();
}

// The inverse of mapNameByCmdSet(): "Simulator" gives 11. An unknown name gives 0, which is also
// the number of "Common", so a caller that must tell the two apart has to check the name itself.
std::uint8_t ZYRCommands::mapCmdSetByName(std::string_view name) {
    const fnd::Value* entry = commandsMapDict().find(name);
    if (!entry) return 0;
    const fnd::Value& id = (*entry)["id"];
    if (!id.isNumber()) return 0;
    // The stored ids come from an 8-bit enum, so the mask leaves them unchanged and only makes the
    // narrowing explicit.
    return static_cast<std::uint8_t>(id.toUInt() & 0xFF);
}

// Hands out the same factory on each call, with shared ownership. Registration is repeated in form
// only, because classIndex() does its work on the first call.
std::shared_ptr<ZYRPackFactory> ZYRCommandsPackFactory() {
    // Registers every table class by name, for ZYRPackClass::named().
    (void)classIndex();
    // The static keeps one reference of its own, so the factory survives after callers release
    // theirs.
    static const std::shared_ptr<ZYRPackFactory> factory = std::make_shared<CommandsPackFactory>();
    return factory;
}
