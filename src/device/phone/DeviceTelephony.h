#pragma once
// The phone room: telephony and call events (Telephony), the radio, the SIM, Bluetooth and
// the second stack's tray window (Radio, Bluetooth), and the phone application's window
// (PhoneApp). Uses the core and the window station.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "device/phone/CallEvents.h"
#include "device/core/DeviceLog.h"
#include "device/core/DeviceProfile.h"
#include "device/core/DeviceState.h"
#include "platform/Telephony.h"

namespace cwx::device {

// The telephony service of the device: the line devices of the profile (device 0 is the
// cellular line) and its phone devices, by index in profile order. Application, line and
// phone handles belong to this process. Lines speak TAPI 1.4 and 2.0, phones 2.0 with
// extension version 1.0. lineInitialize on a device without lines succeeds with a device
// count of 0, which the line's users treat as no device. Every line reports the radio's
// equipment state from DeviceState: full when the radio is on, minimum otherwise.
class DeviceTelephony final : public platform::Telephony {
public:
    // lineOpened, when given, is called after every line that opens (so that the process can
    // start listening for calls).
    DeviceTelephony(const DeviceProfile& profile, DeviceState& state, DeviceLog& log,
                    std::function<void()> lineOpened = {});

    platform::TapiResult lineInitialize(platform::LineApp& app, platform::LineCallback callback,
                                        std::wstring_view appName, std::uint32_t& deviceCount) override;
    platform::TapiResult lineNegotiateAPIVersion(platform::LineApp app, std::uint32_t device, std::uint32_t lowVersion,
                                                 std::uint32_t highVersion, std::uint32_t& version) override;
    platform::TapiResult lineGetDevCaps(platform::LineApp app, std::uint32_t device, std::uint32_t version,
                                        platform::LineDevCaps& caps) override;
    platform::TapiResult lineOpen(platform::LineApp app, std::uint32_t device, platform::LineHandle& line,
                                  std::uint32_t version, std::uintptr_t callbackInstance, std::uint32_t privileges,
                                  std::uint32_t mediaModes) override;
    platform::TapiResult lineSetStatusMessages(platform::LineHandle line, std::uint32_t lineStates,
                                               std::uint32_t addressStates) override;
    platform::TapiResult lineGetEquipmentState(platform::LineHandle line, std::uint32_t& equipmentState,
                                               std::uint32_t& radioSupport) override;
    platform::TapiResult lineClose(platform::LineHandle line) override;
    platform::TapiResult lineShutdown(platform::LineApp app) override;

    platform::TapiResult phoneInitializeEx(platform::PhoneAppHandle& app, std::wstring_view appName,
                                           std::uint32_t& deviceCount, std::uint32_t& apiVersion,
                                           std::uint32_t options) override;
    platform::TapiResult phoneNegotiateAPIVersion(platform::PhoneAppHandle app, std::uint32_t device,
                                                  std::uint32_t lowVersion, std::uint32_t highVersion,
                                                  std::uint32_t& version) override;
    platform::TapiResult phoneGetDevCaps(platform::PhoneAppHandle app, std::uint32_t device, std::uint32_t version,
                                         platform::PhoneDevCaps& caps) override;
    platform::TapiResult phoneOpen(platform::PhoneAppHandle app, std::uint32_t device, platform::PhoneHandle& phone,
                                   std::uint32_t version, std::uint32_t extVersion, std::uint32_t privilege) override;
    platform::TapiResult phoneNegotiateExtVersion(platform::PhoneAppHandle app, std::uint32_t device, std::uint32_t version,
                                                  std::uint32_t lowExtVersion, std::uint32_t highExtVersion,
                                                  std::uint32_t& extVersion) override;
    platform::TapiResult phoneSetVolume(platform::PhoneHandle phone, std::uint32_t hookSwitchDevice,
                                        std::uint32_t volume) override;
    platform::TapiResult phoneClose(platform::PhoneHandle phone) override;
    platform::TapiResult phoneShutdown(platform::PhoneAppHandle app) override;

    // The lines of this process open on a line device, in the order they were opened.
    [[nodiscard]] std::vector<platform::LineHandle> openLines(std::uint32_t device) const;
    // Hands a line message to the callback of the application that opened the line, with the
    // line's callback instance filled in; false when the line is not open. Called on the
    // thread that initialised the application, from its message dispatch.
    bool deliver(platform::LineHandle line, platform::LineMessage message);
    // Hands a call event to every line open on the cellular line (device 0), in the order the
    // lines were opened: LINE_APPNEWCALL about the line, with the call in param2; any other
    // message about the call. Returns the number of lines reached.
    int deliverCallEvent(const CallEvent& event);

private:
    struct LineApplication {
        platform::LineCallback callback;
        std::string name;
    };
    struct OpenLine {
        platform::LineApp app = 0;
        std::uint32_t device = 0;
        std::uint32_t version = 0;
        std::uintptr_t callbackInstance = 0;
        std::uint32_t privileges = 0;
        std::uint32_t mediaModes = 0;
        std::uint32_t lineStates = 0;
    };
    struct OpenPhone {
        platform::PhoneAppHandle app = 0;
        std::uint32_t device = 0;
        std::uint32_t privilege = 0;
    };

    std::vector<LineDeviceProfile> lineDevices_;
    std::vector<std::string> phoneDevices_;
    DeviceState& state_;
    DeviceLog& log_;
    std::function<void()> lineOpened_;
    std::map<platform::LineApp, LineApplication> lineApps_;
    std::map<platform::LineHandle, OpenLine> lines_;
    std::map<platform::PhoneAppHandle, std::string> phoneApps_;
    std::map<platform::PhoneHandle, OpenPhone> phones_;
    // Handle kinds start far apart so that a handle of one kind is never valid as another.
    platform::LineApp nextLineApp_ = 0x1001;
    platform::LineHandle nextLine_ = 0x2001;
    platform::PhoneAppHandle nextPhoneApp_ = 0x3001;
    platform::PhoneHandle nextPhone_ = 0x4001;
};

}  // namespace cwx::device
