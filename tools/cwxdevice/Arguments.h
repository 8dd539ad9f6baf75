#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cwx::tool {

class CommandContext;

// An option a command takes: its long name with the dashes ("--days"), whether a value follows
// it, and whether it may come more than once.
struct OptionSpec {
    std::string_view name;
    bool takesValue = false;
    bool repeatable = false;
};

// A command's words once its options are read: the options in the order given, and the other
// words (actions, titles, numbers) in theirs.
struct Arguments {
    std::vector<std::string> words;
    std::vector<std::pair<std::string, std::string>> options;  // name with dashes, value ("" for a flag)

    [[nodiscard]] bool has(std::string_view name) const;
    // The value of an option given once; nullptr when it was not given.
    [[nodiscard]] const std::string* value(std::string_view name) const;
    // Every value of a repeatable option, in order.
    [[nodiscard]] std::vector<std::string> values(std::string_view name) const;
    // The first option given that is not one of `allowed` (for an action of a command that takes
    // fewer options than the command as a whole); nullptr when there is none.
    [[nodiscard]] const std::string* firstOptionNotIn(std::initializer_list<std::string_view> allowed) const;
};

// Reads a command's words with getopt_long: "--name value" and "--name=value", options before,
// between or after the other words, a unique beginning of a name for the whole name, and "--"
// ending the options (the words after it are taken as they are). "--help" is known to every
// command. Nothing after a usage error on the context's error stream.
[[nodiscard]] std::optional<Arguments> readArguments(CommandContext& context, const std::vector<std::string>& words,
                                                     std::span<const OptionSpec> specs);

}  // namespace cwx::tool
