/*
 * Describes the phone's telephony as two parallel sets of calls, one for lines and one for phone
 * devices, with the constants and structs they exchange. In both, initialising yields an
 * application handle and a device count, negotiating settles a version for one device, and opening
 * that device with the version yields the handle for further calls. Results come back through
 * reference parameters, while the return value carries only success or an error. Line events
 * arrive separately, through the callback given at initialisation. Teardown runs the other way:
 * close the device handles, then shut the application down.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace cwx::platform {

// Telephony line and phone services with the phone's constants. Every call returns 0 on
// success or a negative LINEERR_/PHONEERR_ code.
using TapiResult = std::int32_t;
using LineApp = std::uint32_t;
using LineHandle = std::uint32_t;
using PhoneAppHandle = std::uint32_t;  // not PhoneApp: that name is the phone application port
using PhoneHandle = std::uint32_t;

// The casts turn codes with the top bit set into negative numbers: 0x80000002 becomes -2147483646,
// so a test for < 0 catches them. Line codes begin with 8 and phone codes with 9, which keeps the
// two families apart.
inline constexpr TapiResult LINEERR_BADDEVICEID = static_cast<TapiResult>(0x80000002);
inline constexpr TapiResult LINEERR_INCOMPATIBLEAPIVERSION = static_cast<TapiResult>(0x8000000C);
inline constexpr TapiResult LINEERR_INVALAPPHANDLE = static_cast<TapiResult>(0x80000015);
inline constexpr TapiResult LINEERR_INVALLINEHANDLE = static_cast<TapiResult>(0x8000002B);
inline constexpr TapiResult LINEERR_INVALMEDIAMODE = static_cast<TapiResult>(0x8000002F);
inline constexpr TapiResult LINEERR_NODEVICE = static_cast<TapiResult>(0x80000035);
inline constexpr TapiResult LINEERR_REINIT = static_cast<TapiResult>(0x80000030);
inline constexpr TapiResult LINEERR_OPERATIONFAILED = static_cast<TapiResult>(0x80000048);
inline constexpr TapiResult PHONEERR_BADDEVICEID = static_cast<TapiResult>(0x90000002);
inline constexpr TapiResult PHONEERR_INCOMPATIBLEAPIVERSION = static_cast<TapiResult>(0x90000009);
inline constexpr TapiResult PHONEERR_INCOMPATIBLEEXTVERSION = static_cast<TapiResult>(0x9000000A);
inline constexpr TapiResult PHONEERR_INVALAPPHANDLE = static_cast<TapiResult>(0x9000000C);
inline constexpr TapiResult PHONEERR_INVALPHONEHANDLE = static_cast<TapiResult>(0x9000001A);
inline constexpr TapiResult PHONEERR_NODEVICE = static_cast<TapiResult>(0x90000020);
inline constexpr TapiResult PHONEERR_OPERATIONFAILED = static_cast<TapiResult>(0x90000023);

// The major version sits in the high 16 bits and the minor in the low 16, so 0x00010004 is 1.4 and
// versions compare correctly as plain numbers.
inline constexpr std::uint32_t TAPI_VERSION_1_4 = 0x00010004;
inline constexpr std::uint32_t TAPI_VERSION_2_0 = 0x00020000;
inline constexpr std::uint32_t PHONE_EXT_VERSION = 0x00010000;

// Privileges are bits: monitor and owner together are 0x00000006.
inline constexpr std::uint32_t LINECALLPRIVILEGE_MONITOR = 0x00000002;
inline constexpr std::uint32_t LINECALLPRIVILEGE_OWNER = 0x00000004;
inline constexpr std::uint32_t LINEMEDIAMODE_INTERACTIVEVOICE = 0x00000004;
inline constexpr std::uint32_t LINEMEDIAMODE_DATAMODEM = 0x00000010;
// These bits form the mask for lineSetStatusMessages: the three together are 0x0000001C.
inline constexpr std::uint32_t LINEDEVSTATE_CONNECTED = 0x00000004;
inline constexpr std::uint32_t LINEDEVSTATE_DISCONNECTED = 0x00000008;
inline constexpr std::uint32_t LINEDEVSTATE_MSGWAITON = 0x00000010;
// Compare equipment states with ==, not with a bit test: FULL (5) contains the bit of MINIMUM (1),
// so FULL & MINIMUM is not zero.
inline constexpr std::uint32_t LINEEQUIPSTATE_MINIMUM = 0x00000001;
inline constexpr std::uint32_t LINEEQUIPSTATE_FULL = 0x00000005;
inline constexpr std::uint32_t LINERADIOSUPPORT_OFF = 0x00000001;
inline constexpr std::uint32_t LINERADIOSUPPORT_ON = 0x00000002;
inline constexpr std::uint32_t PHONEINITIALIZEEXOPTION_USEEVENT = 0x00000002;
inline constexpr std::uint32_t PHONEPRIVILEGE_OWNER = 0x00000002;
inline constexpr std::uint32_t PHONEHOOKSWITCHDEV_HANDSET = 0x00000001;

// Line callback messages and call states.
inline constexpr std::uint32_t LINE_CALLSTATE = 2;
// The message number decides how the params of a LineMessage are read; with this one, param1 holds
// a LINEDEVSTATE_ value, and with LINE_CALLSTATE a LINECALLSTATE_ value.
inline constexpr std::uint32_t LINE_LINEDEVSTATE = 8;
inline constexpr std::uint32_t LINE_APPNEWCALL = 23;
inline constexpr std::uint32_t LINECALLSTATE_IDLE = 0x00000001;
inline constexpr std::uint32_t LINECALLSTATE_OFFERING = 0x00000002;
inline constexpr std::uint32_t LINECALLSTATE_DIALING = 0x00000010;
inline constexpr std::uint32_t LINECALLSTATE_CONNECTED = 0x00000100;
inline constexpr std::uint32_t LINECALLSTATE_DISCONNECTED = 0x00004000;

// One event as handed to the callback. Check message before using device or the params, since
// their meaning depends on it.
struct LineMessage {
    std::uint32_t device = 0;  // the line handle or call handle the message is about
    std::uint32_t message = 0;
    // The callbackInstance value given to lineOpen, which lets one callback tell its lines apart.
    std::uintptr_t instance = 0;
    std::uintptr_t param1 = 0;
    std::uintptr_t param2 = 0;
    std::uintptr_t param3 = 0;
};
// Runs on the thread that initialised the line application, inside its message dispatch.
using LineCallback = std::function<void(const LineMessage&)>;

// Filled by lineGetDevCaps, so a caller can pick a line by name or by media mode before opening
// it.
struct LineDevCaps {
    std::wstring lineName;
    // A mask of LINEMEDIAMODE_ bits; test it with &, as a line may offer several modes.
    std::uint32_t mediaModes = 0;
};

struct PhoneDevCaps {
    std::wstring phoneName;
};

class Telephony {
public:
    virtual ~Telephony() = default;

    // Line services.
    virtual TapiResult lineInitialize(LineApp& app, LineCallback callback, std::wstring_view appName,
                                      std::uint32_t& deviceCount) = 0;
    // Device numbers run from 0 to deviceCount - 1. The version granted between low and high is
    // the one to pass to lineGetDevCaps and lineOpen for this device.
    virtual TapiResult lineNegotiateAPIVersion(LineApp app, std::uint32_t device, std::uint32_t lowVersion,
                                               std::uint32_t highVersion, std::uint32_t& version) = 0;
    virtual TapiResult lineGetDevCaps(LineApp app, std::uint32_t device, std::uint32_t version, LineDevCaps& caps) = 0;
    virtual TapiResult lineOpen(LineApp app, std::uint32_t device, LineHandle& line, std::uint32_t version,
                                std::uintptr_t callbackInstance, std::uint32_t privileges, std::uint32_t mediaModes) = 0;
    // Selects which line states are reported to the callback as LINE_LINEDEVSTATE.
    virtual TapiResult lineSetStatusMessages(LineHandle line, std::uint32_t lineStates, std::uint32_t addressStates) = 0;
    virtual TapiResult lineGetEquipmentState(LineHandle line, std::uint32_t& equipmentState,
                                             std::uint32_t& radioSupport) = 0;
    virtual TapiResult lineClose(LineHandle line) = 0;
    virtual TapiResult lineShutdown(LineApp app) = 0;

    // Phone services. apiVersion is in/out: the requested version in, the granted one out.
    virtual TapiResult phoneInitializeEx(PhoneAppHandle& app, std::wstring_view appName, std::uint32_t& deviceCount,
                                         std::uint32_t& apiVersion, std::uint32_t options) = 0;
    virtual TapiResult phoneNegotiateAPIVersion(PhoneAppHandle app, std::uint32_t device, std::uint32_t lowVersion,
                                                std::uint32_t highVersion, std::uint32_t& version) = 0;
    virtual TapiResult phoneGetDevCaps(PhoneAppHandle app, std::uint32_t device, std::uint32_t version, PhoneDevCaps& caps) = 0;
    virtual TapiResult phoneOpen(PhoneAppHandle app, std::uint32_t device, PhoneHandle& phone, std::uint32_t version,
                                 std::uint32_t extVersion, std::uint32_t privilege) = 0;
    // Needs the API version already negotiated, and its result is the extVersion argument of
    // phoneOpen, so it comes before the open despite standing after it here.
    virtual TapiResult phoneNegotiateExtVersion(PhoneAppHandle app, std::uint32_t device, std::uint32_t version,
                                                std::uint32_t lowExtVersion, std::uint32_t highExtVersion,
                                                std::uint32_t& extVersion) = 0;
    // Takes the handle from phoneOpen, not the application handle; both are plain 32-bit integers,
    // so the compiler does not notice a mix-up.
    virtual TapiResult phoneSetVolume(PhoneHandle phone, std::uint32_t hookSwitchDevice, std::uint32_t volume) = 0;
    virtual TapiResult phoneClose(PhoneHandle phone) = 0;
    virtual TapiResult phoneShutdown(PhoneAppHandle app) = 0;
};

}  // namespace cwx::platform
