/*
 * Turns SIGTERM and SIGINT into an ordinary quit of the message loop, by blocking them and letting
 * a signalfd among the loop's sources report their arrival.
 */
#include "RunUntilStopped.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "device/station/DeviceMessageLoop.h"

namespace cwx::tool {

int runUntilStopped(device::DeviceMessageLoop& loop) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    ::sigprocmask(SIG_BLOCK, &stop, nullptr);
    // The signals must be blocked by now, or their default action would end the process before the
    // descriptor could report them.
    int signals = ::signalfd(-1, &stop, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signals < 0)
        return -1;
    auto source = loop.addSource(signals, POLLIN, [&](short) { loop.postQuitMessage(0); });
    int code = loop.run();
    // The source goes before its descriptor is closed, so the loop is not left with a closed one.
    loop.removeSource(source);
    ::close(signals);
    return code;
}

}  // namespace cwx::tool
