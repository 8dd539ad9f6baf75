// The programs' link places the code a start runs in one stretch, which a start maps in one go
// (device/process/StartMapping.h): the stretch must hold that code and leave out what a start
// seldom runs.
#include <gtest/gtest.h>

#include <cstdio>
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
    }
#endif
}

}  // namespace
