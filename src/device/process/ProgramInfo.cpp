/*
 * Answers the information options with plain writes to descriptor 1 and turns a failed write into
 * exit code 1; other first arguments give nullopt, so the program goes on.
 */
#include "device/process/ProgramInfo.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#ifndef CWX_VERSION
#define CWX_VERSION "0.0.0"
#endif

namespace cwx::device {

namespace {

bool writeWhole(std::string_view text) {
    while (!text.empty()) {
        ssize_t put = ::write(1, text.data(), text.size());
        // Interrupted before a byte was taken, so the same text is tried again.
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        // write may take only a part: 10 of 30 bytes leave 20 for the next round.
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

}  // namespace

std::string_view programVersion() { return CWX_VERSION; }

std::optional<int> answerInfoRequest(int argc, char** argv, std::string_view name, std::string_view help) {
    if (argc < 2 || argv[1] == nullptr)
        return std::nullopt;
    std::string_view word = argv[1];
    if (word == "--help" || word == "-h")
        return writeWhole(help) ? 0 : 1;
    if (word == "--version")
        return writeWhole(std::string(name) + " " + std::string(programVersion()) + "\n") ? 0 : 1;
    return std::nullopt;
}

}  // namespace cwx::device
