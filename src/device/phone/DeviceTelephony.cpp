/*
 * Serves the profile's lines and phones through two parallel sets of handles: an application
 * registers first, then opens devices under its application handle, and shutting it down drops
 * whatever it still has open. Handles live in this object's maps, while the radio's state and the
 * handset volume go through DeviceState. Call events run the other way, from deliverCallEvent over
 * the open lines of device 0 to the callback of the application behind each line. Calls check
 * their handle first, then the device index, then the version, and return at the first failure.
 */
#include "device/phone/DeviceTelephony.h"

#include <array>
#include <utility>

#include "device/core/StandInState.h"
#include "device/core/DeviceText.h"

namespace cwx::device {

using namespace platform;

namespace {

// Kept in ascending order, because lineNegotiateAPIVersion walks it from the back and takes the
// first match. isLineVersion names the same versions by hand, so a change here must be made there
// too.
constexpr std::array<std::uint32_t, 2> lineVersions{TAPI_VERSION_1_4, TAPI_VERSION_2_0};

bool isLineVersion(std::uint32_t version) { return version == TAPI_VERSION_1_4 || version == TAPI_VERSION_2_0; }

// phoneOpen accepts this privilege, but phoneSetVolume refuses a phone opened with it.
constexpr std::uint32_t PHONEPRIVILEGE_MONITOR = 0x00000001;

}  // namespace

// The device lists are copied, so the profile may go away afterwards; state and log are held by
// reference and must outlive this object.
DeviceTelephony::DeviceTelephony(const DeviceProfile& profile, DeviceState& state, DeviceLog& log,
                                 std::function<void()> lineOpened)
    : lineDevices_(profile.lines), phoneDevices_(profile.phones), state_(state), log_(log),
      lineOpened_(std::move(lineOpened)) {}

TapiResult DeviceTelephony::lineInitialize(LineApp& app, LineCallback callback, std::wstring_view appName,
                                           std::uint32_t& deviceCount) {
    // Numbers only count up, so the handle of an application that was shut down is not given to a
    // later one.
    app = nextLineApp_++;
    lineApps_[app] = LineApplication{std::move(callback), toUtf8(appName)};
    deviceCount = static_cast<std::uint32_t>(lineDevices_.size());
    return 0;
}

TapiResult DeviceTelephony::lineNegotiateAPIVersion(LineApp app, std::uint32_t device, std::uint32_t lowVersion,
                                                    std::uint32_t highVersion, std::uint32_t& version) {
    if (!lineApps_.contains(app))
        return LINEERR_INVALAPPHANDLE;
    if (device >= lineDevices_.size())
        return LINEERR_BADDEVICEID;
    // The highest version both sides speak.
    for (auto it = lineVersions.rbegin(); it != lineVersions.rend(); ++it) {
        // A range of 1.4 to 2.0 gives 2.0; with 1.0 to 1.4, 2.0 lies above the range and 1.4 is
        // taken. A range that holds neither leaves version untouched.
        if (*it >= lowVersion && *it <= highVersion) {
            version = *it;
            return 0;
        }
    }
    return LINEERR_INCOMPATIBLEAPIVERSION;
}

TapiResult DeviceTelephony::lineGetDevCaps(LineApp app, std::uint32_t device, std::uint32_t version,
                                           LineDevCaps& caps) {
    if (!lineApps_.contains(app))
        return LINEERR_INVALAPPHANDLE;
    if (device >= lineDevices_.size())
        return LINEERR_BADDEVICEID;
    // No record is kept of what was negotiated: any version in the list is accepted here and in
    // lineOpen, even if lineNegotiateAPIVersion was not called.
    if (!isLineVersion(version))
        return LINEERR_INCOMPATIBLEAPIVERSION;
    caps.lineName = fromUtf8(lineDevices_[device].name);
    caps.mediaModes = lineDevices_[device].mediaModes;
    return 0;
}

TapiResult DeviceTelephony::lineOpen(LineApp app, std::uint32_t device, LineHandle& line, std::uint32_t version,
                                     std::uintptr_t callbackInstance, std::uint32_t privileges,
                                     std::uint32_t mediaModes) {
    if (!lineApps_.contains(app))
        return LINEERR_INVALAPPHANDLE;
    if (device >= lineDevices_.size())
        return LINEERR_BADDEVICEID;
    if (!isLineVersion(version))
        return LINEERR_INCOMPATIBLEAPIVERSION;
    // An owner takes calls of the media modes it names: the line must carry every one of them.
    bool owner = (privileges & LINECALLPRIVILEGE_OWNER) != 0;
    // The mask keeps the modes asked for that the line lacks. On a line with modes 0x14, an owner
    // asking for 0x04 passes, but 0x06 leaves 0x02 and is refused. Without the owner privilege,
    // the modes are stored unchecked.
    if (owner && (mediaModes == 0 || (mediaModes & ~lineDevices_[device].mediaModes) != 0))
        return LINEERR_INVALMEDIAMODE;
    line = nextLine_++;
    lines_[line] = OpenLine{app, device, version, callbackInstance, privileges, mediaModes, 0};
    // Called after the line is stored, so the hook already finds it through openLines.
    if (lineOpened_)
        lineOpened_();
    return 0;
}

TapiResult DeviceTelephony::lineSetStatusMessages(LineHandle line, std::uint32_t lineStates,
                                                  std::uint32_t /*addressStates*/) {
    auto it = lines_.find(line);
    if (it == lines_.end())
        return LINEERR_INVALLINEHANDLE;
    it->second.lineStates = lineStates;
    return 0;
}

TapiResult DeviceTelephony::lineGetEquipmentState(LineHandle line, std::uint32_t& equipmentState,
                                                  std::uint32_t& radioSupport) {
    if (!lines_.contains(line))
        return LINEERR_INVALLINEHANDLE;
    // Read from the shared state on each call, so a radio switched by another process shows here
    // without any message.
    bool on = radioIsOn(state_);
    equipmentState = on ? LINEEQUIPSTATE_FULL : LINEEQUIPSTATE_MINIMUM;
    radioSupport = on ? LINERADIOSUPPORT_ON : LINERADIOSUPPORT_OFF;
    return 0;
}

TapiResult DeviceTelephony::lineClose(LineHandle line) {
    return lines_.erase(line) == 1 ? 0 : LINEERR_INVALLINEHANDLE;
}

TapiResult DeviceTelephony::lineShutdown(LineApp app) {
    if (lineApps_.erase(app) == 0)
        return LINEERR_INVALAPPHANDLE;
    // Lines go with their application; otherwise openLines would go on listing lines that have no
    // callback to reach.
    std::erase_if(lines_, [app](const auto& entry) { return entry.second.app == app; });
    return 0;
}

std::vector<LineHandle> DeviceTelephony::openLines(std::uint32_t device) const {
    std::vector<LineHandle> handles;
    // The map is sorted by handle and handles only rise, which is what gives the order of opening.
    // The result is a copy, so callers may close lines while walking it.
    for (const auto& [handle, line] : lines_)
        if (line.device == device)
            handles.push_back(handle);
    return handles;
}

bool DeviceTelephony::deliver(LineHandle line, LineMessage message) {
    auto it = lines_.find(line);
    if (it == lines_.end())
        return false;
    auto app = lineApps_.find(it->second.app);
    // An application registered without a callback counts as not reached.
    if (app == lineApps_.end() || !app->second.callback)
        return false;
    message.instance = it->second.callbackInstance;
    // A copy: the callback may close the line or shut its application down.
    LineCallback callback = app->second.callback;
    // Runs before deliver returns. Afterwards the iterators above may be dangling, so nothing may
    // use them from here on.
    callback(message);
    return true;
}

int DeviceTelephony::deliverCallEvent(const CallEvent& event) {
    int reached = 0;
    // The list is fixed before the first callback, so a line opened by a callback gets no message
    // for this event.
    for (LineHandle line : openLines(0)) {
        LineMessage message;
        message.device = event.message == LINE_APPNEWCALL ? line : event.call;
        message.message = event.message;
        message.param1 = event.param1;
        message.param2 = event.param2;
        message.param3 = event.param3;
        // A line closed by an earlier callback of this event is not reached.
        if (deliver(line, message))
            ++reached;
    }
    return reached;
}

TapiResult DeviceTelephony::phoneInitializeEx(PhoneAppHandle& app, std::wstring_view appName, std::uint32_t& deviceCount,
                                              std::uint32_t& apiVersion, std::uint32_t /*options*/) {
    // apiVersion goes both ways: the caller passes in the highest version it speaks and gets 2.0
    // back. A lower one is refused before a handle is made.
    if (apiVersion < TAPI_VERSION_2_0)
        return PHONEERR_INCOMPATIBLEAPIVERSION;
    app = nextPhoneApp_++;
    phoneApps_[app] = toUtf8(appName);
    apiVersion = TAPI_VERSION_2_0;
    deviceCount = static_cast<std::uint32_t>(phoneDevices_.size());
    return 0;
}

TapiResult DeviceTelephony::phoneNegotiateAPIVersion(PhoneAppHandle app, std::uint32_t device, std::uint32_t lowVersion,
                                                     std::uint32_t highVersion, std::uint32_t& version) {
    if (!phoneApps_.contains(app))
        return PHONEERR_INVALAPPHANDLE;
    if (device >= phoneDevices_.size())
        return PHONEERR_BADDEVICEID;
    // The caller's range must include 2.0: 1.4 to 2.0 passes, 1.0 to 1.4 does not.
    if (lowVersion > TAPI_VERSION_2_0 || highVersion < TAPI_VERSION_2_0)
        return PHONEERR_INCOMPATIBLEAPIVERSION;
    version = TAPI_VERSION_2_0;
    return 0;
}

TapiResult DeviceTelephony::phoneGetDevCaps(PhoneAppHandle app, std::uint32_t device, std::uint32_t version,
                                            PhoneDevCaps& caps) {
    if (!phoneApps_.contains(app))
        return PHONEERR_INVALAPPHANDLE;
    if (device >= phoneDevices_.size())
        return PHONEERR_BADDEVICEID;
    if (version != TAPI_VERSION_2_0)
        return PHONEERR_INCOMPATIBLEAPIVERSION;
    caps.phoneName = fromUtf8(phoneDevices_[device]);
    return 0;
}

TapiResult DeviceTelephony::phoneOpen(PhoneAppHandle app, std::uint32_t device, PhoneHandle& phone, std::uint32_t version,
                                      std::uint32_t extVersion, std::uint32_t privilege) {
    if (!phoneApps_.contains(app))
        return PHONEERR_INVALAPPHANDLE;
    if (device >= phoneDevices_.size())
        return PHONEERR_BADDEVICEID;
    if (version != TAPI_VERSION_2_0)
        return PHONEERR_INCOMPATIBLEAPIVERSION;
    // 0 opens the phone without asking for an extension version; anything else must match exactly.
    if (extVersion != 0 && extVersion != PHONE_EXT_VERSION)
        return PHONEERR_INCOMPATIBLEEXTVERSION;
    // Compared as a whole value, not bit by bit, so owner and monitor combined are refused.
    if (privilege != PHONEPRIVILEGE_OWNER && privilege != PHONEPRIVILEGE_MONITOR)
        return PHONEERR_OPERATIONFAILED;
    phone = nextPhone_++;
    phones_[phone] = OpenPhone{app, device, privilege};
    return 0;
}

TapiResult DeviceTelephony::phoneNegotiateExtVersion(PhoneAppHandle app, std::uint32_t device, std::uint32_t version,
                                                     std::uint32_t lowExtVersion, std::uint32_t highExtVersion,
                                                     std::uint32_t& extVersion) {
    if (!phoneApps_.contains(app))
        return PHONEERR_INVALAPPHANDLE;
    if (device >= phoneDevices_.size())
        return PHONEERR_BADDEVICEID;
    if (version != TAPI_VERSION_2_0)
        return PHONEERR_INCOMPATIBLEAPIVERSION;
    if (lowExtVersion > PHONE_EXT_VERSION || highExtVersion < PHONE_EXT_VERSION)
        return PHONEERR_INCOMPATIBLEEXTVERSION;
    extVersion = PHONE_EXT_VERSION;
    return 0;
}

TapiResult DeviceTelephony::phoneSetVolume(PhoneHandle phone, std::uint32_t hookSwitchDevice, std::uint32_t volume) {
    auto it = phones_.find(phone);
    if (it == phones_.end())
        return PHONEERR_INVALPHONEHANDLE;
    // Only the owner changes the volume; the phone has only the handset hook switch device;
    // volumes run from 0 to 0xFFFF.
    if (it->second.privilege != PHONEPRIVILEGE_OWNER || hookSwitchDevice != PHONEHOOKSWITCHDEV_HANDSET ||
        volume > 0xFFFF)
        return PHONEERR_OPERATIONFAILED;
    // One value serves all phone devices, so the last phone to set it wins. It is stored before
    // logging, so a volume that could not be kept leaves no log entry.
    if (!state_.set(stateKey::handsetVolume, std::to_string(volume)))
        return PHONEERR_OPERATIONFAILED;
    // The index is in range because phoneOpen checked it and the list does not change after
    // construction.
    log_.append("phone.handset_volume", {{"device", it->second.device},
                                         {"name", phoneDevices_[it->second.device]},
                                         {"volume", volume}});
    return 0;
}

TapiResult DeviceTelephony::phoneClose(PhoneHandle phone) {
    return phones_.erase(phone) == 1 ? 0 : PHONEERR_INVALPHONEHANDLE;
}

TapiResult DeviceTelephony::phoneShutdown(PhoneAppHandle app) {
    if (phoneApps_.erase(app) == 0)
        return PHONEERR_INVALAPPHANDLE;
    // Phones left open close with their application, so their handles stop working in
    // phoneSetVolume and phoneClose.
    std::erase_if(phones_, [app](const auto& entry) { return entry.second.app == app; });
    return 0;
}

}  // namespace cwx::device
