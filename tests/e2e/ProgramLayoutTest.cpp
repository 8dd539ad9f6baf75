// The programs' link places the code a start runs in one stretch, which the programs' entry maps
// in one go before the C library starts (device/process/ProgramEntry.cpp): the stretch must hold
// that code and leave out what a start seldom runs, and the programs must start at that entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// Addresses of the program's defined symbols, by name, as nm lists them.
[[maybe_unused]] std::map<std::string, unsigned long long> symbolsOf(const std::string& program) {
    std::map<std::string, unsigned long long> symbols;
    std::string command = "nm --defined-only '" + program + "' 2>/dev/null";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out)
        return symbols;
    char line[4096];
    while (std::fgets(line, sizeof line, out)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name)
            symbols[name] = std::stoull(address, nullptr, 16);
    }
    ::pclose(out);
    return symbols;
}

// The entry address of an ELF64 program, 0 when the file is not one.
[[maybe_unused]] unsigned long long entryOf(const std::string& program) {
    std::ifstream file(program, std::ios::binary);
    unsigned char header[32] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof header) || std::memcmp(header, "\x7f" "ELF", 4) != 0 ||
        header[4] != 2)
        return 0;
    unsigned long long entry = 0;
    for (int i = 7; i >= 0; --i)
        entry = (entry << 8) | header[24 + i];
    return entry;
}

TEST(ProgramLayoutTest, TheStartCodeStretchHoldsTheCodeAStartRunsAndNotTheCalendarLibraries) {
#ifndef CWX_STATIC_PROGRAMS
    GTEST_SKIP() << "programs linked without the start-code layout (sanitizer or fuzz build)";
#else
    for (const char* program : {"CWXTools", "CWXToolsShortCut"}) {
        SCOPED_TRACE(program);
        auto symbols = symbolsOf(std::string(CWX_BIN_DIR) + "/" + program);
        ASSERT_TRUE(symbols.count("__cwx_start_code_begin") && symbols.count("__cwx_start_code_end"))
            << "nm found " << symbols.size() << " symbols";
        const auto begin = symbols["__cwx_start_code_begin"];
        const auto end = symbols["__cwx_start_code_end"];
        ASSERT_LT(begin, end);
        auto inside = [&](const std::string& name) {
            auto found = symbols.find(name);
            return found != symbols.end() && found->second >= begin && found->second < end;
        };
        // Ours, SQLite's, the C++ library's, the C library's.
        for (const char* hot : {"main", "sqlite3_prepare_v3", "_Znwm", "malloc"})
            EXPECT_TRUE(inside(hot)) << hot;
        // FreeType's and, where linked, libsodium's: after the stretch.
        EXPECT_FALSE(inside("FT_Init_FreeType"));
        EXPECT_FALSE(inside("sodium_init"));
        // The program starts at the entry that maps the stretch, which then hands over to the C library's.
        ASSERT_TRUE(symbols.count("cwx_program_entry") && symbols.count("_start"));
        EXPECT_EQ(entryOf(std::string(CWX_BIN_DIR) + "/" + program), symbols["cwx_program_entry"]);
    }
#endif
}

}  // namespace
