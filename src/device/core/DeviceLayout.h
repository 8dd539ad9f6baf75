#pragma once
// The device core: the root folder and its layout, set-up and the profile (what the phone
// has), the settings store (Registry), device state, the clock (Clock), the device log, data
// protection (DataProtection) and the phone's file system (FileSystem). Every other room of
// src/device builds on this one and this one on none of them.
#include <filesystem>

namespace cwx::device {

// Where a device keeps its parts below its root folder.
struct DeviceLayout {
    std::filesystem::path root;

    [[nodiscard]] std::filesystem::path files() const { return root / "fs"; }  // the phone's file system
    [[nodiscard]] std::filesystem::path state() const { return root / "state"; }  // everything else, mode 0700
    [[nodiscard]] std::filesystem::path database() const { return state() / "registry.db"; }
    // The shared table of the device's windows (WindowTable.h); made again when it is missing.
    [[nodiscard]] std::filesystem::path windowTable() const { return state() / "windows.db"; }
    [[nodiscard]] std::filesystem::path profile() const { return state() / "profile.txt"; }
    [[nodiscard]] std::filesystem::path log() const { return state() / "log.jsonl"; }
    [[nodiscard]] std::filesystem::path protectionKey() const { return state() / "protection.key"; }
    [[nodiscard]] std::filesystem::path calendar() const { return state() / "calendar.ics"; }  // the appointment store
    // Rewritten whenever the device clock is set or its time zone changes (ClockWatch).
    [[nodiscard]] std::filesystem::path clockMark() const { return state() / "clock.changed"; }
    [[nodiscard]] std::filesystem::path setupLock() const { return state() / "setup.lock"; }
    // The files of the named locks (DeviceLocks.h).
    [[nodiscard]] std::filesystem::path locks() const { return state() / "locks"; }
    // One FIFO per process that listens for calls (CallEvents.h).
    [[nodiscard]] std::filesystem::path calls() const { return state() / "calls"; }
};

// $CWX_DEVICE, else $XDG_DATA_HOME/calmwise/device, else ~/.local/share/calmwise/device; always
// absolute: a relative $CWX_DEVICE is taken from the working folder, a relative $XDG_DATA_HOME is
// ignored. The programs a device starts run in its fs/ folder and are handed the root it was
// opened at, so a root that depends on the working folder would name another device there.
[[nodiscard]] std::filesystem::path defaultDeviceRoot();

// The root made absolute against the working folder (and lexically normal); an empty or
// absolute root as it is.
[[nodiscard]] std::filesystem::path absoluteDeviceRoot(const std::filesystem::path& root);

}  // namespace cwx::device
