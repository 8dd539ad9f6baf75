/*
 * Prints the entries of the device log that match the given event and program, in the order the
 * log returns them. Matching entries go to standard output as their stored lines, while a note
 * about unreadable lines goes to standard error, so that the output can be piped on as JSON lines.
 */
#include <ostream>

#include "Command.h"
#include "device/assembly/Device.h"
#include "device/core/DeviceLog.h"

namespace cwx::tool {

namespace {

int runLog(CommandContext& context, const Arguments& arguments) {
    if (!arguments.words.empty())
        return context.usageError("unexpected argument \"" + arguments.words.front() + "\"");
    const std::string* eventGiven = arguments.value("--event");
    const std::string* programGiven = arguments.value("--program");
    // An empty text means no filter, so an option left out and one given as "" behave alike.
    std::string event = eventGiven ? *eventGiven : "";
    std::string program = programGiven ? *programGiven : "";
    auto* device = context.device();
    if (!device)
        return exitFailure;
    std::size_t skipped = 0;
    // The count is complete before the first entry is filtered, so it covers the lines read
    // whatever --event and --program select. With both filters set, an entry has to match both.
    for (const auto& entry : device->log().read(&skipped)) {
        if (!event.empty() && entry.event != event)
            continue;
        if (!program.empty() && entry.field("program") != program)
            continue;
        context.out() << entry.line << "\n";
    }
    if (skipped > 0)
        context.err() << "cwxdevice log: skipped " << skipped << (skipped == 1 ? " line" : " lines")
                      << " that " << (skipped == 1 ? "is" : "are") << " not a log entry\n";
    return exitOk;
}

}  // namespace

Command logCommand() {
    return {"log", "print the device log",
            "usage: cwxdevice log [--event NAME] [--program NAME]\n"
            "  Prints the device log, one JSON object per line, oldest first:\n"
            "  {\"time\":\"YYYY-MM-DD HH:MM:SS\",\"pid\":N,\"program\":\"...\",\"event\":\"...\",...}\n"
            "  Lines that are not log entries are skipped and counted on standard error. The log\n"
            "  keeps its newest lines: past 1 MiB, log.jsonl becomes log.jsonl.1 and a new one starts.\n"
            "  --event NAME    only entries of that event (e.g. process.start, event.set)\n"
            "  --program NAME  only entries written by that program (e.g. CWXTools.exe)\n",
            runLog,
            {{"--event", true}, {"--program", true}}};
}

}  // namespace cwx::tool
