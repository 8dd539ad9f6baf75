/*
 * Collects the sound files a user can choose from and works out which folder holds the ring tones.
 * listRingTones does the folder reading for the other two list functions. listAllRingTones first
 * asks ringToneFolder for the folder in the registry, then searches it once per extension. No
 * state is kept, so each call reads the file system or registry afresh.
 */
#include "ui/editor/SoundLists.h"

#include "apply/RegistryKeyScope.h"
#include "store/WideText.h"

namespace cwx {

namespace {

bool endsWithCaseless(std::wstring_view name, std::wstring_view ending) {
    // The size is tested first because a name shorter than the ending would make the unsigned
    // subtraction wrap.
    return name.size() >= ending.size() && lowerCase(name.substr(name.size() - ending.size())) == lowerCase(ending);
}

}  // namespace

std::vector<std::wstring> listRingTones(platform::FileSystem& files, std::wstring_view folder,
                                        std::wstring_view extension) {
    std::wstring path(folder);
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    // The root consists of nothing but a backslash, so the loop above empties it and it has to be
    // put back.
    if (path.empty())
        path = L"\\";
    std::vector<std::wstring> names;
    auto entries = files.listDirectory(path);
    if (!entries)
        return names;
    for (const auto& entry : *entries)
        if (!entry.isDirectory && endsWithCaseless(entry.name, extension))
            names.push_back(entry.name);
    return names;
}

std::vector<std::wstring> listSystemSounds(platform::FileSystem& files) {
    std::vector<std::wstring> sounds;
    // Each name ends in ".wav" in some case, so cutting four characters removes just that:
    // "Ding.WAV" becomes "ding".
    for (const auto& name : listRingTones(files, L"\\windows", L".wav"))
        sounds.push_back(lowerCase(name.substr(0, name.size() - 4)));
    return sounds;
}

std::wstring ringToneFolder(platform::Registry& registry) {
    std::wstring text = L"\\windows";
    RegistryKeyScope ring(registry, platform::RegistryRoot::CurrentUser, L"\\ControlPanel\\SoundCategories\\Ring");
    if (ring.isOpen()) {
        auto value = ring.read(L"Directory");
        auto directory = value ? platform::asText(*value) : std::nullopt;
        // A key that is there but has no "Directory" text ends in an empty result, which
        // listRingTones takes for the root; the default above holds only when the key does not
        // open.
        text = directory.value_or(L"");
        auto lastBackslash = text.rfind(L'\\');
        text.resize(lastBackslash == std::wstring::npos ? 0 : lastBackslash);
    }
    text = lowerCase(text);
    if (text == L"\\windows" || text == L"\\windows\\")
        return L"\\windows\\rings";
    return text;
}

std::vector<std::wstring> listAllRingTones(platform::FileSystem& files, platform::Registry& registry) {
    std::vector<std::wstring> tones = listRingTones(files, L"\\windows", L".wma");
    std::wstring folder = ringToneFolder(registry);
    // The result is grouped by extension in this order, not sorted by name.
    for (std::wstring_view extension : {L".wma", L".wav", L".mp3", L".mid", L".mmf", L".m4a", L".aac"}) {
        auto found = listRingTones(files, folder, extension);
        tones.insert(tones.end(), found.begin(), found.end());
    }
    return tones;
}

}  // namespace cwx
