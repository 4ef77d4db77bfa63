/*
 * Decodes a module's raw status reports into a list of localized error texts and an error flag. A
 * report enters through one of three update methods, which drop it if it equals the last one,
 * store it and run the check for it; the common word is routed by moduleType_, while the camera
 * record and the smart battery word go to their own checks. Each check rebuilds the shared
 * mErrorList_ from nothing and sets its module's flag, and hasError combines the flags.
 */
#include "aircraft/checklist/ZYRModuleState.h"

#include <cstring>
#include <utility>

#include "protocol/commands/ZYRCenterRecords.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/product/ZYRProductManager.h"
#include "ui/Strings.h"

namespace {

using BitTable = std::vector<std::pair<std::uint32_t, const char*>>;

constexpr std::uint32_t bit(unsigned b) { return 1u << b; }

// Tables are walked from top to bottom, so their order is the order of the messages. The two MC
// tables give the same bits different meanings: word 0x5 reads as gyroscope and compass here, but
// as IMU calibration and horizontal calibration in kMCTableFrom4.
const BitTable kMCTableBefore4 = {
    {bit(0), "check_mc_gyroscope"}, {bit(1), "check_mc_accelerate"}, {bit(2), "check_mc_compass"},
    {bit(3), "check_mc_barometer"}, {bit(4), "check_mc_gps"},        {bit(5), "check_mc_sd_card"},
};
// A mask of several bits stands for one message: 0x1, 0x2 and 0x3 each add the IMU calibration
// text once.
const BitTable kMCTableFrom4 = {
    {bit(0) | bit(1), "check_mc_need_imu_calibrate"},
    {bit(2), "check_mc_horizontal_calibrate"},
    {bit(3), "check_mc_calibrate_version_mismatch"},
    {bit(4), "check_mc_imu_direction_param_erro"},
    {bit(5), "check_mc_imu_init_error"},
    {bit(6), "check_mc_barometer_init_error"},
    {bit(7), "check_mc_accelarate_data_error"},
    {bit(8), "check_mc_gyroscope_data_error"},
    {bit(9), "check_mc_barometer_data_error"},
    {bit(10), "check_mc_atti_angle_error"},
    {bit(11), "check_mc_imu_data_error"},
    {bit(12), "check_mc_data_record_error"},
};
const BitTable kRCTable = {
    {bit(1), "check_rc_fpga"},   {bit(2), "check_rc_transmitter"}, {bit(3), "check_rc_battery"},
    {bit(4), "check_rc_gps"},    {bit(5), "check_rc_encryption"},  {bit(0), "check_rc_stick"},
    {bit(7), "check_rc_power"},  {bit(8), "check_rc_timeout"},     {bit(6), "check_rc_reset"},
};
// Bits 5 (limit point) and 6 (firmware upgrade) are not errors of the check.
const BitTable kGimbalTable = {
    {bit(0), "check_gimbal_gyroscope"}, {bit(1), "check_gimbal_pitch"}, {bit(2), "check_gimbal_roll"},
    {bit(3), "check_gimbal_yaw"},       {bit(4), "check_gimbal_mc_conn"},
};
const BitTable kCenterTable = {
    {bit(0), "check_center_battery_connection"},
    {bit(1), "check_center_gps_connection"},
    {bit(2), "check_center_mc_connection"},
};
// The battery's common word (BatteryState layout).
const BitTable kBatteryTable = {
    {bit(0) | bit(1), "check_battery_discharge_current"},
    {bit(2) | bit(3), "check_battery_over_temperature"},
    {bit(4) | bit(5), "check_battery_low_temperature"},
    {bit(10) | bit(11) | bit(12), "check_battery_broken"},
};
// This bit belongs to the smart battery word. Bit 11 of the battery's common word means something
// else, so the two words must not be mixed.
constexpr std::uint32_t kSmartBatteryFirstChargeBit = bit(11);
constexpr std::uint32_t kDM368EncryptBit = bit(19);
constexpr std::uint32_t kDM368UsbBridgeBit = bit(16);

std::string errorText(const char* key) { return ui::localizedString(key, ""); }

// Gives -1 when the manager has no device under that name or it is not a ZYRMC.
int currentMCHideVersion() {
    auto mc = std::dynamic_pointer_cast<ZYRMC>(ZYRProductManager::deviceByName(ZYRMC::typeName()));
    return mc ? mc->hideVersion() : -1;
}

}  // namespace

ZYRModuleState::ZYRModuleState(int moduleType) : moduleType_(moduleType) {}

bool ZYRModuleState::updateModuleStatus(std::uint32_t status) {
    // The version matters only to the MC check; other modules pass -1, which runCheck does not use
    // for them.
    return updateModuleStatus(status, moduleType_ == ZYRCheckModuleMC ? currentMCHideVersion() : -1);
}

bool ZYRModuleState::updateModuleStatus(std::uint32_t status, int mcHideVersion) {
    // The has-flag lets the first report through even if it equals the member's starting value.
    // The result says that a new word was processed, not that the errors differ.
    if (hasModuleStatus_ && status == mModuleStatus_) return false;
    hasModuleStatus_ = true;
    mModuleStatus_ = status;
    runCheck(mcHideVersion);
    return true;
}

bool ZYRModuleState::updateModuleCameraStatus(const ZYRCameraPushStatusInfoStruct& status) {
    // The records are compared byte for byte, so a change in a field that checkCamera does not
    // read also runs the check and returns true.
    if (hasCameraStatus_ && std::memcmp(&status, &mModuleCameraStatus_, sizeof status) == 0) return false;
    hasCameraStatus_ = true;
    mModuleCameraStatus_ = status;
    checkCamera();
    return true;
}

bool ZYRModuleState::updateModuleMCBatteryStatus(std::uint32_t smartBatteryState) {
    if (hasMCBatteryStatus_ && smartBatteryState == mModeuleMCBatteryStatus_) return false;
    hasMCBatteryStatus_ = true;
    mModeuleMCBatteryStatus_ = smartBatteryState;
    // Runs whatever moduleType_ is, because this word concerns the battery alone.
    checkBattery();
    return true;
}

bool ZYRModuleState::hasError() {
    // Worked out afresh at each call; hasError_ merely keeps the last answer.
    hasError_ = mCameraHasError || mMCHasError || mRCHasError || mBatteryHasError || mGimbalHasError ||
                mCenterHasError || mDM368HasError;
    return hasError_;
}

void ZYRModuleState::runCheck(int mcHideVersion) {
    switch (moduleType_) {
        case ZYRCheckModuleCamera: checkCamera(); break;
        case ZYRCheckModuleMC: checkMC(mcHideVersion); break;
        case ZYRCheckModuleRC: checkRC(); break;
        case ZYRCheckModuleBattery: checkBattery(); break;
        case ZYRCheckModuleGimbal: checkGimbal(); break;
        case ZYRCheckModuleCenter: checkCenter(); break;
        case ZYRCheckModuleDM368: checkDM368(); break;
        default: break;
    }
}

bool ZYRModuleState::checkBits(std::uint32_t word, const BitTable& table) {
    // Starts a new, empty list, so faults from the previous word do not linger and a module
    // without faults ends up with an empty list.
    mErrorList_.emplace();
    for (const auto& [mask, key] : table)
        if (word & mask) mErrorList_->push_back(errorText(key));
    return !mErrorList_->empty();
}

void ZYRModuleState::checkCamera() {
    // The camera's own status record, not the common word.
    const ZYRCameraPushStatusInfoStruct& s = mModuleCameraStatus_;
    mErrorList_.emplace();
    if (s.upgradeError() != 0) mErrorList_->push_back(errorText("check_camera_upgrade"));
    if (s.isSensorError()) mErrorList_->push_back(errorText("check_camera_sensor"));
    if (s.isHeat()) mErrorList_->push_back(errorText("check_camera_over_heat"));
    mCameraHasError = !mErrorList_->empty();
}

void ZYRModuleState::checkMC(int hideVersion) {
    // A version below kZYRModuleStateMCNewLayoutVersion takes the older table.
    mMCHasError = checkBits(mModuleStatus_, hideVersion >= kZYRModuleStateMCNewLayoutVersion ? kMCTableFrom4 : kMCTableBefore4);
}

void ZYRModuleState::checkRC() { mRCHasError = checkBits(mModuleStatus_, kRCTable); }

void ZYRModuleState::checkGimbal() { mGimbalHasError = checkBits(mModuleStatus_, kGimbalTable); }

void ZYRModuleState::checkCenter() { mCenterHasError = checkBits(mModuleStatus_, kCenterTable); }

// Runs for either battery word and always combines both, so a push of one does not erase the
// faults of the other. Common word 0x4 with smart word 0x800 lists over-temperature and then first
// charge. The flag is taken from the finished list, since checkBits returns before the smart
// battery's fault is added.
void ZYRModuleState::checkBattery() {
    // Before the battery's own word arrives its starting value is no report:
    // the electricity push alone must not read 255 as six faults.
    checkBits(hasModuleStatus_ ? mModuleStatus_ : 0, kBatteryTable);
    if (mModeuleMCBatteryStatus_ & kSmartBatteryFirstChargeBit)
        mErrorList_->push_back(errorText("check_battery_first_charge_not_full"));
    mBatteryHasError = !mErrorList_->empty();
}

void ZYRModuleState::checkDM368() {
    // The encoder reports health: an error is a bit that is clear.
    mErrorList_.emplace();
    // Word 0 lists both faults, and 0x90000, with bits 16 and 19 set, lists none. checkBits cannot
    // serve here because it reports bits that are set.
    if (!(mModuleStatus_ & kDM368EncryptBit)) mErrorList_->push_back(errorText("check_dm368_encrypt"));
    if (!(mModuleStatus_ & kDM368UsbBridgeBit)) mErrorList_->push_back(errorText("check_dm368_68013_connection"));
    mDM368HasError = !mErrorList_->empty();
}
