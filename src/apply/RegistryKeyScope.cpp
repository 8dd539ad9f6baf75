/*
 * Ties an open registry key to a scope: the constructor tries to open it, reads and writes go
 * through it, and the destructor closes it.
 */
#include "apply/RegistryKeyScope.h"

namespace cwx {

RegistryKeyScope::RegistryKeyScope(platform::Registry& registry, platform::RegistryRoot root, std::wstring_view path)
    : registry_(registry), key_(registry.openKey(root, path)) {}

RegistryKeyScope::~RegistryKeyScope() {
    // A key that did not open has no handle to close.
    if (key_)
        registry_.closeKey(*key_);
}

bool RegistryKeyScope::write(std::wstring_view name, const platform::RegistryValue& value) {
    // The key is tested first, so an empty optional is not dereferenced.
    return key_ && registry_.setValue(*key_, name, value);
}

std::optional<platform::RegistryValue> RegistryKeyScope::read(std::wstring_view name) {
    if (!key_)
        return std::nullopt;
    return registry_.queryValue(*key_, name);
}

WriteOutcome writeRegistryValue(platform::Registry& registry, platform::RegistryRoot root, std::wstring_view path,
                                std::wstring_view name, const platform::RegistryValue& value) {
    RegistryKeyScope key(registry, root, path);
    // Tested separately because write returns false for both cases.
    if (!key.isOpen())
        return WriteOutcome::KeyMissing;
    return key.write(name, value) ? WriteOutcome::Written : WriteOutcome::Refused;
}

}  // namespace cwx
