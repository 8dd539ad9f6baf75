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

using platform::Instant;
using platform::LocalTime;
using std::chrono::minutes;
using std::chrono::seconds;

constexpr int kFirstMode = 1;
constexpr int kLastMode = 7;
// A wake-up is armed a few seconds into its minute, so that the minute has begun on arrival.
constexpr seconds kWakeUpSecond{5};

// A late wake-up catches up on at most this much of the past: every time rule falls within a week.
constexpr std::chrono::hours kLookBack{7 * 24};
// A week has fewer minutes than this; the catch-up stops there.
constexpr std::size_t kMaxCatchUpMinutes = 7 * 24 * 60 + 1;

Instant minuteOf(Instant time) { return std::chrono::floor<minutes>(time); }

// "SwitchArmed": the armed minute's local time, " fold 1" after it for the second pass of a
// repeated hour.
constexpr std::wstring_view kSecondPass = L" fold 1";

std::wstring armedText(const LocalTime& minute) {
    return minuteText(minute) + (minute.fold == 1 ? std::wstring(kSecondPass) : std::wstring());
}

std::optional<LocalTime> parseArmedText(std::wstring_view text) {
    int fold = 0;
    if (text.size() > kSecondPass.size() && text.substr(text.size() - kSecondPass.size()) == kSecondPass) {
        text.remove_suffix(kSecondPass.size());
        fold = 1;
    }
    auto minute = parseMinuteText(text);
    if (minute)
        minute->fold = fold;
    return minute;
}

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

// The entry's local time on the date of day; none when its hour or minute is out of range.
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

std::optional<Instant> SwitchScheduler::ruleInstant(const TagFile& rules, int slot, const LocalTime& day) {
    auto time = ruleTimeOn(rules, slot, day);
    if (!time)
        return std::nullopt;
    time->fold = 0;
    auto instant = platform_.clock.instantOf(*time);
    if (!instant)
        return std::nullopt;
    return minuteOf(*instant);
}

void SwitchScheduler::handleWakeUp() {
    const Instant now = minuteOf(platform_.clock.currentInstant());
    catchUp(now);
    handleCalendarEventAt(now, Pass::OnTime);
    // Runs also after a calendar switch, on the settings that switch saved.
    applyDueTimeRuleAt(now, Pass::OnTime);
    // This minute has been handled, however early in it the wake-up came.
    armAfter(now + seconds(59));
}

void SwitchScheduler::handleCalendarEvent() {
    handleCalendarEventAt(minuteOf(platform_.clock.currentInstant()), Pass::OnTime);
}

void SwitchScheduler::applyDueTimeRule() { applyDueTimeRuleAt(minuteOf(platform_.clock.currentInstant()), Pass::OnTime); }

void SwitchScheduler::catchUp(Instant now) {
    auto armedTime = parseArmedText(globalValue(L"SwitchArmed"));
    if (!armedTime)
        return;
    auto armed = platform_.clock.instantOf(*armedTime);
    if (!armed)
        return;
    const Instant oldest = now - kLookBack;
    const Instant from = std::max(minuteOf(*armed), oldest);
    if (from >= now)
        return;

    // The minutes before this one at which something falls, in order: the rule times on their
    // weekdays, and the appointment starts and ends as the wake-ups of those minutes find them.
    std::vector<Instant> minutes;
    auto keep = [&](Instant minute) {
        if (minute >= from && minute < now)
            minutes.push_back(minute);
    };
    const std::wstring folder = this->folder();
    const LocalTime lastDay = platform_.clock.localTimeAt(now);
    for (int number = kFirstMode; number <= kLastMode; ++number) {
        TagFile mode(platform_.files);
        if (!loadTimeRules(mode, folder, number))
            continue;
        for (int slot = 1; slot <= mode.switchTimeCount(); ++slot) {
            for (LocalTime day = platform_.clock.localTimeAt(from); compareMinutes(atTimeOfDay(day, 0, 0), lastDay) <= 0;
                 day = nextDay(day)) {
                if (!namesWeekday(mode.switchTimeDays()[static_cast<std::size_t>(slot)], day.dayOfWeek))
                    continue;
                if (auto time = ruleInstant(mode, slot, day))
                    keep(*time);
            }
        }
    }
    CalendarAccess calendar(platform_.calendar, platform_.clock);
    // A phone asleep for longer than the look back still enters the appointments under way then
    // that began while it slept.
    if (from > minuteOf(*armed)) {
        if (auto starts = calendar.startsUnderWay(from)) {
            for (Instant start : *starts)
                if (start >= minuteOf(*armed))
                    minutes.push_back(minuteOf(start));
        }
    }
    Instant cursor = from;
    for (std::size_t found = 0; found < kMaxCatchUpMinutes; ++found) {
        auto event = calendar.findEventFrom(cursor, StartsOnly::No);
        if (!event || event->at >= now)
            break;
        keep(minuteOf(event->at));
        cursor = minuteOf(event->at) + std::chrono::minutes(1);
    }
    std::sort(minutes.begin(), minutes.end());
    minutes.erase(std::unique(minutes.begin(), minutes.end()), minutes.end());
    if (minutes.size() > kMaxCatchUpMinutes)
        minutes.resize(kMaxCatchUpMinutes);

    switchedWhileCatchingUp_ = false;
    for (Instant minute : minutes) {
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

void SwitchScheduler::handleCalendarEventAt(Instant minute, Pass pass) {
    if (globalValue(L"SwitchCalendar") == L"0")
        return;
    CalendarAccess calendar(platform_.calendar, platform_.clock);
    auto events = calendar.eventsInMinute(minute, StartsOnly::No);
    if (!events.empty()) {
        if (events.front().kind == EventKind::Start) {
            switchByCalendarRules(events, minute, pass);
        } else {
            std::erase_if(events, [](const FoundCalendarEvent& event) { return event.kind != EventKind::End; });
            switchByCalendarRules(events, minute, pass);
            // Appointments that start in the minute others end are handled in the same wake-up.
            auto starts = calendar.eventsInMinute(minute, StartsOnly::Yes);
            if (!starts.empty())
                switchByCalendarRules(starts, minute, pass);
        }
    }
    if (appointmentModeOrphaned(minute))
        leaveVanishedAppointment(minute, pass);
}

bool SwitchScheduler::switchByCalendarRules(const std::vector<FoundCalendarEvent>& events, Instant minute, Pass pass) {
    if (events.empty())
        return false;
    const std::wstring folder = this->folder();
    const int current = wtoi(globalValue(L"DefaultMode"));
    // A start consults only the mode in force; an end looks for the mode that led to it.
    const bool start = events.front().kind == EventKind::Start;
    // The end of an appointment leads back only while the mode its start chose is in force: a
    // mode chosen by hand since then stays, and a return mode left from earlier never counts.
    if (!start && globalValue(L"SwitchOption") != L"8")
        return false;
    const int first = start ? current : kFirstMode;
    const int last = start ? current : kLastMode;
    // The rules are read once for all the events of the minute.
    std::vector<std::pair<int, std::vector<CalendarRule>>> rulesByMode;
    for (int ruleMode = first; ruleMode <= last; ++ruleMode) {
        TagFile mode(platform_.files);
        mode.load(modeFilePath(folder, ruleMode));
        auto rules = parseCalendarRules(mode.get(L"Calendar Rule"));
        mode.close();
        // A rule leading to no mode (9, "abc", a mode without a file) is no rule.
        std::erase_if(rules, [&](const CalendarRule& rule) {
            return start ? !modeExists(rule.targetMode) : rule.targetMode != current;
        });
        if (!rules.empty())
            rulesByMode.emplace_back(ruleMode, std::move(rules));
    }

    for (const FoundCalendarEvent& event : events) {
        for (const auto& [ruleMode, rules] : rulesByMode) {
            for (const CalendarRule& rule : rules) {
                if (!rule.matches(event.appointment.busyStatus, event.appointment.categories))
                    continue;
                int target = rule.targetMode;
                if (!start) {
                    // The mode recorded while the appointment ran, else the mode before it. A
                    // value that names no mode ("-1", or one spoilt by hand) counts as none recorded.
                    int recorded = wtoi(globalValue(L"SwitchMode"));
                    target = modeExists(recorded) ? recorded : ruleMode;
                }
                SwitchCause cause;
                cause.kind = start ? SwitchCause::Kind::AppointmentStart : SwitchCause::Kind::AppointmentEnd;
                cause.due = platform_.clock.localTimeAt(minute);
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
    }
    return false;
}

bool SwitchScheduler::appointmentModeOrphaned(Instant minute) {
    if (globalValue(L"SwitchOption") != L"8" || globalValue(L"SwitchCalendar") == L"0")
        return false;
    CalendarAccess calendar(platform_.calendar, platform_.clock);
    auto underWay = calendar.appointmentUnderWay(minute);
    // A calendar that cannot be read tells nothing: the mode stays until it can.
    return underWay && !*underWay;
}

void SwitchScheduler::leaveVanishedAppointment(Instant minute, Pass pass) {
    const int recorded = wtoi(globalValue(L"SwitchMode"));
    SwitchCause cause;
    cause.kind = SwitchCause::Kind::AppointmentGone;
    cause.due = platform_.clock.localTimeAt(minute);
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

std::optional<SwitchScheduler::DueRule> SwitchScheduler::dueTimeRule(Instant minute) {
    const std::wstring folder = this->folder();
    const LocalTime day = platform_.clock.localTimeAt(minute);
    for (int number = kFirstMode; number <= kLastMode; ++number) {
        TagFile mode(platform_.files);
        if (!loadTimeRules(mode, folder, number))
            continue;
        for (int slot = 1; slot <= mode.switchTimeCount(); ++slot) {
            if (!namesWeekday(mode.switchTimeDays()[static_cast<std::size_t>(slot)], day.dayOfWeek))
                continue;
            auto time = ruleInstant(mode, slot, day);
            if (time && *time == minute)
                return DueRule{number, timeRuleEntry(mode, slot)};
        }
    }
    return std::nullopt;
}

void SwitchScheduler::applyDueTimeRuleAt(Instant minute, Pass pass) {
    if (globalValue(L"SwitchTime") == L"0")
        return;
    auto due = dueTimeRule(minute);
    if (!due)
        return;
    SwitchCause cause;
    cause.kind = SwitchCause::Kind::TimeRule;
    cause.due = platform_.clock.localTimeAt(minute);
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
    const Instant now = platform_.clock.currentInstant();
    return platform_.clock.localTimeAt(nextTimeRuleSwitchAfter(now, now));
}

Instant SwitchScheduler::nextTimeRuleSwitchAfter(Instant instant, Instant now) {
    const Instant after = minuteOf(instant) + minutes(1);
    const LocalTime day = platform_.clock.localTimeAt(minuteOf(instant));
    const LocalTime tomorrow = nextDay(day);
    const std::wstring folder = this->folder();

    // The earliest rule time after the instant's minute on its date, and the earliest of the next day.
    std::optional<Instant> later;
    std::optional<Instant> nextDayEarliest;
    for (int number = kFirstMode; number <= kLastMode; ++number) {
        TagFile mode(platform_.files);
        if (!loadTimeRules(mode, folder, number))
            continue;
        for (int slot = 1; slot <= mode.switchTimeCount(); ++slot) {
            auto time = ruleInstant(mode, slot, day);
            if (time && *time >= after && (!later || *time < *later))
                later = time;
            auto next = ruleInstant(mode, slot, tomorrow);
            if (next && (!nextDayEarliest || *next < *nextDayEarliest))
                nextDayEarliest = next;
        }
    }
    if (later)
        return *later;
    // None: the next day at the earliest rule time, and without rules the same minute tomorrow,
    // so that a wake-up comes at least once a day.
    if (nextDayEarliest)
        return *nextDayEarliest;
    const LocalTime current = platform_.clock.localTimeAt(now);
    LocalTime sameMinuteTomorrow = nextDay(atTimeOfDay(current, current.hour, current.minute));
    return minuteOf(platform_.clock.instantOf(sameMinuteTomorrow).value_or(minuteOf(now) + std::chrono::hours(24)));
}

LocalTime SwitchScheduler::nextSwitchTime() {
    // A wake-up comes at second 5 of its minute: until then, what falls in this minute can
    // still be armed.
    return platform_.clock.localTimeAt(nextSwitchTimeAfter(platform_.clock.currentInstant() - kWakeUpSecond));
}

Instant SwitchScheduler::nextSwitchTimeAfter(Instant instant) {
    Instant next = nextTimeRuleSwitchAfter(instant, platform_.clock.currentInstant());
    CalendarAccess calendar(platform_.calendar, platform_.clock);
    auto event = calendar.findNextEventAfter(instant);
    if (event && *event < next)
        next = *event;
    // An appointment's mode whose appointment is gone is left at the next wake-up that can come.
    const Instant soon = minuteOf(instant) + minutes(1);
    if (soon < next && appointmentModeOrphaned(soon))
        next = soon;
    return next;
}

void SwitchScheduler::armNextWakeUp() {
    // A wake-up comes at second 5 of its minute: until then, what falls in this minute can
    // still be armed.
    armAfter(platform_.clock.currentInstant() - kWakeUpSecond);
}

void SwitchScheduler::followClockChange() {
    const Instant now = platform_.clock.currentInstant();
    auto armedTime = parseArmedText(globalValue(L"SwitchArmed"));
    auto armed = armedTime ? platform_.clock.instantOf(*armedTime) : std::nullopt;
    if (armed && minuteOf(*armed) + kWakeUpSecond <= now) {
        handleWakeUp();
        return;
    }
    armNextWakeUp();
}

void SwitchScheduler::armAfter(Instant instant) {
    // The clock is read afresh: it may have been set since the caller looked.
    const Instant now = platform_.clock.currentInstant();
    Instant when = minuteOf(nextSwitchTimeAfter(instant)) + kWakeUpSecond;
    if (when <= now) {
        // A time with seconds in this minute, after second 5: its minute has come already.
        when = minuteOf(nextSwitchTimeAfter(minuteOf(now) + seconds(59))) + kWakeUpSecond;
    }
    // The local time with its fold names the instant, also in an hour the clock shows twice.
    const LocalTime local = platform_.clock.localTimeAt(when);
    // Nobody is told when the registration fails; the next role that arms tries again.
    (void)platform_.runAtTime.ceRunAppAtTime(platform_.processes.moduleFileName(), local);
    const std::wstring armed = armedText(local);
    if (globalValue(L"SwitchArmed") != armed)
        saveGlobals({{L"SwitchArmed", armed}});
}

}  // namespace cwx
