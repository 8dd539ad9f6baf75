#pragma once

namespace cwx::device {
class DeviceMessageLoop;
}

namespace cwx::tool {

// Runs the loop until SIGTERM or SIGINT arrives, so the process's windows are removed on the
// way out. Returns the loop's code, or -1 when the signals cannot be waited for.
int runUntilStopped(device::DeviceMessageLoop& loop);

}  // namespace cwx::tool
