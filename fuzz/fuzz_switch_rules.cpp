// Switch rules from arbitrary text: the "Switch Time" table and the "Calendar Rule" entries.
// Checks the table's bounds: at most seven entries in slots 1 to 7, slot 0 empty, fields within
// their lengths and never holding the separators that end them.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "schedule/CalendarRule.h"
#include "store/TagFile.h"
#include "store/WideText.h"
#include "support/MemoryFileSystem.h"

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring value = cwx::widenBytes(std::string_view(reinterpret_cast<const char*>(data), size));

    cwx::test::MemoryFileSystem files;
    cwx::TagFile file(files);
    file.parseSwitchTimes(L"<Switch Time : " + value + L">");
    const int count = file.switchTimeCount();
    check(count >= 0 && count <= cwx::TagFile::maxSwitchTimes);
    check(file.switchTimeDays()[0].empty() && file.switchTimeHours()[0].empty() && file.switchTimeMinutes()[0].empty());
    for (int slot = 1; slot <= cwx::TagFile::maxSwitchTimes; ++slot) {
        const auto i = static_cast<std::size_t>(slot);
        const auto& days = file.switchTimeDays()[i];
        const auto& hour = file.switchTimeHours()[i];
        const auto& minute = file.switchTimeMinutes()[i];
        check(days.size() <= 7 && hour.size() <= 2 && minute.size() <= 2);
        check(slot <= count || (days.empty() && hour.empty() && minute.empty()));
        for (const auto* field : {&days, &hour, &minute})
            check(field->find_first_of(L"/>") == std::wstring::npos);
        check(days.find(L':') == std::wstring::npos && hour.find(L':') == std::wstring::npos);
    }

    for (const auto& rule : cwx::parseCalendarRules(value)) {
        check(rule.category.find(L'/') == std::wstring::npos);
        (void)rule.matches(2, value);
    }
    return 0;
}
