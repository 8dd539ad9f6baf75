/*
 * Turns a command's words into an Arguments by way of getopt_long and answers lookups on the
 * result. readArguments builds getopt's table from the option specs, and the value getopt returns
 * leads back to the spec. The lookups scan the options in the order given. getopt's state is
 * global, so two reads must not run at the same time.
 */
#include "Arguments.h"

#include <getopt.h>

#include <algorithm>

#include "Command.h"

namespace cwx::tool {

bool Arguments::has(std::string_view name) const { return value(name) != nullptr; }

// The pointer leads into options, so it holds only until that list changes.
const std::string* Arguments::value(std::string_view name) const {
    for (const auto& [key, text] : options)
        if (key == name)
            return &text;
    return nullptr;
}

std::vector<std::string> Arguments::values(std::string_view name) const {
    std::vector<std::string> found;
    for (const auto& [key, text] : options)
        if (key == name)
            found.push_back(text);
    return found;
}

const std::string* Arguments::firstOptionNotIn(std::initializer_list<std::string_view> allowed) const {
    for (const auto& [key, text] : options)
        if (key != "--help" && std::find(allowed.begin(), allowed.end(), key) == allowed.end())
            return &key;
    return nullptr;
}

std::optional<Arguments> readArguments(CommandContext& context, const std::vector<std::string>& words,
                                       std::span<const OptionSpec> specs) {
    constexpr OptionSpec help{"--help"};
    std::vector<OptionSpec> known(specs.begin(), specs.end());
    known.push_back(help);
    std::vector<std::string> names;  // without the dashes, kept alive for getopt
    // The name must start with its two dashes. All names are stored before the table takes their
    // c_str(), since a growing vector would move them.
    for (const auto& spec : known)
        names.emplace_back(spec.name.substr(2));
    std::vector<option> table;
    // Values from 256 up cannot clash with 1, ':' or '?'. The third option returns 258, and 258 -
    // 256 gives index 2 again.
    for (std::size_t i = 0; i < known.size(); ++i)
        table.push_back(option{names[i].c_str(), known[i].takesValue ? required_argument : no_argument, nullptr,
                               static_cast<int>(256 + i)});
    table.push_back(option{nullptr, 0, nullptr, 0});

    // getopt wants writable char pointers and skips the first entry as the program name.
    std::vector<std::string> copies{"cwxdevice"};
    copies.insert(copies.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (auto& word : copies)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    Arguments arguments;
    // "-": the other words come back in place, as option 1; ":": a missing value comes back as ':'.
    // getopt keeps its state in globals: optind 0 starts it afresh.
    optind = 0;
    opterr = 0;
    const int count = static_cast<int>(argv.size()) - 1;
    for (;;) {
        int found = ::getopt_long(count, argv.data(), "-:", table.data(), nullptr);
        if (found == -1)
            break;
        if (found == 1) {
            arguments.words.emplace_back(optarg);
            continue;
        }
        const std::string given = argv[std::max(1, optind - 1)];
        if (found == ':') {
            context.usageError(given.substr(0, given.find('=')) + " needs a value");
            return std::nullopt;
        }
        // getopt answers '?', which is below 256, for an unknown name and also for an ambiguous
        // beginning.
        if (found < 256 || found >= 256 + static_cast<int>(known.size())) {
            context.usageError("unknown option \"" + given + "\"");
            return std::nullopt;
        }
        const OptionSpec& spec = known[static_cast<std::size_t>(found - 256)];
        if (!spec.repeatable && arguments.has(spec.name)) {
            context.usageError(std::string(spec.name) + " given twice");
            return std::nullopt;
        }
        arguments.options.emplace_back(std::string(spec.name), spec.takesValue && optarg ? optarg : "");
    }
    // After "--" getopt stops with optind at the next word, so the rest is collected here.
    for (int i = optind; i < count; ++i)
        arguments.words.emplace_back(argv[static_cast<std::size_t>(i)]);
    return arguments;
}

}  // namespace cwx::tool
