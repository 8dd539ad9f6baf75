// cwxdevice call: calls of the phone line, as the processes that opened a line see them.
#include <algorithm>
#include <ostream>

#include "Command.h"
#include "device/phone/CallEvents.h"
#include "device/assembly/Device.h"
#include "device/core/DeviceLog.h"
#include "device/core/StandInState.h"
#include "platform/Telephony.h"

namespace cwx::tool {

namespace {

using namespace platform;

// Accepts 1 to 64 characters, with no separators: "+4930" passes, "555-1234" fails on the hyphen.
bool isPhoneNumber(const std::string& text) {
    return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#';
    });
}

// Checks the words first, then moves the stored call state on, and last sends the matching line
// messages to the device's processes. The state lives in the device and not in this process, so a
// later hangup finds the call that an earlier command began.
int runCall(CommandContext& context, const Arguments& arguments) {
    const auto& args = arguments.words;
    if (args.empty())
        return context.usageError("expected incoming, dial or hangup");
    const std::string& action = args[0];
    std::string number;
    if (action == "incoming" && args.size() <= 2) {
        // A missing number and an empty one are the same here: the call comes in without a number.
        number = args.size() == 2 ? args[1] : "";
        if (!number.empty() && !isPhoneNumber(number))
            return context.usageError("a number is made of digits, +, * and #");
    } else if (action == "dial" && args.size() == 2) {
        number = args[1];
        if (!isPhoneNumber(number))
            return context.usageError("a number is made of digits, +, * and #");
    } else if (action == "hangup" && args.size() == 1) {
    } else {
        return context.usageError("expected incoming [NUMBER], dial NUMBER or hangup");
    }
    device::Device* device = context.device();
    if (!device)
        return exitFailure;
    device::DeviceState& state = device->state();
    // Present while a call is in progress. hangup ends a call by storing empty text under this
    // key, so that text has to read back as no number for the next call to be let through.
    const auto current = device::stateNumber(state, device::stateKey::lineCall);

    std::vector<device::CallEvent> events;
    std::uint32_t call = 0;
    if (action == "hangup") {
        if (!current)
            return context.failure("no call is in progress");
        // Handle and number are read before the keys are emptied, because the message and the log
        // entry below still need them.
        call = static_cast<std::uint32_t>(*current);
        number = state.get(device::stateKey::lineCallNumber).value_or("");
        events = {{LINE_CALLSTATE, call, LINECALLSTATE_DISCONNECTED, 0, 0}};
        state.set(device::stateKey::lineCall, "");
        state.set(device::stateKey::lineCallNumber, "");
    } else {
        if (current)
            return context.failure("a call is in progress; hang it up first");
        // The last handle has a key of its own that hangup leaves alone, so handles keep counting
        // up: the first call gets 1, and after it ends the next gets 2, not 1 again.
        call = static_cast<std::uint32_t>(device::stateNumber(state, device::stateKey::lineLastCall).value_or(0) + 1);
        state.set(device::stateKey::lineLastCall, std::to_string(call));
        state.set(device::stateKey::lineCall, std::to_string(call));
        state.set(device::stateKey::lineCallNumber, number);
        // LINE_APPNEWCALL goes first because it makes the handle known, in its second parameter;
        // the OFFERING state that follows refers to that handle. A dialled call is announced by
        // its state alone.
        if (action == "incoming")
            events = {{LINE_APPNEWCALL, call, 0, call, LINECALLPRIVILEGE_MONITOR},
                      {LINE_CALLSTATE, call, LINECALLSTATE_OFFERING, 0, LINECALLPRIVILEGE_MONITOR}};
        else
            events = {{LINE_CALLSTATE, call, LINECALLSTATE_DIALING, 0, 0}};
    }
    // Sent after the state is stored, so a process that reacts at once does not run ahead of it.
    // Reaching 0 processes is a success as well.
    int reached = device::broadcastCallEvents(device->layout().calls(), events);
    device->log().append("call." + action, {{"call", call}, {"number", number}, {"processes", reached}});
    context.out() << "call " << call << " " << action << ": " << reached << (reached == 1 ? " process" : " processes")
                  << "\n";
    return exitOk;
}

}  // namespace

Command callCommand() {
    return {"call", "an incoming or outgoing call of the phone line, and its end",
            "usage: cwxdevice call incoming [NUMBER]\n"
            "       cwxdevice call dial NUMBER\n"
            "       cwxdevice call hangup\n\n"
            "incoming: a call comes in (LINE_APPNEWCALL, then LINE_CALLSTATE OFFERING); dial: the\n"
            "phone dials out (LINE_CALLSTATE DIALING); hangup: the call in progress ends\n"
            "(LINE_CALLSTATE DISCONNECTED). The messages reach the callback of every line open on\n"
            "the cellular line (device 0), in every process of the device, inside that process's\n"
            "message loop. One call at a time: incoming and dial fail while a call is in progress,\n"
            "hangup fails without one. Numbers are made of digits, +, * and #. Prints the call\n"
            "handle and the number of processes reached; logs \"call.incoming\", \"call.dial\" or\n"
            "\"call.hangup\" (call, number, processes).\n",
            runCall};
}

}  // namespace cwx::tool
