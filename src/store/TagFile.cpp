#include "store/TagFile.h"

#include "store/WideText.h"

namespace cwx {

namespace {

constexpr auto npos = std::wstring::npos;

std::wstring keyPattern(std::wstring_view key) {
    std::wstring pattern = L"<";
    pattern += key;
    pattern += L" :";
    return pattern;
}

std::wstring entryLine(std::wstring_view key, std::wstring_view value) {
    std::wstring line = L"\t<";
    line += key;
    line += L" : ";
    line += value;
    line += L">\n";
    return line;
}

// The ">" that closes the entry starting at `at`: entries never run past their line, so an
// entry missing its ">" does not take the next line's ">" (and with it the next entry).
std::size_t entryCloser(const std::wstring& text, std::size_t at) {
    auto closer = text.find_first_of(L">\n", at);
    return closer != npos && text[closer] == L'>' ? closer : npos;
}

// What an entry can hold of a key or value: the text up to its first line break or zero
// character. An entry ends at its line, so a line break stored inside one would cut it off from
// its ">" (and the value could never be read back); a zero character ends it too, as it always
// has for the writers.
std::wstring_view entryText(std::wstring_view text) {
    return text.substr(0, text.find_first_of(std::wstring_view(L"\r\n\0", 3)));
}

void insertBefore(std::wstring& text, std::wstring_view marker, std::wstring_view line) {
    auto at = text.find(marker);
    if (at != npos)
        text.insert(at, line);
}

}  // namespace

TagFile::TagFile(platform::FileSystem& files) : files_(files) {}

TagFile::~TagFile() { close(); }

int TagFile::load(std::wstring_view path) {
    path_ = path;
    text_.clear();
    loadResult_ = LoadResult::Missing;
    // The size is asked first so that an oversized file is never read into memory.
    if (auto size = files_.fileSize(path_); size && *size > maxSettingsFileBytes) {
        loadResult_ = LoadResult::TooLarge;
        return 0;
    }
    auto bytes = files_.readFile(path_);
    if (!bytes)
        return 0;
    if (bytes->size() > maxSettingsFileBytes) {
        loadResult_ = LoadResult::TooLarge;
        return 0;
    }
    if (bytes->empty()) {
        loadResult_ = LoadResult::Empty;
        return 0;
    }
    loadResult_ = LoadResult::Loaded;
    // Zero bytes are kept as characters like any other, so that nothing after one is lost.
    text_ = widenBytes(*bytes);
    return 1;
}

std::wstring TagFile::get(std::wstring_view key, DefaultToKey defaultToKey) const {
    auto missing = [&] { return defaultToKey == DefaultToKey::Yes ? std::wstring(key) : std::wstring(); };
    auto at = text_.find(keyPattern(key));
    if (at == npos)
        return missing();
    auto closer = entryCloser(text_, at);
    if (closer == npos)
        return missing();
    // The pattern holds a colon, so one is always found. The character after it is skipped
    // whatever it is.
    auto colon = text_.find(L':', at);
    if (closer <= colon + 2)
        return {};
    return text_.substr(colon + 2, closer - colon - 2);
}

void TagFile::set(std::wstring_view key, std::wstring_view value) {
    key = entryText(key);
    value = entryText(value);
    if (key.empty())
        return;
    auto at = text_.find(keyPattern(key));
    if (at == npos) {
        std::wstring line = entryLine(key, value);
        insertBefore(text_, L"\t<Notification", line);
        insertBefore(text_, L"\t<SwitchMode", line);
        return;
    }
    auto closer = entryCloser(text_, at);
    auto colon = text_.find(L':', at);
    // An entry without its ">", one with nothing between its colon and ">" (or a ">" inside the key) is left alone.
    if (closer == npos || closer < colon + 2)
        return;
    text_.replace(colon + 2, closer - colon - 2, value);
}

bool TagFile::save() {
    if (text_.empty())
        return true;
    std::wstring lines;
    lines.reserve(text_.size() + text_.size() / 16);
    for (wchar_t c : text_) {
        if (c == L'\r')
            continue;
        if (c == L'\n')
            lines += L'\r';
        lines += c;
    }
    // Nothing but carriage returns counts as an empty text: the file is not emptied.
    if (lines.empty())
        return true;
    std::string bytes = narrowText(lines);
    // A file that holds these very bytes already is left as it is: applying the mode in force
    // again rewrites nothing.
    if (auto size = files_.fileSize(path_); size && *size == bytes.size())
        if (auto current = files_.readFile(path_); current && *current == bytes)
            return true;
    // A file that cannot be written stays as it was.
    return files_.writeFile(path_, bytes);
}

void TagFile::close() { text_.clear(); }

std::wstring installFolder(std::wstring_view moduleFileName) {
    auto cut = moduleFileName.rfind(L'\\');
    if (cut == std::wstring_view::npos)
        return {};
    return std::wstring(moduleFileName.substr(0, cut));
}

}  // namespace cwx
