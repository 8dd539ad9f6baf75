/*
 * Checks a log that stores one JSON object per line. Tests write through append, or put raw text
 * into the same file, then compare what read gives back: fields, order and the count of skipped
 * lines. Rotation is driven by size, by appending until a previous file appears. A fixed clock and
 * program name make the start of a line predictable.
 */
#include "device/core/DeviceLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TempFolder.h"

namespace cwx::device {
namespace {

class DeviceLogTest : public ::testing::Test {
protected:
    test::TempFolder temp;
    // Built from temp.path(), so temp has to be declared before it.
    DeviceLog log{temp.path() / "log.jsonl", "CWXTools.exe", [] { return std::string("2026-12-17 10:00:00"); }};

    // The stream is a temporary, so the text is flushed and closed before the next statement. No
    // line end is added.
    void appendRaw(const std::string& text) { std::ofstream(log.file(), std::ios::app | std::ios::binary) << text; }
};

TEST_F(DeviceLogTest, EntriesAreReadBackWithTheirFields) {
    log.append("sound.play", {{"path", "\\Windows\\a \"b\".wav"}, {"flags", 17}, {"text", "tab\there\nline"}});
    auto entries = log.read();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].event, "sound.play");
    EXPECT_EQ(entries[0].field("path"), "\\Windows\\a \"b\".wav");
    EXPECT_EQ(entries[0].field("flags"), "17");
    EXPECT_EQ(entries[0].field("text"), "tab\there\nline");
    EXPECT_EQ(entries[0].field("program"), "CWXTools.exe");
    EXPECT_EQ(entries[0].field("time"), "2026-12-17 10:00:00");
    EXPECT_EQ(entries[0].field("missing"), "");
    EXPECT_EQ(entries[0].line.find('\n'), std::string::npos);
    // rfind from position 0 is a "starts with" test. It stops before the process id, which changes
    // from run to run.
    EXPECT_EQ(entries[0].line.rfind("{\"time\":\"2026-12-17 10:00:00\",\"pid\":", 0), 0u) << entries[0].line;
}

TEST_F(DeviceLogTest, TextThatIsNotUtf8StillMakesAnEntry) {
    log.append("file.read", {{"path", std::string("caf\xe9\xff.wav")}});
    std::size_t skipped = 0;
    auto entries = log.read(&skipped);
    EXPECT_EQ(skipped, 0u);
    ASSERT_EQ(entries.size(), 1u);
    // EF BF BD is U+FFFD in UTF-8, one for each of the two invalid bytes.
    EXPECT_EQ(entries[0].field("path"), "caf\xef\xbf\xbd\xef\xbf\xbd.wav");
}

TEST_F(DeviceLogTest, LinesThatAreNotEntriesAreSkippedAndCounted) {
    log.append("first");
    appendRaw("{\"event\":\"cut short\n");
    appendRaw("not json at all\n");
    appendRaw("[1,2,3]\n");
    appendRaw("{\"event\":42}\n");
    // The length is given because a plain literal would end at its first zero byte.
    appendRaw(std::string("\0\0\0\n", 4));
    appendRaw("\n");
    log.append("second");
    std::size_t skipped = 0;
    auto entries = log.read(&skipped);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].event, "first");
    EXPECT_EQ(entries[1].event, "second");
    // Six raw lines went in, but the blank one is not counted.
    EXPECT_EQ(skipped, 5u);
}

TEST_F(DeviceLogTest, AFullLogStartsAgainAndKeepsTheNewestLines) {
    const std::string filler(1000, 'x');
    std::size_t written = 0;
    while (!std::filesystem::exists(log.previousFile())) {
        log.append("fill", {{"n", static_cast<std::int64_t>(written)}, {"text", filler}});
        ASSERT_LT(++written, 5000u) << "the log never rotated";
    }
    EXPECT_GT(std::filesystem::file_size(log.previousFile()), DeviceLog::kRotateBytes);
    for (std::size_t i = 0; i < 2000; ++i)
        log.append("fill", {{"n", static_cast<std::int64_t>(written++)}, {"text", filler}});
    // An entry is a little over 1000 bytes, so 2000 leaves room for one past the limit.
    EXPECT_LE(std::filesystem::file_size(log.file()), DeviceLog::kRotateBytes + 2000);
    EXPECT_LE(std::filesystem::file_size(log.previousFile()), DeviceLog::kRotateBytes + 2000);

    // What is read are the newest lines, in order, ending with the last one written.
    auto entries = log.read();
    ASSERT_FALSE(entries.empty());
    // Adds back the line end that entry.line lacks.
    std::uintmax_t kept = 0;
    for (const auto& entry : entries)
        kept += entry.line.size() + 1;
    EXPECT_GE(kept, DeviceLog::kRotateBytes);
    EXPECT_EQ(entries.back().field("n"), std::to_string(written - 1));
    for (std::size_t i = 1; i < entries.size(); ++i)
        ASSERT_EQ(std::stoull(entries[i].field("n")), std::stoull(entries[i - 1].field("n")) + 1) << i;
}

TEST(JsonEscape, EscapesWhatJsonNeeds) {
    EXPECT_EQ(jsonEscape("a\"b\\c\n\t\x01"), "a\\\"b\\\\c\\n\\t\\u0001");
    EXPECT_EQ(jsonEscape("\xc3\xa9"), "\xc3\xa9");
}

}  // namespace
}  // namespace cwx::device
