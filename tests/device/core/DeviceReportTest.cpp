/*
 * Checks the device report in its two forms, JSON and aligned text. The fixture fills an in-memory
 * registry and device state, and collectDeviceReport gathers both into sections of items that the
 * two formatters print. The JSON is read back by a small parser written here, and the text is
 * split into headings, labels and values. Some settings are left out on purpose to see how a
 * missing one is shown.
 */
#include "device/core/DeviceReport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>

#include "support/MemoryDeviceState.h"
#include "support/MemoryRegistry.h"

namespace cwx::test {
namespace {

using namespace platform;

// A strict reader of one JSON object of objects holding scalars: enough to prove the report
// well formed and to read its members back.
class JsonReader {
public:
    // Only a view is kept, so the text must outlive the reader.
    explicit JsonReader(std::string_view text) : text_(text) {}

    // section -> member -> raw scalar ("null", "true", "12", or the unescaped text in quotes)
    std::optional<std::map<std::string, std::map<std::string, std::string>>> read() {
        std::map<std::string, std::map<std::string, std::string>> sections;
        if (!take('{'))
            return std::nullopt;
        // An empty object is let through here because the loop below needs at least one member.
        // That loop also refuses a trailing comma, since a name must follow each comma.
        if (!peek('}')) {
            do {
                auto name = string();
                if (!name || !take(':') || !take('{'))
                    return std::nullopt;
                auto& members = sections[*name];
                if (!peek('}')) {
                    do {
                        auto member = string();
                        if (!member || !take(':'))
                            return std::nullopt;
                        auto value = scalar();
                        // A member given twice in a section is refused, as the map would otherwise
                        // hide the first one.
                        if (!value || members.contains(*member))
                            return std::nullopt;
                        members[*member] = *value;
                    } while (take(','));
                }
                if (!take('}'))
                    return std::nullopt;
            } while (take(','));
        }
        if (!take('}'))
            return std::nullopt;
        skipSpace();
        // Anything but white space after the closing brace makes the whole text invalid.
        return at_ == text_.size() ? std::optional(sections) : std::nullopt;
    }

private:
    void skipSpace() {
        // isspace is undefined for negative values, so a char above 0x7F has to be cast first.
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])))
            ++at_;
    }
    // Skips white space even when the answer is no. take builds on it and moves on only when the
    // character matches.
    bool peek(char c) {
        skipSpace();
        return at_ < text_.size() && text_[at_] == c;
    }
    bool take(char c) {
        if (!peek(c))
            return false;
        ++at_;
        return true;
    }
    std::optional<std::string> string() {
        if (!take('"'))
            return std::nullopt;
        std::string out = "\"";
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            // JSON does not allow raw control characters in a string, so a line end that was not
            // escaped fails here.
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
            // Drops the backslash and keeps the character after it, which is right for quotes and
            // backslashes. The letter n becomes a line end.
            if (c == '\\') {
                if (at_ >= text_.size() || std::string_view("\"\\/bfnrtu").find(text_[at_]) == std::string_view::npos)
                    return std::nullopt;
                c = text_[at_++];
                if (c == 'n')
                    c = '\n';
            }
            out += c;
        }
        // The text ended before the closing quote.
        if (at_ >= text_.size())
            return std::nullopt;
        ++at_;
        return out.substr(1);
    }
    std::optional<std::string> scalar() {
        skipSpace();
        if (peek('"')) {
            auto text = string();
            // The quotes are put back so that the text "null" can be told from a bare null.
            return text ? std::optional("\"" + *text + "\"") : std::nullopt;
        }
        for (std::string_view word : {"null", "true", "false"}) {
            if (text_.substr(at_).starts_with(word)) {
                at_ += word.size();
                return std::string(word);
            }
        }
        // Reads whole numbers only. With 1.5 it stops at the point, and the caller then fails
        // because neither a comma nor a brace follows. A lone minus sign or no digit at all is
        // refused below.
        std::size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-')
            ++at_;
        while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])))
            ++at_;
        if (at_ == start || (at_ == start + 1 && text_[start] == '-'))
            return std::nullopt;
        return std::string(text_.substr(start, at_ - start));
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

class DeviceReportTest : public ::testing::Test {
protected:
    // The ringer volume and the headset are not set, to test missing values. The ring tone path
    // holds quotes and backslashes, and the last call a line end, to test escaping.
    DeviceReportTest() {
        const auto hkcu = RegistryRoot::CurrentUser;
        registry.put(hkcu, L"\\ControlPanel\\Volume", L"Volume", dwordValue(0x99999999));
        registry.put(hkcu, L"\\ControlPanel\\Volume", L"Mute", dwordValue(6));
        registry.put(hkcu, L"\\ControlPanel\\Phone", L"Vol", dwordValue(0x1111));
        registry.put(hkcu, L"\\ControlPanel\\Sounds\\RingTone0", L"Sound", textValue(L"\\Windows\\Ring \"A\\B\".wav"));
        registry.put(hkcu, L"\\ControlPanel\\Sounds\\RingTone0", L"Script", textValue(L""));
        registry.put(hkcu, L"\\ControlPanel\\AutoPickUp", L"AutoPickUp", dwordValue(1));
        registry.put(hkcu, L"\\ControlPanel\\AutoPickUp", L"Ring", dwordValue(3));
        registry.put(hkcu, L"\\ControlPanel\\BackLight", L"BatteryTimeout", dwordValue(0));
        registry.put(hkcu, L"\\ControlPanel\\BackLight", L"ACTimeout", dwordValue(60));
        registry.put(RegistryRoot::LocalMachine, L"SOFTWARE\\Widcomm\\BtConfig\\General", L"StackMode", dwordValue(1));
        state.set("radio.equipmentState", "full");
        state.set("radio.registered", "1");
        state.set("sim.lock", "locked");
        state.set("sim.triesLeft", "2");
        state.set("sim.pinHash", "00:11");
        state.set("bluetooth.mode", "discoverable");
        // Only the low 16 bits are set. They hold the left channel and the high 16 bits the right
        // one, so the text report shows left 3 of 5 and right 0 of 5.
        state.set("audio.waveVolume", std::to_string(0x9999));
        state.set("display.orientation", "270");
        state.set("call.last", "123\n456");
    }
    device::DeviceReport report() { return device::collectDeviceReport(state, registry); }

    MemoryDeviceState state;
    MemoryRegistry registry;
};


TEST_F(DeviceReportTest, JsonIsOneWellFormedObjectWithTypedValues) {
    std::string json = device::formatReportJson(report());
    auto parsed = JsonReader(json).read();
    ASSERT_TRUE(parsed) << json;
    auto& sections = *parsed;
    // The JSON holds the plain unsigned number, 2576980377, where the text report has hexadecimal.
    EXPECT_EQ(sections["sound"]["systemVolume"], std::to_string(0x99999999u));
    EXPECT_EQ(sections["sound"]["ringTone"], "\"\\Windows\\Ring \"A\\B\".wav\"");
    // A value that exists but is empty stays an empty string. The ringer volume on the next line
    // has no value and becomes null.
    EXPECT_EQ(sections["sound"]["ringScript"], "\"\"");
    EXPECT_EQ(sections["sound"]["ringerVolume"], "null");
    EXPECT_EQ(sections["sound"]["autoAnswer"], "true");
    EXPECT_EQ(sections["sound"]["soundClasses"], "6");
    EXPECT_EQ(sections["radio"]["widcommStack"], "\"on\"");
    EXPECT_EQ(sections["radio"]["headset"], "null");
    EXPECT_EQ(sections["radio"]["radio"], "true");
    EXPECT_EQ(sections["radio"]["sim"], "\"locked\"");
    EXPECT_EQ(sections["radio"]["simTriesLeft"], "2");
    EXPECT_EQ(sections["power"]["orientation"], "270");
    // The state holds nothing about display power, so this is the default.
    EXPECT_EQ(sections["power"]["displayPower"], "\"on\"");
    EXPECT_EQ(sections["last"]["call"], "\"123\n456\"");
    EXPECT_EQ(sections["last"]["program"], "null");
    // The fixture sets sim.pinHash just for this check.
    EXPECT_EQ(json.find("00:11"), std::string::npos) << "the PIN hash is nobody's business";
}

TEST_F(DeviceReportTest, TextGroupsAlignedLinesUnderHeadings) {
    std::string text = device::formatReportText(report());
    std::istringstream lines(text);
    std::string line;
    // Taken from the first value line and then required of the others, so the values line up
    // across all sections and not just within one.
    std::optional<std::size_t> valueColumn;
    std::vector<std::string> headings;
    std::map<std::string, std::string> values;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        if (!line.starts_with("  ")) {
            headings.push_back(line);
            continue;
        }
        auto colon = line.find(':');
        ASSERT_NE(colon, std::string::npos) << line;
        auto column = line.find_first_not_of(' ', colon + 1);
        ASSERT_NE(column, std::string::npos) << line;
        if (!valueColumn)
            valueColumn = column;
        EXPECT_EQ(column, *valueColumn) << line;
        // The label lies between the indent of two and the colon. In "  System volume:" the colon
        // is at 15, which gives 13 characters from position 2.
        values[line.substr(2, colon - 2)] = line.substr(column);
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"Sound", "Bluetooth and radio", "Backlight", "Power and screen",
                                                  "Last actions"}));
    // 0x9999 is three fifths of 0xFFFF, hence 3 of 5. The in-call volume of 0x1111 is only a
    // fifteenth, which gives 0 of 5.
    EXPECT_EQ(values["System volume"], "0x99999999 (3 of 5)");
    EXPECT_EQ(values["Wave volume"], "0x00009999 (left 3 of 5, right 0 of 5)");
    EXPECT_EQ(values["In-call volume"], "0x1111 (0 of 5)");
    // The value is a set of bits, and 6 has two of them set, one for each word.
    EXPECT_EQ(values["Sound classes"], "events, programs (6)");
    EXPECT_EQ(values["Ringer volume"], "(not set)");
    EXPECT_EQ(values["Widcomm stack"], "on");
    EXPECT_EQ(values["SIM"], "locked (2 tries left)");
    EXPECT_EQ(values["Timeout on battery"], "never");
    EXPECT_EQ(values["Timeout on external power"], "60 s");
    EXPECT_EQ(values["Orientation"], "270 degrees");
    EXPECT_EQ(values["Program started"], "none");
    // The line end is written as a backslash and an n, as a real one would split the value over
    // two lines.
    EXPECT_EQ(values["Call placed"], "123\\n456");
}

TEST_F(DeviceReportTest, WidcommStackIsAbsentWithoutItsKeyAndOffWithoutAValue) {
    MemoryRegistry bare;
    auto find = [&](MemoryRegistry& reg) {
        // Each call collects a new report, so a change to the registry shows in the next call. The
        // loop keeps the temporary report alive until it ends.
        for (const auto& section : device::collectDeviceReport(state, reg).sections)
            for (const auto& item : section.items)
                if (item.key == "widcommStack")
                    return item.text;
        return std::string("missing");
    };
    EXPECT_EQ(find(bare), "absent");
    // Creates the key but no StackMode value in it.
    bare.createKey(RegistryRoot::LocalMachine, L"SOFTWARE\\Widcomm\\BtConfig\\General");
    EXPECT_EQ(find(bare), "off");
    // Collecting the report must close the keys it opens, also when the value is missing.
    EXPECT_EQ(bare.openKeys(), 0u);
}

}  // namespace
}  // namespace cwx::test
