#include "schedule/SwitchScheduler.h"

#include <algorithm>

#include "apply/ModeApplier.h"
#include "schedule/CalendarRule.h"
#include "schedule/Companions.h"
#include "schedule/LocalTimeArithmetic.h"
#include "store/SettingsFiles.h"
#include "store/TagFile.h"
#include "store/WideText.h"

namespace cwx {

namespace {

using platform::LocalTime;

constexpr int kFirstMode = 1;
constexpr int kLastMode = 7;
// A wake-up is armed a few seconds into its minute, so that the minute has begun on arrival.
constexpr int kWakeUpSecond = 5;

// A late wake-up catches up on at most this much of the past.
constexpr long long kLookBackSeconds = 24 * 3600;
// A day of rules and appointments has fewer switching minutes than this; the catch-up stops there.
constexpr int kMaxCatchUpMinutes = 24 * 60 + 1;

LocalTime endOfMinute(const LocalTime& time) { return addSeconds(atTimeOfDay(time, time.hour, time.minute), 59); }

bool isMode(int number) { return number >= kFirstMode && number <= kLastMode; }

// The calendar rule entry as the editor writes it.
std::wstring ruleEntry(const CalendarRule& rule) {
    return decimalText(rule.targetMode) + L":" + decimalText(rule.busyStatus.value_or(-1)) + L":" + rule.category;
}

std::wstring timeRuleEntry(const TagFile& rules, int slot) {
    const auto at = static_cast<std::size_t>(slot);
    return rules.switchTimeDays()[at] + L":" + rules.switchTimeHours()[at] + L":" + rules.switchTimeMinutes()[at];
}

// Loads the mode's file and parses its "Switch Time" value into the file's table. false when
// the mode has no time rule: its file does not load or the value is empty.
bool loadTimeRules(TagFile& mode, std::wstring_view folder, int number) {
    if (!mode.load(modeFilePath(folder, number)))
        return false;
    std::wstring value = mode.get(L"Switch Time");
    if (value.empty())
        return false;
    mode.parseSwitchTimes(L"<Switch Time : " + value + L">");
    return true;
}

// The entry's time on the date of day; none when its hour or minute is out of range.
std::optional<LocalTime> ruleTimeOn(const TagFile& rules, int slot, const LocalTime& day) {
    int hour = wtoi(rules.switchTimeHours()[static_cast<std::size_t>(slot)]);
    int minute = wtoi(rules.switchTimeMinutes()[static_cast<std::size_t>(slot)]);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    return atTimeOfDay(day, hour, minute);
}

// Each character is one decimal digit naming a weekday, 1 Monday to 7 Sunday; 0 and any
// character that is not a digit also name Sunday, 8 and 9 name no day.
bool namesWeekday(std::wstring_view days, int weekday) {
    for (wchar_t c : days) {
        int digit = c >= L'0' && c <= L'9' ? c - L'0' : 0;
        if ((digit == 7 ? 0 : digit) == weekday)
            return true;
    }
    return false;
}

}  // namespace

std::wstring_view causeName(SwitchCause::Kind kind) {
    switch (kind) {
    case SwitchCause::Kind::TimeRule: return L"time rule";
    case SwitchCause::Kind::AppointmentStart: return L"appointment start";
    case SwitchCause::Kind::AppointmentEnd: return L"appointment end";
    case SwitchCause::Kind::AppointmentGone: return L"appointment gone";
    }
    return L"";
}

SwitchScheduler::SwitchScheduler(platform::Platform& platform, DeviceSettings& settings, ModeChanges changes)
    : platform_(platform), settings_(settings), changes_(changes) {}

std::wstring SwitchScheduler::folder() { return installFolder(platform_.processes.moduleFileName()); }

std::wstring SwitchScheduler::globalValue(std::wstring_view key) {
    TagFile global(platform_.files);
    global.load(globalSettingsPath(folder()));
    std::wstring value = global.get(key);
    global.close();
    return value;
}

void SwitchScheduler::saveGlobals(const std::vector<std::pair<std::wstring_view, std::wstring>>& globals) {
    TagFile global(platform_.files);
    global.load(globalSettingsPath(folder()));
    for (const auto& [key, value] : globals)
        global.set(key, value);
    global.save();
    global.close();
}

bool SwitchScheduler::modeExists(int mode) {
    if (!isMode(mode))
        return false;
    TagFile file(platform_.files);
    return file.load(modeFilePath(folder(), mode)) == 1;
}

void SwitchScheduler::applyMode(int mode) {
    const std::wstring path = modeFilePath(folder(), mode);
    ModeApplier applier(platform_, settings_);
    applier.apply(path);
    applier.applyNotifications(path);
}

void SwitchScheduler::switchMode(int target, const std::vector<std::pair<std::wstring_view, std::wstring>>& globals,
                                 const SwitchCause& cause, Pass pass) {
    const bool applyNow = changes_ == ModeChanges::Apply && pass == Pass::OnTime;
    if (applyNow)
        applyMode(target);
    saveGlobals(globals);
    if (applyNow)
        refreshCompanions(platform_.windows);
    if (pass == Pass::CatchingUp)
        switchedWhileCatchingUp_ = true;
    report(cause);
}

void SwitchScheduler::report(const SwitchCause& cause) {
    std::wstring name;
    {
        TagFile mode(platform_.files);
        if (isMode(cause.mode) && mode.load(modeFilePath(folder(), cause.mode)))
            name = mode.get(L"Mode Name");
    }
    std::vector<platform::Log::Field> fields{
        {"cause", std::wstring(causeName(cause.kind))},
        {"due", minuteText(cause.due)},
        {"mode", decimalText(cause.mode)},
        {"name", name},
    };
    if (cause.late)
        fields.push_back({"late", L"1"});
    if (cause.ruleMode != 0)
        fields.push_back({"ruleMode", decimalText(cause.ruleMode)});
    if (!cause.rule.empty())
        fields.push_back({"rule", cause.rule});
    if (cause.kind != SwitchCause::Kind::TimeRule) {
        fields.push_back({"summary", cause.appointment.summary});
        fields.push_back({"categories", cause.appointment.categories});
        if (cause.appointment.start.year != 0) {
            fields.push_back({"start", minuteText(cause.appointment.start)});
            fields.push_back({"end", minuteText(cause.appointment.end)});
        }
    }
    platform_.log.note(cause.keptForLater ? "switch.kept" : "switch.automatic", fields);
    if (listener_)
        listener_(cause);
}

void SwitchScheduler::handleWakeUp() {
    const LocalTime now = platform_.clock.now();
    catchUp(now);
    handleCalendarEventAt(now, Pass::OnTime);
    // Runs also after a calendar switch, on the settings that switch saved.
    applyDueTimeRuleAt(now, Pass::OnTime);
    // This minute has been handled, however early in it the wake-up came.
    armAfter(endOfMinute(now));
}

void SwitchScheduler::handleCalendarEvent() { handleCalendarEventAt(platform_.clock.now(), Pass::OnTime); }

void SwitchScheduler::applyDueTimeRule() { applyDueTimeRuleAt(platform_.clock.now(), Pass::OnTime); }

void SwitchScheduler::catchUp(const LocalTime& now) {
    auto armed = parseMinuteText(globalValue(L"SwitchArmed"));
    if (!armed)
        return;
    LocalTime from = *armed;
    const LocalTime oldest = atTimeOfDay(addSeconds(now, -kLookBackSeconds), now.hour, now.minute);
    if (compareMinutes(from, oldest) < 0)
        from = oldest;
    if (compareMinutes(from, now) >= 0)
        return;

    // The minutes before this one at which something falls, in order: the rule times on their
    // weekdays, and the appointment starts and ends as the wake-ups of those minutes find them.
    std::vector<LocalTime> minutes;
    auto keep = [&](const LocalTime& minute) {
        if (compareMinutes(minute, from) >= 0 && compareMinutes(minute, now) < 0)
            minutes.push_back(atTimeOfDay(minute, minute.hour, minute.minute));
    };
    const std::wstring folder = this->folder();
    for (int number = kFirstMode; number <= kLastMode; ++number) {
        TagFile mode(platform_.files);
        if (!loadTimeRules(mode, folder, number))
            continue;
        for (int slot = 1; slot <= mode.switchTimeCount(); ++slot) {
            for (LocalTime day = from; compareMinutes(atTimeOfDay(day, 0, 0), now) <= 0; day = nextDay(day)) {
                if (!namesWeekday(mode.switchTimeDays()[static_cast<std::size_t>(slot)], day.dayOfWeek))
                    continue;
                if (auto time = ruleTimeOn(mode, slot, day))
                    keep(*time);
            }
        }
    }
    CalendarAccess calendar(platform_.calendar, platform_.clock);
    LocalTime cursor = from;
    for (int found = 0; found < kMaxCatchUpMinutes; ++found) {
        auto event = calendar.findEventFrom(cursor, StartsOnly::No);
        if (!event || compareMinutes(event->time, now) >= 0)
            break;
        keep(event->time);
        cursor = addSeconds(atTimeOfDay(event->time, event->time.hour, event->time.minute), 60);
    }
    std::sort(minutes.begin(), minutes.end(), [](const LocalTime& a, const LocalTime& b) { return compareMinutes(a, b) < 0; });
    minutes.erase(std::unique(minutes.begin(), minutes.end(), [](const LocalTime& a, const LocalTime& b) { return sameMinute(a, b); }),
                  minutes.end());
    if (minutes.size() > static_cast<std::size_t>(kMaxCatchUpMinutes))
        minutes.resize(kMaxCatchUpMinutes);

    switchedWhileCatchingUp_ = false;
    for (const LocalTime& minute : minutes) {
        handleCalendarEventAt(minute, Pass::CatchingUp);
        applyDueTimeRuleAt(minute, Pass::CatchingUp);
    }
    if (!switchedWhileCatchingUp_ || changes_ == ModeChanges::Record)
        return;
    // The phone takes the mode the missed minutes lead to once, not every mode on the way.
    const int current = wtoi(globalValue(L"DefaultMode"));
    if (modeExists(current)) {
        applyMode(current);
        refreshCompanions(platform_.windows);
    }
}

void SwitchScheduler::handleCalendarEventAt(const LocalTime& minute, Pass pass) {
    if (globalValue(L"SwitchCalendar") == L"0")
        return;
    CalendarAccess calendar(platform_.calendar, platform_.clock);
    auto event = calendar.findEventFrom(minute, StartsOnly::No);
    if (event && sameMinute(event->time, minute)) {
        switchByCalendarRules(*event, minute, pass);
        if (event->kind == EventKind::End) {
            // An appointment that starts in the minute another one ends is handled in the same wake-up.
            auto start = calendar.findEventFrom(minute, StartsOnly::Yes);
            if (start && start->kind == EventKind::Start && sameMinute(start->time, minute))
                switchByCalendarRules(*start, minute, pass);
        }
    }
    if (appointmentModeOrphaned(minute))
        leaveVanishedAppointment(minute, pass);
}

bool SwitchScheduler::switchByCalendarRules(const FoundCalendarEvent& event, const LocalTime& minute, Pass pass) {
    const std::wstring folder = this->folder();
    const int current = wtoi(globalValue(L"DefaultMode"));
    // A start consults only the mode in force; an end looks for the mode that led to it.
    const bool start = event.kind == EventKind::Start;
    // The end of an appointment leads back only while the mode its start chose is in force: a
    // mode chosen by hand since then stays, and a return mode left from earlier never counts.
    if (!start && globalValue(L"SwitchOption") != L"8")
        return false;
    const int first = start ? current : kFirstMode;
    const int last = start ? current : kLastMode;

    for (int ruleMode = first; ruleMode <= last; ++ruleMode) {
        TagFile mode(platform_.files);
        mode.load(modeFilePath(folder, ruleMode));
        const std::wstring value = mode.get(L"Calendar Rule");
        mode.close();
        for (const CalendarRule& rule : parseCalendarRules(value)) {
            if (!rule.matches(event.appointment.busyStatus, event.appointment.categories) ||
                (!start && rule.targetMode != current))
                continue;
            // A rule leading to no mode (9, "abc", a mode without a file) is no rule.
            if (start && !modeExists(rule.targetMode))
                continue;

            int target = rule.targetMode;
            if (!start) {
                // The mode recorded while the appointment ran, else the mode before it. A value
                // that names no mode ("-1", or one spoilt by hand) counts as none recorded.
                int recorded = wtoi(globalValue(L"SwitchMode"));
                target = modeExists(recorded) ? recorded : ruleMode;
            }
            SwitchCause cause;
            cause.kind = start ? SwitchCause::Kind::AppointmentStart : SwitchCause::Kind::AppointmentEnd;
            cause.due = minute;
            cause.mode = target;
            cause.late = pass == Pass::CatchingUp;
            cause.ruleMode = ruleMode;
            cause.rule = ruleEntry(rule);
            cause.appointment = event.appointment;
            switchMode(target,
                       {{L"DefaultMode", decimalText(target)},
                        {L"SwitchMode", decimalText(ruleMode)},
                        {L"SwitchOption", start ? L"8" : L"1"}},
                       cause, pass);
            return true;
        }
    }
    return false;
}

bool SwitchScheduler::appointmentModeOrphaned(const LocalTime& minute) {
    if (globalValue(L"SwitchOption") != L"8" || globalValue(L"SwitchCalendar") == L"0")
        return false;
    CalendarAccess calendar(platform_.calendar, platform_.clock);
    auto underWay = calendar.appointmentUnderWay(minute);
    // A calendar that cannot be read tells nothing: the mode stays until it can.
    return underWay && !*underWay;
}

void SwitchScheduler::leaveVanishedAppointment(const LocalTime& minute, Pass pass) {
    const int recorded = wtoi(globalValue(L"SwitchMode"));
    SwitchCause cause;
    cause.kind = SwitchCause::Kind::AppointmentGone;
    cause.due = minute;
    cause.late = pass == Pass::CatchingUp;
    if (!modeExists(recorded)) {
        // Nowhere to return to: the mode stays, but time rules switch again.
        cause.mode = wtoi(globalValue(L"DefaultMode"));
        saveGlobals({{L"SwitchOption", L"1"}});
        report(cause);
        return;
    }
    cause.mode = recorded;
    switchMode(recorded, {{L"DefaultMode", decimalText(recorded)}, {L"SwitchOption", L"1"}}, cause, pass);
}

std::optional<SwitchScheduler::DueRule> SwitchScheduler::dueTimeRule(const LocalTime& now) {
    const std::wstring folder = this->folder();
    for (int number = kFirstMode; number <= kLastMode; ++number) {
        TagFile mode(platform_.files);
        if (!loadTimeRules(mode, folder, number))
            continue;
        for (int slot = 1; slot <= mode.switchTimeCount(); ++slot) {
            if (!namesWeekday(mode.switchTimeDays()[static_cast<std::size_t>(slot)], now.dayOfWeek))
                continue;
            auto time = ruleTimeOn(mode, slot, now);
            if (time && sameMinute(*time, now))
                return DueRule{number, timeRuleEntry(mode, slot)};
        }
    }
    return std::nullopt;
}

void SwitchScheduler::applyDueTimeRuleAt(const LocalTime& minute, Pass pass) {
    if (globalValue(L"SwitchTime") == L"0")
        return;
    auto due = dueTimeRule(minute);
    if (!due)
        return;
    SwitchCause cause;
    cause.kind = SwitchCause::Kind::TimeRule;
    cause.due = atTimeOfDay(minute, minute.hour, minute.minute);
    cause.mode = due->mode;
    cause.late = pass == Pass::CatchingUp;
    cause.ruleMode = due->mode;
    cause.rule = due->entry;
    if (globalValue(L"SwitchOption") == L"8") {
        // An appointment's mode is in force: the rule's mode follows when the appointment ends.
        saveGlobals({{L"SwitchMode", decimalText(due->mode)}});
        cause.keptForLater = true;
        report(cause);
        return;
    }
    switchMode(due->mode, {{L"DefaultMode", decimalText(due->mode)}}, cause, pass);
}

std::optional<LocalTime> SwitchScheduler::earlierFutureTime(const LocalTime& a, const LocalTime& b) {
    const LocalTime clock = platform_.clock.now();
    const LocalTime now = atTimeOfDay(a, clock.hour, clock.minute);
    const bool aAfter = compareMinutes(a, now) > 0;
    const bool bAfter = compareMinutes(b, now) > 0;
    if (aAfter)
        return bAfter && compareMinutes(b, a) < 0 ? b : a;
    if (bAfter)
        return b;
    return std::nullopt;
}

LocalTime SwitchScheduler::nextTimeRuleSwitch() {
    const LocalTime now = platform_.clock.now();
    return nextTimeRuleSwitchAfter(now, now);
}

LocalTime SwitchScheduler::nextTimeRuleSwitchAfter(const LocalTime& instant, const LocalTime& now) {
    const LocalTime instantMinute = atTimeOfDay(instant, instant.hour, instant.minute);
    const std::wstring folder = this->folder();

    // The earliest rule time after the instant's minute on its date, and the earliest of all.
    std::optional<LocalTime> later;
    std::optional<LocalTime> earliest;
    for (int number = kFirstMode; number <= kLastMode; ++number) {
        TagFile mode(platform_.files);
        if (!loadTimeRules(mode, folder, number))
            continue;
        for (int slot = 1; slot <= mode.switchTimeCount(); ++slot) {
            auto time = ruleTimeOn(mode, slot, instantMinute);
            if (!time)
                continue;
            if (compareMinutes(*time, instantMinute) > 0 && (!later || compareMinutes(*time, *later) < 0))
                later = time;
            if (!earliest || compareMinutes(*time, *earliest) < 0)
                earliest = time;
        }
    }
    if (later)
        return *later;
    // None: the next day at the earliest rule time, and without rules the same minute tomorrow,
    // so that a wake-up comes at least once a day.
    if (earliest)
        return nextDay(*earliest);
    return nextDay(atTimeOfDay(now, now.hour, now.minute));
}

LocalTime SwitchScheduler::nextSwitchTime() {
    // A wake-up comes at second 5 of its minute: until then, what falls in this minute can
    // still be armed.
    return nextSwitchTimeAfter(addSeconds(platform_.clock.now(), -kWakeUpSecond));
}

LocalTime SwitchScheduler::nextSwitchTimeAfter(const LocalTime& instant) {
    LocalTime next = nextTimeRuleSwitchAfter(instant, platform_.clock.now());
    CalendarAccess calendar(platform_.calendar, platform_.clock);
    auto event = calendar.findNextEventAfter(instant);
    if (event && isEarlier(*event, next))
        next = *event;
    // An appointment's mode whose appointment is gone is left at the next wake-up that can come.
    const LocalTime soon = addSeconds(atTimeOfDay(instant, instant.hour, instant.minute), 60);
    if (compareMinutes(soon, next) < 0 && appointmentModeOrphaned(soon))
        next = soon;
    return next;
}

void SwitchScheduler::armNextWakeUp() {
    // A wake-up comes at second 5 of its minute: until then, what falls in this minute can
    // still be armed.
    armAfter(addSeconds(platform_.clock.now(), -kWakeUpSecond));
}

void SwitchScheduler::armAfter(const LocalTime& instant) {
    const LocalTime now = platform_.clock.now();
    LocalTime when = nextSwitchTimeAfter(instant);
    when.second = kWakeUpSecond;
    if (!isEarlier(now, when)) {
        // A time with seconds in this minute, after second 5: its minute has come already.
        when = nextSwitchTimeAfter(endOfMinute(now));
        when.second = kWakeUpSecond;
    }
    // Nobody is told when the registration fails; the next role that arms tries again.
    (void)platform_.runAtTime.ceRunAppAtTime(platform_.processes.moduleFileName(), when);
    const std::wstring armed = minuteText(when);
    if (globalValue(L"SwitchArmed") != armed)
        saveGlobals({{L"SwitchArmed", armed}});
}

}  // namespace cwx
