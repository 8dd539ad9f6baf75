/*
 * Takes a call request by recording it: the number goes to DeviceState, the details to the log,
 * and no line is opened here.
 */
#include "device/phone/DevicePhoneApp.h"

#include "device/core/StandInState.h"
#include "device/core/DeviceText.h"

namespace cwx::device {

DevicePhoneApp::DevicePhoneApp(DeviceState& state, DeviceLog& log) : state_(state), log_(log) {}

std::int32_t DevicePhoneApp::phoneMakeCall(const platform::PhoneMakeCallInfo& info) {
    if (info.size != 24 || info.destAddress.empty())
        return phoneAppErrorInvalidParameter;
    std::string number = toUtf8(info.destAddress);
    // The log states the reverse: with PMCF_DEFAULT set, prompt is 0.
    bool dialAtOnce = (info.flags & platform::PMCF_DEFAULT) != 0;
    state_.set(stateKey::lastCall, number);
    log_.append("call.placed", {{"number", number},
                                {"prompt", dialAtOnce ? 0 : 1},
                                {"called_party", toUtf8(info.calledParty)}});
    return 0;
}

}  // namespace cwx::device
