// The programs' link places the code a start runs in one stretch, which the programs' entry maps
// in one go before the C library starts (device/process/ProgramEntry.cpp): the stretch must hold
// that code and leave out what a start seldom runs, and the programs must start at that entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <vector>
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
        // ICU's data lies after the read-only data the entry maps, which is left out.
        ASSERT_TRUE(symbols.count("__cwx_rodata_begin") && symbols.count("__cwx_icu_data_begin"));
        for (const auto& [name, address] : symbols) {
            if (std::regex_match(name, std::regex("icudt[0-9]+_dat"))) {
                EXPECT_GE(address, symbols["__cwx_icu_data_begin"]) << name;
            }
        }
        EXPECT_GT(symbols["__cwx_icu_data_begin"], symbols["__cwx_rodata_begin"]);
        // The program starts at the entry that maps the stretch, which then hands over to the C library's.
        ASSERT_TRUE(symbols.count("cwx_program_entry") && symbols.count("_start"));
        EXPECT_EQ(entryOf(std::string(CWX_BIN_DIR) + "/" + program), symbols["cwx_program_entry"]);
    }
#endif
}

// The functions a mode switch runs (cmake/start-code-hot.ld, written by
// scripts/start-code-order.py) lie together at the front of the stretch: every input section of
// the list that the link found comes before every other one of the stretch, and most of the list
// is found (a list gone stale after renames says so here: run the script again).
TEST(ProgramLayoutTest, TheFunctionsAModeSwitchRunsComeFirstInTheStretch) {
#ifndef CWX_STATIC_PROGRAMS
    GTEST_SKIP() << "programs linked without the start-code layout (sanitizer or fuzz build)";
#else
    // "*archive:member(section)" or "*object(section)", as the list names them.
    std::vector<std::pair<std::string, std::string>> listed;
    std::ifstream list(CWX_HOT_LIST);
    const std::regex entry(R"(^\*([^(]+)\((\S+)\)$)");
    for (std::string line; std::getline(list, line);) {
        std::smatch m;
        if (std::regex_match(line, m, entry))
            listed.emplace_back(m[1], m[2]);
    }
    ASSERT_GT(listed.size(), 100u) << CWX_HOT_LIST;
    // The map's input sections of the stretch: name, address, file ("path/libX.a(member)").
    struct Placed {
        std::string name, file;
        unsigned long long address;
    };
    std::vector<Placed> stretch;
    std::ifstream map(CWX_LINK_MAP);
    const std::regex whole(R"(^ (\.text\S*)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(.+)$)");
    const std::regex alone(R"(^ (\.text\S*)\s*$)");
    const std::regex place(R"(^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(.+)$)");
    bool inside = false;
    for (std::string line, name; std::getline(map, line);) {
        if (line.rfind(".text.start_code", 0) == 0)
            inside = true;
        else if (inside && !line.empty() && line[0] == '.')
            break;
        std::smatch m;
        if (!inside)
            continue;
        if (std::regex_match(line, m, whole)) {
            if (std::stoull(m[3].str(), nullptr, 16) > 0)
                stretch.push_back({m[1], m[4], std::stoull(m[2].str(), nullptr, 16)});
            name.clear();
        } else if (std::regex_match(line, m, alone)) {
            name = m[1];
        } else if (!name.empty() && std::regex_match(line, m, place)) {
            if (std::stoull(m[2].str(), nullptr, 16) > 0)
                stretch.push_back({name, m[3], std::stoull(m[1].str(), nullptr, 16)});
            name.clear();
        }
    }
    ASSERT_FALSE(stretch.empty()) << CWX_LINK_MAP;
    auto isListed = [&](const Placed& p) {
        for (const auto& [file, section] : listed) {
            if (section != p.name)
                continue;
            // "libX.a:member" names "[…/]libX.a(member)"; an object names "[…/]object".
            auto colon = file.find(':');
            std::string wanted = colon == std::string::npos ? file : file.substr(0, colon) + "(" + file.substr(colon + 1) + ")";
            if (p.file == wanted || (p.file.size() > wanted.size() &&
                                     p.file.compare(p.file.size() - wanted.size() - 1, wanted.size() + 1, "/" + wanted) == 0))
                return true;
        }
        return false;
    };
    std::size_t found = 0;
    unsigned long long lastListed = 0, firstOther = ~0ULL;
    for (const auto& p : stretch) {
        if (isListed(p)) {
            ++found;
            lastListed = std::max(lastListed, p.address);
        } else {
            firstOther = std::min(firstOther, p.address);
        }
    }
    EXPECT_LT(lastListed, firstOther) << "a section of the list lies among the others";
    EXPECT_GE(found * 4, listed.size() * 3) << found << " of " << listed.size()
                                            << " listed sections found: run scripts/start-code-order.py";
#endif
}

}  // namespace
