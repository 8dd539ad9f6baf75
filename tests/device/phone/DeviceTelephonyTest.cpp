/*
 * Exercises the line and phone calls of the telephony object against a device profile, checking
 * results, state and log. An application handle comes first, from an initialise call; lines and
 * phones are opened under it, and closing or shutting down makes handles invalid. Messages go the
 * other way: deliver and deliverCallEvent look up open lines and run the callback given at
 * initialisation. The fixture builds one telephony object on first use, while the call event tests
 * build their own.
 */
#include "device/phone/DeviceTelephony.h"

#include "StandInFixture.h"
#include "device/phone/DeviceRadio.h"

namespace cwx::test {
namespace {

using namespace platform;

class DeviceTelephonyTest : public StandInFixture {
protected:
    // Registers an application whose callback collects messages in the fixture's vector, and
    // checks that the device count matches the profile as the test has set it up.
    LineApp initializeLine() {
        LineApp app = 0;
        std::uint32_t count = 0;
        EXPECT_EQ(telephony().lineInitialize(app, [this](const LineMessage& m) { received.push_back(m); }, L"CWXTools",
                                             count),
                  0);
        EXPECT_EQ(count, profile.lines.size());
        return app;
    }
    // The version goes in as the request and is read back as the grant, so it has to be 2.0 before
    // and after the call.
    PhoneAppHandle initializePhone() {
        PhoneAppHandle app = 0;
        std::uint32_t count = 0;
        std::uint32_t version = TAPI_VERSION_2_0;
        EXPECT_EQ(telephony().phoneInitializeEx(app, L"CWXTools", count, version, PHONEINITIALIZEEXOPTION_USEEVENT), 0);
        EXPECT_EQ(version, TAPI_VERSION_2_0);
        EXPECT_EQ(count, profile.phones.size());
        return app;
    }
    // Built on first use so that a test can change the profile beforehand, as the tests with no
    // lines and with three phones do.
    device::DeviceTelephony& telephony() {
        if (!telephony_)
            telephony_ = std::make_unique<device::DeviceTelephony>(profile, state, log);
        return *telephony_;
    }

    std::vector<LineMessage> received;

private:
    std::unique_ptr<device::DeviceTelephony> telephony_;
};

// A requested range with the expected result. The granted version is compared only when the result
// is 0.
struct VersionCase {
    std::uint32_t low;
    std::uint32_t high;
    TapiResult result;
    std::uint32_t granted;
};

TEST_F(DeviceTelephonyTest, LineGrantsTheHighestVersionInsideTheRequestedRange) {
    // Only 1.4 (0x00010004) and 2.0 (0x00020000) are granted. The range 0x00010000 to 0x0001FFFF
    // holds just the first, so 1.4 comes back; 0x00010005 to 0x0001FFFF starts one past it and
    // holds neither. The last case has its ends swapped and so contains nothing.
    const VersionCase cases[] = {
        {TAPI_VERSION_1_4, TAPI_VERSION_2_0, 0, TAPI_VERSION_2_0},
        {TAPI_VERSION_2_0, TAPI_VERSION_2_0, 0, TAPI_VERSION_2_0},
        {0x00010000, TAPI_VERSION_1_4, 0, TAPI_VERSION_1_4},
        {0x00010000, 0x0001FFFF, 0, TAPI_VERSION_1_4},
        {0x00010000, 0x00010003, LINEERR_INCOMPATIBLEAPIVERSION, 0},
        {0x00010005, 0x0001FFFF, LINEERR_INCOMPATIBLEAPIVERSION, 0},
        {0x00020001, 0x00030000, LINEERR_INCOMPATIBLEAPIVERSION, 0},
        {TAPI_VERSION_2_0, TAPI_VERSION_1_4, LINEERR_INCOMPATIBLEAPIVERSION, 0},
    };
    LineApp app = initializeLine();
    for (const auto& c : cases) {
        std::uint32_t version = 0;
        EXPECT_EQ(telephony().lineNegotiateAPIVersion(app, 0, c.low, c.high, version), c.result)
            << std::hex << c.low << ".." << c.high;
        if (c.result == 0) {
            EXPECT_EQ(version, c.granted) << std::hex << c.low << ".." << c.high;
        }
    }
}

TEST_F(DeviceTelephonyTest, LineCallsRefuseUnknownDevicesAndHandles) {
    LineApp app = initializeLine();
    std::uint32_t version = 0;
    LineDevCaps caps;
    LineHandle line = 0;
    // Device ids count from 0, so the number of lines is the first id that does not exist.
    const auto devices = static_cast<std::uint32_t>(profile.lines.size());
    EXPECT_EQ(telephony().lineNegotiateAPIVersion(app, devices, TAPI_VERSION_1_4, TAPI_VERSION_2_0, version),
              LINEERR_BADDEVICEID);
    EXPECT_EQ(telephony().lineGetDevCaps(app, devices, TAPI_VERSION_2_0, caps), LINEERR_BADDEVICEID);
    EXPECT_EQ(telephony().lineOpen(app, devices, line, TAPI_VERSION_2_0, 0, LINECALLPRIVILEGE_MONITOR,
                                   LINEMEDIAMODE_INTERACTIVEVOICE),
              LINEERR_BADDEVICEID);
    EXPECT_EQ(telephony().lineNegotiateAPIVersion(app + 1, 0, TAPI_VERSION_1_4, TAPI_VERSION_2_0, version),
              LINEERR_INVALAPPHANDLE);
    EXPECT_EQ(telephony().lineGetDevCaps(app, 0, 0x00030000, caps), LINEERR_INCOMPATIBLEAPIVERSION);

    ASSERT_EQ(telephony().lineOpen(app, 0, line, TAPI_VERSION_2_0, 7, LINECALLPRIVILEGE_OWNER,
                                   LINEMEDIAMODE_INTERACTIVEVOICE),
              0);
    std::uint32_t equipment = 0;
    std::uint32_t support = 0;
    EXPECT_EQ(telephony().lineGetEquipmentState(line + 1, equipment, support), LINEERR_INVALLINEHANDLE);
    // An application handle must not pass for a line handle, although it is a valid handle of its
    // own kind.
    EXPECT_EQ(telephony().lineGetEquipmentState(static_cast<LineHandle>(app), equipment, support),
              LINEERR_INVALLINEHANDLE);
    EXPECT_EQ(telephony().lineClose(line), 0);
    // Closing ends the handle at once, so a second close and any later use fail. Shutdown does the
    // same to the application handle.
    EXPECT_EQ(telephony().lineClose(line), LINEERR_INVALLINEHANDLE);
    EXPECT_EQ(telephony().lineSetStatusMessages(line, LINEDEVSTATE_CONNECTED, 0), LINEERR_INVALLINEHANDLE);
    EXPECT_EQ(telephony().lineShutdown(app), 0);
    EXPECT_EQ(telephony().lineShutdown(app), LINEERR_INVALAPPHANDLE);
}

TEST_F(DeviceTelephonyTest, ShutdownClosesTheApplicationsLines) {
    LineApp app = initializeLine();
    LineHandle line = 0;
    ASSERT_EQ(telephony().lineOpen(app, 0, line, TAPI_VERSION_2_0, 0, LINECALLPRIVILEGE_MONITOR,
                                   LINEMEDIAMODE_INTERACTIVEVOICE),
              0);
    // The line is still open here, and shutdown alone has to end it, both for calls by handle and
    // in the list of open lines.
    ASSERT_EQ(telephony().lineShutdown(app), 0);
    std::uint32_t equipment = 0;
    std::uint32_t support = 0;
    EXPECT_EQ(telephony().lineGetEquipmentState(line, equipment, support), LINEERR_INVALLINEHANDLE);
    EXPECT_TRUE(telephony().openLines(0).empty());
}

TEST_F(DeviceTelephonyTest, DevCapsComeFromTheProfileAndOwnersNeedTheLinesMediaMode) {
    LineApp app = initializeLine();
    LineDevCaps caps;
    ASSERT_EQ(telephony().lineGetDevCaps(app, 1, TAPI_VERSION_1_4, caps), 0);
    EXPECT_EQ(caps.lineName, L"Data Line");
    EXPECT_EQ(caps.mediaModes, LINEMEDIAMODE_DATAMODEM);

    LineHandle line = 0;
    // An owner must ask for a media mode the line has, so voice on the data line fails. A monitor
    // with the same arguments is let in.
    EXPECT_EQ(telephony().lineOpen(app, 1, line, TAPI_VERSION_2_0, 0, LINECALLPRIVILEGE_OWNER,
                                   LINEMEDIAMODE_INTERACTIVEVOICE),
              LINEERR_INVALMEDIAMODE);
    EXPECT_EQ(telephony().lineOpen(app, 1, line, TAPI_VERSION_2_0, 0, LINECALLPRIVILEGE_MONITOR,
                                   LINEMEDIAMODE_INTERACTIVEVOICE),
              0);
}

TEST_F(DeviceTelephonyTest, ADeviceWithoutLinesInitialisesWithNoDevices) {
    // Must come before the first telephony() call, which builds the object from this profile.
    profile.lines.clear();
    LineApp app = 0;
    // Starts at 99 so that the 0 below proves the count was written. Initialising succeeds without
    // lines and without a callback; naming a device is what fails.
    std::uint32_t count = 99;
    EXPECT_EQ(telephony().lineInitialize(app, nullptr, L"CWXTools", count), 0);
    EXPECT_EQ(count, 0u);
    std::uint32_t version = 0;
    EXPECT_EQ(telephony().lineNegotiateAPIVersion(app, 0, TAPI_VERSION_1_4, TAPI_VERSION_2_0, version),
              LINEERR_BADDEVICEID);
}

TEST_F(DeviceTelephonyTest, EquipmentStateFollowsTheRadio) {
    // Radio and telephony are given the same profile, state and log but no reference to each
    // other, so the equipment state has to travel through what they share.
    device::DeviceRadio radio(profile, state, log);
    LineApp app = initializeLine();
    LineHandle line = 0;
    ASSERT_EQ(telephony().lineOpen(app, 0, line, TAPI_VERSION_2_0, 0, LINECALLPRIVILEGE_OWNER,
                                   LINEMEDIAMODE_INTERACTIVEVOICE),
              0);
    auto handle = radio.rilInitialize(1, 0x00FF0000, 0x55AA55AA);
    ASSERT_TRUE(handle);
    // Minimum comes before and after full, so both directions of change are seen.
    const std::pair<std::uint32_t, std::uint32_t> steps[] = {
        {RIL_EQSTATE_MINIMUM, LINEEQUIPSTATE_MINIMUM},
        {RIL_EQSTATE_FULL, LINEEQUIPSTATE_FULL},
        {RIL_EQSTATE_MINIMUM, LINEEQUIPSTATE_MINIMUM},
    };
    for (auto [ril, expected] : steps) {
        EXPECT_GT(radio.rilSetEquipmentState(*handle, ril), 0);
        std::uint32_t equipment = 0;
        std::uint32_t support = 0;
        ASSERT_EQ(telephony().lineGetEquipmentState(line, equipment, support), 0);
        EXPECT_EQ(equipment, expected);
    }
}

TEST_F(DeviceTelephonyTest, PhoneSpeaksVersionTwoWithExtensionOne) {
    PhoneAppHandle app = initializePhone();
    std::uint32_t version = 0;
    EXPECT_EQ(telephony().phoneNegotiateAPIVersion(app, 0, TAPI_VERSION_2_0, TAPI_VERSION_2_0, version), 0);
    EXPECT_EQ(version, TAPI_VERSION_2_0);
    // The phone side refuses 1.4, although the line side grants it.
    EXPECT_EQ(telephony().phoneNegotiateAPIVersion(app, 0, TAPI_VERSION_1_4, TAPI_VERSION_1_4, version),
              PHONEERR_INCOMPATIBLEAPIVERSION);
    EXPECT_EQ(telephony().phoneNegotiateAPIVersion(app, 1, TAPI_VERSION_2_0, TAPI_VERSION_2_0, version),
              PHONEERR_BADDEVICEID);
    EXPECT_EQ(telephony().phoneNegotiateAPIVersion(app + 1, 0, TAPI_VERSION_2_0, TAPI_VERSION_2_0, version),
              PHONEERR_INVALAPPHANDLE);

    std::uint32_t ext = 0;
    EXPECT_EQ(telephony().phoneNegotiateExtVersion(app, 0, TAPI_VERSION_2_0, PHONE_EXT_VERSION, PHONE_EXT_VERSION, ext),
              0);
    EXPECT_EQ(ext, PHONE_EXT_VERSION);
    // The requested range does not contain the supported extension version, so nothing can be
    // agreed on.
    EXPECT_EQ(telephony().phoneNegotiateExtVersion(app, 0, TAPI_VERSION_2_0, 0x00020000, 0x00030000, ext),
              PHONEERR_INCOMPATIBLEEXTVERSION);

    PhoneAppHandle old = 0;
    std::uint32_t count = 0;
    std::uint32_t requested = TAPI_VERSION_1_4;
    EXPECT_EQ(telephony().phoneInitializeEx(old, L"old", count, requested, PHONEINITIALIZEEXOPTION_USEEVENT),
              PHONEERR_INCOMPATIBLEAPIVERSION);

    PhoneHandle phone = 0;
    // Opening checks both versions again, whatever was negotiated. First a bad extension meets a
    // good API version; then 1.4 comes with extension 0, which is accepted together with 2.0 in
    // the next test, so the API version is the cause.
    EXPECT_EQ(telephony().phoneOpen(app, 0, phone, TAPI_VERSION_2_0, 0x00050000, PHONEPRIVILEGE_OWNER),
              PHONEERR_INCOMPATIBLEEXTVERSION);
    EXPECT_EQ(telephony().phoneOpen(app, 0, phone, TAPI_VERSION_1_4, 0, PHONEPRIVILEGE_OWNER),
              PHONEERR_INCOMPATIBLEAPIVERSION);
}

TEST_F(DeviceTelephonyTest, HandsetVolumeIsStoredAndLoggedForTheOpenedDevice) {
    // Devices 0 and 2 have the same name, so only the index tells them apart. A lookup by name
    // could log 0 instead of the 2 expected below.
    profile.phones = {"Cellular Phone", "Cellular Phone 2", "Cellular Phone"};
    PhoneAppHandle app = initializePhone();
    PhoneDevCaps caps;
    ASSERT_EQ(telephony().phoneGetDevCaps(app, 1, TAPI_VERSION_2_0, caps), 0);
    EXPECT_EQ(caps.phoneName, L"Cellular Phone 2");

    PhoneHandle phone = 0;
    ASSERT_EQ(telephony().phoneOpen(app, 2, phone, TAPI_VERSION_2_0, 0, PHONEPRIVILEGE_OWNER), 0);
    ASSERT_EQ(telephony().phoneSetVolume(phone, PHONEHOOKSWITCHDEV_HANDSET, 0x9999), 0);
    // 0x9999 is 39321 in decimal, the form kept in both the state and the log.
    EXPECT_EQ(stateOf("phone.handsetVolume"), "39321");
    auto logged = entries("phone.handset_volume");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].field("volume"), "39321");
    EXPECT_EQ(logged[0].field("device"), "2");

    // Two refusals with a valid handle: a different hook switch device, then 0x10000, one above
    // the largest 16-bit value. Neither may replace the stored 39321.
    EXPECT_EQ(telephony().phoneSetVolume(phone, 0x00000002, 0x1111), PHONEERR_OPERATIONFAILED);
    EXPECT_EQ(telephony().phoneSetVolume(phone, PHONEHOOKSWITCHDEV_HANDSET, 0x10000), PHONEERR_OPERATIONFAILED);
    EXPECT_EQ(stateOf("phone.handsetVolume"), "39321");

    EXPECT_EQ(telephony().phoneClose(phone), 0);
    EXPECT_EQ(telephony().phoneSetVolume(phone, PHONEHOOKSWITCHDEV_HANDSET, 0x1111), PHONEERR_INVALPHONEHANDLE);
    EXPECT_EQ(telephony().phoneShutdown(app), 0);
    EXPECT_EQ(telephony().phoneShutdown(app), PHONEERR_INVALAPPHANDLE);
}

TEST_F(DeviceTelephonyTest, OnlyAnOwnerSetsTheVolume) {
    PhoneAppHandle app = initializePhone();
    PhoneHandle phone = 0;
    // Opening without the owner privilege succeeds; setting the volume is what fails, and it
    // leaves neither state nor log entry.
    ASSERT_EQ(telephony().phoneOpen(app, 0, phone, TAPI_VERSION_2_0, PHONE_EXT_VERSION, 0x00000001), 0);
    EXPECT_EQ(telephony().phoneSetVolume(phone, PHONEHOOKSWITCHDEV_HANDSET, 0x3333), PHONEERR_OPERATIONFAILED);
    EXPECT_FALSE(state.get("phone.handsetVolume"));
    EXPECT_TRUE(entries("phone.handset_volume").empty());
}

TEST_F(DeviceTelephonyTest, DeliveredMessagesReachTheLinesCallbackWithItsInstance) {
    LineApp app = initializeLine();
    LineHandle first = 0;
    LineHandle second = 0;
    // Both lines belong to one application and share its callback, so the instance values 11 and
    // 22 are what tells them apart on arrival.
    ASSERT_EQ(telephony().lineOpen(app, 0, first, TAPI_VERSION_2_0, 11, LINECALLPRIVILEGE_MONITOR,
                                   LINEMEDIAMODE_INTERACTIVEVOICE),
              0);
    ASSERT_EQ(telephony().lineOpen(app, 0, second, TAPI_VERSION_2_0, 22, LINECALLPRIVILEGE_MONITOR,
                                   LINEMEDIAMODE_INTERACTIVEVOICE),
              0);
    EXPECT_EQ(telephony().openLines(0), (std::vector<LineHandle>{first, second}));
    EXPECT_TRUE(telephony().openLines(1).empty());

    LineMessage message;
    // The instance is not set here: deliver supplies the 22 given when the second line was opened,
    // and passes the device 0x77 through unchanged.
    message.device = 0x77;
    message.message = LINE_CALLSTATE;
    message.param1 = LINECALLSTATE_OFFERING;
    ASSERT_TRUE(telephony().deliver(second, message));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].instance, 22u);
    EXPECT_EQ(received[0].device, 0x77u);
    EXPECT_EQ(received[0].param1, LINECALLSTATE_OFFERING);

    ASSERT_EQ(telephony().lineClose(second), 0);
    // For a closed line deliver returns false and does not run the callback, so one message
    // remains.
    EXPECT_FALSE(telephony().deliver(second, message));
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(DeviceTelephonyTest, ACallbackMayShutItsApplicationDown) {
    LineApp app = 0;
    std::uint32_t count = 0;
    int calls = 0;
    ASSERT_EQ(telephony().lineInitialize(
                  app,
                  [&](const LineMessage&) {
                      ++calls;
                      // Removes the application and its line while their own callback is still
                      // running. Deliver must keep the callback alive until it returns and must
                      // not rely on the line's entry afterwards.
                      EXPECT_EQ(telephony().lineShutdown(app), 0);
                  },
                  L"CWXTools", count),
              0);
    LineHandle line = 0;
    ASSERT_EQ(telephony().lineOpen(app, 0, line, TAPI_VERSION_2_0, 0, LINECALLPRIVILEGE_MONITOR,
                                   LINEMEDIAMODE_INTERACTIVEVOICE),
              0);
    // Counts as delivered although the line is gone by the time deliver returns; the next attempt
    // finds no line.
    EXPECT_TRUE(telephony().deliver(line, LineMessage{}));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(telephony().deliver(line, LineMessage{}));
}

TEST_F(DeviceTelephonyTest, ACallEventReachesEveryLineOpenOnTheCellularLine) {
    int opened = 0;
    // The hook runs once for each of the three successful opens below, on either device and for
    // either application.
    device::DeviceTelephony withHook(profile, state, log, [&] { ++opened; });
    std::vector<std::pair<int, LineMessage>> got;
    LineApp first = 0, second = 0;
    std::uint32_t count = 0;
    ASSERT_EQ(withHook.lineInitialize(first, [&](const LineMessage& m) { got.push_back({1, m}); }, L"", count), 0);
    ASSERT_EQ(withHook.lineInitialize(second, [&](const LineMessage& m) { got.push_back({2, m}); }, L"", count), 0);
    LineHandle a = 0, b = 0, data = 0;
    ASSERT_EQ(withHook.lineOpen(first, 0, a, TAPI_VERSION_2_0, 1, LINECALLPRIVILEGE_MONITOR, LINEMEDIAMODE_INTERACTIVEVOICE), 0);
    ASSERT_EQ(withHook.lineOpen(second, 0, b, TAPI_VERSION_1_4, 9, LINECALLPRIVILEGE_OWNER, LINEMEDIAMODE_INTERACTIVEVOICE), 0);
    // The one line open on device 1; neither event below reaches it.
    ASSERT_EQ(withHook.lineOpen(second, 1, data, TAPI_VERSION_2_0, 5, LINECALLPRIVILEGE_MONITOR, LINEMEDIAMODE_DATAMODEM), 0);
    EXPECT_EQ(opened, 3);

    // Reaches both lines on device 0, in the order they were opened. For a new call the message's
    // device becomes the receiving line's handle, while the call number 0x44 stays in param2.
    EXPECT_EQ(withHook.deliverCallEvent({LINE_APPNEWCALL, 0x44, 0, 0x44, LINECALLPRIVILEGE_MONITOR}), 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, 1);
    EXPECT_EQ(got[0].second.device, a) << "a new call is about the line";
    EXPECT_EQ(got[0].second.instance, 1u);
    EXPECT_EQ(got[0].second.param2, 0x44u);
    EXPECT_EQ(got[0].second.param3, LINECALLPRIVILEGE_MONITOR);
    EXPECT_EQ(got[1].first, 2);
    EXPECT_EQ(got[1].second.device, b);
    EXPECT_EQ(got[1].second.instance, 9u);

    got.clear();
    ASSERT_EQ(withHook.lineClose(b), 0);
    // With b closed, one line remains. For a call state the device stays the call number 0x44, so
    // a receiver must look at the message before it can interpret the device.
    EXPECT_EQ(withHook.deliverCallEvent({LINE_CALLSTATE, 0x44, LINECALLSTATE_DISCONNECTED, 0, 0}), 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second.device, 0x44u) << "a call state is about the call";
    EXPECT_EQ(got[0].second.message, LINE_CALLSTATE);
    EXPECT_EQ(got[0].second.param1, LINECALLSTATE_DISCONNECTED);
}

TEST_F(DeviceTelephonyTest, ALineClosedByAnEarlierCallbackOfTheSameEventIsNotReached) {
    device::DeviceTelephony telephony(profile, state, log);
    LineApp app = 0;
    std::uint32_t count = 0;
    LineHandle a = 0, b = 0;
    int calls = 0;
    ASSERT_EQ(telephony.lineInitialize(app, [&](const LineMessage&) {
        ++calls;
        EXPECT_EQ(telephony.lineShutdown(app), 0);
    }, L"", count), 0);
    ASSERT_EQ(telephony.lineOpen(app, 0, a, TAPI_VERSION_2_0, 1, LINECALLPRIVILEGE_MONITOR, LINEMEDIAMODE_INTERACTIVEVOICE), 0);
    ASSERT_EQ(telephony.lineOpen(app, 0, b, TAPI_VERSION_2_0, 2, LINECALLPRIVILEGE_MONITOR, LINEMEDIAMODE_INTERACTIVEVOICE), 0);
    // Both lines are open when the event starts, but the callback for the first shuts the
    // application down, which closes the second. The result is 1, not 2, so each line has to be
    // checked again just before its turn; a list taken at the start would still hold the closed
    // handle.
    EXPECT_EQ(telephony.deliverCallEvent({LINE_APPNEWCALL, 1, 0, 1, 0}), 1);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace cwx::test
