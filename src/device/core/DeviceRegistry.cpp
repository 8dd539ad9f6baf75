/*
 * Keeps a registry tree of keys and typed values in two SQLite tables, reg_keys and reg_values.
 * Lookups go by a lower-cased path or name, while the spelling first stored is kept beside it for
 * output. Callers reach a key by root and path, or through a handle that maps to the key's row id;
 * both ways end in the same readValue and writeValue. While a handle is open the registry holds
 * one UnitOfWork. Work that spans several rows, such as creating a path or dumping a subtree, runs
 * inside a database transaction.
 */
#include "device/core/DeviceRegistry.h"

#include <algorithm>

#include "device/core/DeviceText.h"
#include "device/core/SqliteDatabase.h"

namespace cwx::device {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryType;
using platform::RegistryValue;

namespace {

// These numbers are stored in reg_keys.root, so changing them would make existing rows unreachable
// or put them under the other root.
std::int64_t rootNumber(RegistryRoot root) { return root == RegistryRoot::CurrentUser ? 0 : 1; }

// Empty components vanish: "\A\\B\" gives A and B, and an empty path gives no parts.
std::vector<std::wstring> splitKeyPath(std::wstring_view path) {
    std::vector<std::wstring> parts;
    std::wstring part;
    for (wchar_t ch : path) {
        if (ch != L'\\') {
            part += ch;
        } else if (!part.empty()) {
            parts.push_back(std::move(part));
            part.clear();
        }
    }
    if (!part.empty())
        parts.push_back(std::move(part));
    return parts;
}

std::wstring joinKeyPath(const std::vector<std::wstring>& parts, std::size_t count) {
    std::wstring path;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            path += L'\\';
        path += parts[i];
    }
    return path;
}

// Comparing by component keeps a subtree together: A, then A\B, then "A B". As plain strings "A B"
// would come between A and A\B, because a space sorts before a backslash. Paths that are equal but
// for case are ordered by their raw text.
bool keyPathLess(const std::wstring& a, const std::wstring& b) {
    auto pa = splitKeyPath(asciiLower(a));
    auto pb = splitKeyPath(asciiLower(b));
    if (pa != pb)
        return pa < pb;
    return a < b;
}

bool nameLess(const std::wstring& a, const std::wstring& b) {
    auto la = asciiLower(a);
    auto lb = asciiLower(b);
    return la != lb ? la < lb : a < b;
}

}  // namespace

DeviceRegistry::DeviceRegistry(SqliteDatabase& db) : db_(db) {}

std::wstring DeviceRegistry::normalizeKeyPath(std::wstring_view path) {
    // The components joined by single backslashes, empty ones left out (as joinKeyPath of
    // splitKeyPath gives, in one string).
    std::wstring normal;
    normal.reserve(path.size());
    // A backslash is only remembered here and written once another character follows, so trailing
    // and repeated ones disappear; the test for an empty result drops leading ones.
    bool separate = false;
    for (wchar_t ch : path) {
        if (ch == L'\\') {
            separate = !normal.empty();
            continue;
        }
        if (separate)
            normal += L'\\';
        separate = false;
        normal += ch;
    }
    return normal;
}

// An empty path looks up the row of the root itself, which createKey needs as its first parent.
std::optional<std::int64_t> DeviceRegistry::findKey(RegistryRoot root, std::wstring_view path) {
    Statement find(db_, "SELECT id FROM reg_keys WHERE root = ?1 AND lpath = ?2");
    find.bind(1, rootNumber(root)).bind(2, toUtf8(asciiLower(normalizeKeyPath(path))));
    if (!find.next())
        return std::nullopt;
    return find.integer(0);
}

bool DeviceRegistry::keyExists(std::int64_t id) {
    Statement find(db_, "SELECT 1 FROM reg_keys WHERE id = ?1");
    find.bind(1, id);
    return find.next();
}

std::optional<RegistryKey> DeviceRegistry::openKey(RegistryRoot root, std::wstring_view path) {
    auto id = findKey(root, path);
    if (!id)
        return std::nullopt;
    // The handle stands for the row id, not the path. Deleting the key does not remove the handle,
    // which stays in the map until closeKey.
    RegistryKey handle = nextHandle_++;
    handles_[handle] = *id;
    // One unit of work spans all open handles, from the first opened to the last closed. A handle
    // that is not closed therefore keeps it open, and DeviceLog holds lines back meanwhile.
    if (!work_)
        work_ = std::make_unique<UnitOfWork>();
    return handle;
}

void DeviceRegistry::closeKey(RegistryKey key) {
    handles_.erase(key);
    if (handles_.empty())
        work_.reset();
}

bool DeviceRegistry::flush() {
    bool committed = db_.commitGathered();
    // takeLostWrites stands on the left of && so that it is called even when the commit failed;
    // swapping the two would skip it then.
    return !db_.takeLostWrites() && committed;
}

bool DeviceRegistry::writeValue(std::int64_t keyId, std::wstring_view name, const RegistryValue& value) {
    // On a conflict only type and data change: writing "Foo" and then "FOO" leaves one value,
    // still named "Foo", with the second data.
    return db_.writeStatement([&] {
        // A deleted key takes no values: the value's reference to its key row (foreign keys are
        // on) refuses the insert once the key is gone.
        Statement upsert(db_,
                         "INSERT INTO reg_values(key, lname, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                         "ON CONFLICT(key, lname) DO UPDATE SET type = excluded.type, data = excluded.data");
        upsert.bind(1, keyId)
            .bind(2, toUtf8(asciiLower(name)))
            .bind(3, toUtf8(name))
            .bind(4, static_cast<std::int64_t>(value.type))
            .bindBlob(5, value.data);
        return upsert.run();
    });
}

std::optional<RegistryValue> DeviceRegistry::readValue(std::int64_t keyId, std::wstring_view name) {
    Statement read(db_, "SELECT type, data FROM reg_values WHERE key = ?1 AND lname = ?2");
    read.bind(1, keyId).bind(2, toUtf8(asciiLower(name)));
    if (!read.next())
        return std::nullopt;
    return RegistryValue{static_cast<RegistryType>(read.integer(0)), read.blob(1)};
}

bool DeviceRegistry::setValue(RegistryKey key, std::wstring_view name, const RegistryValue& value) {
    auto handle = handles_.find(key);
    return handle != handles_.end() && writeValue(handle->second, name, value);
}

std::optional<RegistryValue> DeviceRegistry::queryValue(RegistryKey key, std::wstring_view name) {
    auto handle = handles_.find(key);
    if (handle == handles_.end())
        return std::nullopt;
    return readValue(handle->second, name);
}

std::optional<std::uint32_t> DeviceRegistry::subkeyCount(RegistryKey key) {
    auto handle = handles_.find(key);
    if (handle == handles_.end())
        return std::nullopt;
    std::optional<std::uint32_t> count;
    // The check and the count share a transaction, so they see the same state. A key that is gone
    // gives nullopt, one without subkeys gives 0.
    db_.readTransaction([&] {
        if (!keyExists(handle->second))
            return;
        Statement children(db_, "SELECT count(*) FROM reg_keys WHERE parent = ?1");
        children.bind(1, handle->second);
        if (children.next())
            count = static_cast<std::uint32_t>(children.integer(0));
    });
    return count;
}

std::optional<std::wstring> DeviceRegistry::subkeyName(RegistryKey key, std::uint32_t index) {
    auto handle = handles_.find(key);
    if (handle == handles_.end())
        return std::nullopt;
    // Ordering by id keeps an index on the same subkey while the set of subkeys is unchanged.
    // Deleting the one at index 0 moves the rest down by one, which matters to a loop that deletes
    // as it goes. An index past the end gives nullopt.
    Statement child(db_, "SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
    child.bind(1, handle->second).bind(2, static_cast<std::int64_t>(index));
    if (!child.next())
        return std::nullopt;
    return fromUtf8(child.text(0));
}

bool DeviceRegistry::createKey(RegistryRoot root, std::wstring_view path) {
    auto parts = splitKeyPath(path);
    // Missing levels are made from the top down. With SOFTWARE stored, "Software\Foo\Bar" finds it
    // at depth 1, then stores "SOFTWARE\Foo" and "SOFTWARE\Foo\Bar", each with a lower-cased
    // lookup path. A key that exists already counts as success.
    return db_.writeTransaction([&] {
        auto parent = findKey(root, L"");
        std::wstring parentPath;  // as stored: existing keys keep the case they were made with
        for (std::size_t depth = 1; parent && depth <= parts.size(); ++depth) {
            std::wstring prefix = joinKeyPath(parts, depth);
            Statement find(db_, "SELECT id, path FROM reg_keys WHERE root = ?1 AND lpath = ?2");
            find.bind(1, rootNumber(root)).bind(2, toUtf8(asciiLower(prefix)));
            if (find.next()) {
                parent = find.integer(0);
                parentPath = fromUtf8(find.text(1));
                continue;
            }
            std::wstring stored = parentPath.empty() ? parts[depth - 1] : parentPath + L"\\" + parts[depth - 1];
            Statement insert(db_, "INSERT INTO reg_keys(root, path, lpath, name, parent) VALUES(?1, ?2, ?3, ?4, ?5)");
            insert.bind(1, rootNumber(root))
                .bind(2, toUtf8(stored))
                .bind(3, toUtf8(asciiLower(prefix)))
                .bind(4, toUtf8(parts[depth - 1]))
                .bind(5, *parent);
            if (!insert.run())
                return false;
            // The new row's id is needed as the parent of the next level; if it is not found, the
            // loop stops and the result is false.
            parent = findKey(root, prefix);
            parentPath = stored;
        }
        return parent.has_value();
    });
}

bool DeviceRegistry::deleteKey(RegistryRoot root, std::wstring_view path) {
    // A path of nothing but backslashes names the root as well. The root's own row must stay,
    // since createKey cannot start without it.
    if (normalizeKeyPath(path).empty())
        return false;
    return db_.writeTransaction([&] {
        auto id = findKey(root, path);
        if (!id)
            return false;
        // Subkeys and values go with it through the cascading references.
        Statement remove(db_, "DELETE FROM reg_keys WHERE id = ?1");
        remove.bind(1, *id);
        return remove.run();
    });
}

bool DeviceRegistry::setValue(RegistryRoot root, std::wstring_view path, std::wstring_view name, const RegistryValue& value) {
    auto id = findKey(root, path);
    // A missing key is not created here; the call just returns false.
    return id && writeValue(*id, name, value);
}

std::optional<RegistryValue> DeviceRegistry::getValue(RegistryRoot root, std::wstring_view path, std::wstring_view name) {
    auto id = findKey(root, path);
    if (!id)
        return std::nullopt;
    return readValue(*id, name);
}

std::optional<std::vector<RegistryDumpKey>> DeviceRegistry::dump(RegistryRoot root, std::wstring_view path) {
    std::optional<std::vector<RegistryDumpKey>> result;
    db_.readTransaction([&] {
        auto top = findKey(root, path);
        if (!top)
            return;
        std::vector<RegistryDumpKey> keys;
        // Walk the subtree breadth first; sorting afterwards gives the stable order.
        std::vector<std::pair<std::int64_t, std::wstring>> pending;
        {
            // Takes the stored spelling rather than the caller's, so the top key's path matches
            // the start of its subkeys' paths.
            Statement self(db_, "SELECT path FROM reg_keys WHERE id = ?1");
            self.bind(1, *top);
            if (!self.next())
                return;
            pending.emplace_back(*top, fromUtf8(self.text(0)));
        }
        while (!pending.empty()) {
            auto [id, keyPath] = pending.back();
            pending.pop_back();
            RegistryDumpKey key{root, keyPath, {}};
            Statement values(db_, "SELECT name, type, data FROM reg_values WHERE key = ?1");
            values.bind(1, id);
            while (values.next())
                key.values.emplace_back(fromUtf8(values.text(0)),
                                        RegistryValue{static_cast<RegistryType>(values.integer(1)), values.blob(2)});
            // The query has no ORDER BY, so SQLite promises no order and the values are sorted
            // here.
            std::sort(key.values.begin(), key.values.end(),
                      [](const auto& a, const auto& b) { return nameLess(a.first, b.first); });
            keys.push_back(std::move(key));
            Statement children(db_, "SELECT id, path FROM reg_keys WHERE parent = ?1");
            children.bind(1, id);
            while (children.next())
                pending.emplace_back(children.integer(0), fromUtf8(children.text(1)));
        }
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return keyPathLess(a.path, b.path); });
        result = std::move(keys);
    });
    return result;
}

}  // namespace cwx::device
