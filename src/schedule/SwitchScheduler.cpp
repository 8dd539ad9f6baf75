#include "schedule/SwitchScheduler.h"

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

bool isMode(int number) { return number >= kFirstMode && number <= kLastMode; }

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

SwitchScheduler::SwitchScheduler(platform::Platform& platform, DeviceSettings& settings)
    : platform_(platform), settings_(settings) {}

std::wstring SwitchScheduler::folder() { return installFolder(platform_.processes.moduleFileName()); }

std::wstring SwitchScheduler::globalValue(std::wstring_view key) {
    TagFile global(platform_.files);
    global.load(globalSettingsPath(folder()));
    std::wstring value = global.get(key);
    global.close();
    return value;
}

void SwitchScheduler::applyMode(int mode) {
    const std::wstring path = modeFilePath(folder(), mode);
    ModeApplier applier(platform_, settings_);
    applier.apply(path);
    applier.applyNotifications(path);
}

void SwitchScheduler::handleWakeUp() {
    handleCalendarEvent();
    // Runs also after a calendar switch, on the settings that switch saved.
    applyDueTimeRule();
    armNextWakeUp();
}

void SwitchScheduler::handleCalendarEvent() {
    if (globalValue(L"SwitchCalendar") == L"0")
        return;
    CalendarAccess calendar(platform_.calendar, platform_.clock);
    CalendarEvent event;
    auto when = calendar.findNextEvent(&event.busyStatus, &event.categories, &event.kind, StartsOnly::No);
    if (!when || !sameMinute(*when, platform_.clock.now()))
        return;
    switchByCalendarRules(event);
    if (event.kind == EventKind::Start)
        return;
    // An appointment that starts in the minute another one ends is handled in the same wake-up.
    auto start = calendar.findNextEvent(&event.busyStatus, &event.categories, &event.kind, StartsOnly::Yes);
    if (!start || event.kind != EventKind::Start || !sameMinute(*start, platform_.clock.now()))
        return;
    switchByCalendarRules(event);
}

void SwitchScheduler::switchByCalendarRules(const CalendarEvent& event) {
    const std::wstring folder = this->folder();
    const int current = wtoi(globalValue(L"DefaultMode"));
    // A start consults only the mode in force; an end looks for the mode that led to it.
    const bool start = event.kind == EventKind::Start;
    const int first = start ? current : kFirstMode;
    const int last = start ? current : kLastMode;

    for (int ruleMode = first; ruleMode <= last; ++ruleMode) {
        TagFile mode(platform_.files);
        mode.load(modeFilePath(folder, ruleMode));
        const std::wstring value = mode.get(L"Calendar Rule");
        mode.close();
        for (const CalendarRule& rule : parseCalendarRules(value)) {
            if (!rule.matches(event.busyStatus, event.categories) || (!start && rule.targetMode != current))
                continue;

            int target = rule.targetMode;
            if (!start) {
                // The mode recorded while the appointment ran, else the mode before it. A value
                // that names no mode ("-1", or one spoilt by hand) counts as none recorded.
                int recorded = wtoi(globalValue(L"SwitchMode"));
                target = isMode(recorded) ? recorded : ruleMode;
            }
            applyMode(target);
            TagFile global(platform_.files);
            global.load(globalSettingsPath(folder));
            global.set(L"DefaultMode", decimalText(target));
            global.set(L"SwitchMode", decimalText(ruleMode));
            global.set(L"SwitchOption", start ? L"8" : L"1");
            global.save();
            global.close();
            refreshCompanions(platform_.windows);
            return;
        }
    }
}

std::optional<int> SwitchScheduler::dueTimeRuleMode(const LocalTime& now) {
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
                return number;
        }
    }
    return std::nullopt;
}

void SwitchScheduler::applyDueTimeRule() {
    if (globalValue(L"SwitchTime") == L"0")
        return;
    auto due = dueTimeRuleMode(platform_.clock.now());
    if (!due)
        return;
    const std::wstring globalPath = globalSettingsPath(folder());
    if (globalValue(L"SwitchOption") == L"8") {
        // An appointment's mode is in force: the rule's mode follows when the appointment ends.
        TagFile global(platform_.files);
        global.load(globalPath);
        global.set(L"SwitchMode", decimalText(*due));
        global.save();
        global.close();
        return;
    }
    applyMode(*due);
    TagFile global(platform_.files);
    global.load(globalPath);
    global.set(L"DefaultMode", decimalText(*due));
    global.save();
    global.close();
    refreshCompanions(platform_.windows);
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
    const LocalTime currentMinute = atTimeOfDay(now, now.hour, now.minute);
    const std::wstring folder = this->folder();

    // Calls f with each rule time of modes 1 to 7, put on today's date.
    auto forEachRuleTimeToday = [&](auto&& f) {
        for (int number = kFirstMode; number <= kLastMode; ++number) {
            TagFile mode(platform_.files);
            if (!loadTimeRules(mode, folder, number))
                continue;
            for (int slot = 1; slot <= mode.switchTimeCount(); ++slot) {
                if (auto time = ruleTimeOn(mode, slot, currentMinute))
                    f(*time);
            }
        }
    };

    // The earliest rule time still to come today.
    LocalTime best = currentMinute;
    forEachRuleTimeToday([&](const LocalTime& candidate) {
        if (auto earlier = earlierFutureTime(best, candidate))
            best = *earlier;
    });
    if (!sameMinute(best, currentMinute))
        return best;

    // None: tomorrow at the earliest rule time before this minute, or at this minute.
    forEachRuleTimeToday([&](const LocalTime& candidate) {
        if (compareMinutes(candidate, best) < 0)
            best = candidate;
    });
    return nextDay(best);
}

LocalTime SwitchScheduler::nextSwitchTime() {
    LocalTime next = nextTimeRuleSwitch();
    CalendarAccess calendar(platform_.calendar, platform_.clock);
    auto event = calendar.findNextEvent(nullptr, nullptr, nullptr, StartsOnly::No);
    if (event && isEarlier(*event, next))
        next = *event;
    return next;
}

void SwitchScheduler::armNextWakeUp() {
    LocalTime when = nextSwitchTime();
    when.second = kWakeUpSecond;
    // Nobody is told when the registration fails; the next role that arms tries again.
    (void)platform_.runAtTime.ceRunAppAtTime(platform_.processes.moduleFileName(), when);
}

}  // namespace cwx
