/*
 * Gives the processes of one user a common set of windows. The window tree lives in a shared
 * table, while window procedures stay in the process that made them; messages to another process
 * travel as fixed-size frames over a socket named after the owner's pid. Incoming frames go
 * through receive into queue_, and dispatchNext later runs the procedure and answers a sent
 * message. Outgoing sends use one connection for each owner and keep serving incoming sends while
 * they wait. A process starts listening with its first window, before that window's row can be
 * seen by others.
 */
#include "device/station/DeviceWindowStation.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "device/core/DeviceLog.h"
#include "device/station/PeerCheck.h"
#include "device/core/DeviceText.h"
#include "platform/Ui.h"

namespace cwx::device {

using platform::Hwnd;
using platform::LParam;
using platform::LResult;
using platform::WParam;

namespace {

// Bounds the work done for one connection in a call, so a busy peer does not hold up the others;
// what remains is reported as ready again.
constexpr std::size_t kFramesPerRead = 64;

std::string socketName(pid_t pid) { return std::to_string(pid) + ".sock"; }

bool fillAddress(sockaddr_un& address, const std::string& path) {
    // The path needs room for its closing zero: with the 108 bytes of Linux, 107 characters still
    // fit.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool writeFrame(int fd, const Frame& frame) {
    // The peer acts on the message (or the answer) at once: what a walk read before is old.
    noteExchange();
    auto bytes = encodeFrame(frame);
    // A packet goes out whole or not at all. A peer that is gone gives an error instead of
    // SIGPIPE, and a full socket buffer counts as a failure instead of blocking the thread.
    auto sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return sent == static_cast<ssize_t>(bytes.size());
}

// Reads one packet; nullopt with closed set when the peer is gone or the packet is not a frame.
enum class ReadResult { Frame, Empty, Closed, Malformed };
ReadResult readFrame(int fd, Frame& frame) {
    // One byte more than a frame, and MSG_TRUNC reports the packet's real length, so an oversized
    // packet is seen as malformed instead of being cut to a fitting size.
    std::array<std::byte, kFrameSize + 1> buffer{};
    auto got = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
    // Nothing to read and an interrupted call are both Empty: the connection stays and is read
    // again later.
    if (got < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? ReadResult::Empty : ReadResult::Closed;
    if (got == 0)
        return ReadResult::Closed;
    if (static_cast<std::size_t>(got) != kFrameSize)
        return ReadResult::Malformed;
    auto decoded = decodeFrame(std::span<const std::byte>(buffer.data(), kFrameSize));
    if (!decoded)
        return ReadResult::Malformed;
    frame = *decoded;
    return ReadResult::Frame;
}

bool inRange(std::uint32_t message, std::uint32_t first, std::uint32_t last) {
    return message >= first && message <= last;
}

}  // namespace

// Prepares the table, the socket folder and the event queue; a failure returns null with the
// reason in why. tableFailed is set just when the table could not be opened, so a caller can tell
// that from trouble with the folder. The station takes over the directory and epoll descriptors,
// and until then each failing step closes what was opened.
std::unique_ptr<DeviceWindowStation> DeviceWindowStation::open(const std::filesystem::path& stateFolder,
                                                               DeviceLog* log, std::unique_ptr<WindowTable> table,
                                                               std::string* why, bool* tableFailed) {
    if (tableFailed)
        *tableFailed = false;
    auto folder = stateFolder / "windows";
    auto fail = [&](std::string error) -> std::unique_ptr<DeviceWindowStation> {
        if (why)
            *why = folder.string() + ": " + error;
        return nullptr;
    };
    if (!table) {
        table = WindowTable::open(stateFolder / "windows.db", WindowTable::Missing::Create, why);
        if (!table) {
            if (tableFailed)
                *tableFailed = true;
            return nullptr;
        }
    }
    auto self = ownIdentity();

    // An existing folder is the usual case, since the user's processes share it.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(std::strerror(errno));
    // A symbolic link in the folder's place is refused. Later socket paths and unlinks go through
    // this descriptor, not through the path.
    int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (directory < 0)
        return fail(std::strerror(errno));
    struct stat info {};
    // Checked on the open descriptor, so the folder examined is the one used from here on. An
    // existing folder is brought back to mode 0700 as well.
    if (::fstat(directory, &info) != 0 || info.st_uid != ::geteuid() || ::fchmod(directory, 0700) != 0) {
        ::close(directory);
        return fail("not a folder of this user");
    }
    // The listening socket is made with the process's first window (startListening): a process
    // that makes no window is sent nothing.
    int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0) {
        // Read before close, which may change errno.
        std::string error = std::strerror(errno);
        ::close(directory);
        return fail("no event queue: " + error);
    }
    return std::unique_ptr<DeviceWindowStation>(new DeviceWindowStation(std::move(table), self, directory, -1, epoll, log));
}

// The descriptor held in reserve_ serves no reading; refusePending gives it up for a moment when
// the process has run out of descriptors.
DeviceWindowStation::DeviceWindowStation(std::unique_ptr<WindowTable> table, ProcessIdentity self, int directory,
                                         int listener, int epoll, DeviceLog* log)
    : table_(std::move(table)), self_(self), uid_(::geteuid()), directory_(directory), listener_(listener),
      epoll_(epoll), reserve_(::open("/dev/null", O_RDONLY | O_CLOEXEC)), log_(log) {}

// The rows go first, so other processes stop finding these windows before the socket disappears.
// Window procedures are not called here.
DeviceWindowStation::~DeviceWindowStation() {
    // Only a process that made a window has rows (it listens from its first window on).
    if (listener_ >= 0)
        table_->removeProcess(self_);
    for (auto& [id, server] : servers_)
        ::close(server.fd);
    // breakClient takes a connection out of this map when it closes it, so no descriptor is closed
    // twice.
    for (auto& [pid, client] : clients_)
        ::close(client->fd);
    if (listener_ >= 0) {
        ::unlinkat(directory_, socketName(self_.pid).c_str(), 0);
        ::close(listener_);
    }
    ::close(epoll_);
    ::close(directory_);
    if (reserve_ >= 0)
        ::close(reserve_);
}

// Does its work once. After a failure listener_ stays -1, so the next attempt to create a window
// tries again.
bool DeviceWindowStation::startListening() {
    if (listener_ >= 0)
        return true;
    // Rows left by an earlier process that had this pid, before this process adds its own.
    // (Other readers take them for windows of an ended process already.)
    table_->removeEarlierProcess(self_);
    int listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return false;
    // A socket file left by an earlier process that had this pid.
    ::unlinkat(directory_, socketName(self_.pid).c_str(), 0);
    sockaddr_un address{};
    epoll_event event{};
    event.events = EPOLLIN;
    // Tag 0 means the listener in receive; accepted connections are tagged with their id.
    event.data.u64 = 0;
    if (!fillAddress(address, socketPath(self_.pid)) ||
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(listener);
        return false;
    }
    // The socket file exists since bind, so a failure from here on has to remove it too.
    if (::listen(listener, SOMAXCONN) != 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listener, &event) != 0) {
        ::unlinkat(directory_, socketName(self_.pid).c_str(), 0);
        ::close(listener);
        return false;
    }
    listener_ = listener;
    return true;
}

std::string DeviceWindowStation::socketPath(pid_t pid) const {
    // Going through the descriptor keeps the path short however deep the state folder lies: folder
    // descriptor 7 and pid 1234 give "/proc/self/fd/7/1234.sock", 25 characters, well within what
    // fillAddress accepts.
    return "/proc/self/fd/" + std::to_string(directory_) + "/" + socketName(pid);
}

// --- liveness ---

bool DeviceWindowStation::ownerAlive(const ProcessIdentity& owner) {
    // Asking has a side effect: the rows of an ended owner are removed from the table. The loops
    // in liveFirstChild and getWindow count on that to get past such rows. The socket file goes
    // only when the pid is free, because a new process with that pid may already listen under the
    // same name.
    if (owner == self_ || liveness_.isAlive(owner))
        return true;
    table_->removeProcess(owner);
    // The socket file of a pid that no process holds any more.
    if (::kill(owner.pid, 0) != 0 && errno == ESRCH)
        ::unlinkat(directory_, socketName(owner.pid).c_str(), 0);
    return false;
}

// A missing row and a row whose owner has ended look the same to callers.
std::optional<WindowRow> DeviceWindowStation::liveRow(Hwnd window) {
    auto row = table_->row(window);
    if (!row || !ownerAlive(row->owner))
        return std::nullopt;
    return row;
}

// When the first child's owner has ended, ownerAlive has just removed its rows, so asking again
// gives the next candidate.
std::optional<WindowRow> DeviceWindowStation::liveFirstChild(Hwnd parent) {
    for (;;) {
        auto row = table_->firstChild(parent);
        if (!row || ownerAlive(row->owner))
            return row;
    }
}

// Keeps the table's order, on which findWindow and foregroundWindow depend. Each owner is checked
// once in a call: five windows of one process cost one liveness check.
std::vector<WindowRow> DeviceWindowStation::liveTopLevel() {
    auto rows = table_->children(0);
    std::vector<std::pair<ProcessIdentity, bool>> checked;
    std::vector<WindowRow> live;
    for (auto& row : rows) {
        auto known = std::find_if(checked.begin(), checked.end(), [&](const auto& c) { return c.first == row.owner; });
        bool alive = known != checked.end() ? known->second : ownerAlive(row.owner);
        if (known == checked.end())
            checked.emplace_back(row.owner, alive);
        if (alive)
            live.push_back(std::move(row));
    }
    return live;
}

// --- reading the tree ---

Hwnd DeviceWindowStation::desktopWindow() { return kDesktopWindow; }

std::vector<Hwnd> DeviceWindowStation::enumWindows() {
    std::vector<Hwnd> windows;
    for (const auto& row : liveTopLevel())
        windows.push_back(row.window);
    return windows;
}

Hwnd DeviceWindowStation::getWindow(Hwnd window, platform::GetWindowCommand command) {
    // The desktop has no row of its own; its children are the rows with parent 0, and it has no
    // sibling.
    if (window == kDesktopWindow) {
        if (command == platform::GetWindowCommand::Next)
            return 0;
        auto first = liveFirstChild(0);
        return first ? first->window : 0;
    }
    auto row = liveRow(window);
    if (!row)
        return 0;
    if (command == platform::GetWindowCommand::Child) {
        auto first = liveFirstChild(row->window);
        return first ? first->window : 0;
    }
    // A sibling whose owner has ended was removed by the check, so the same question then yields
    // the one after it.
    for (;;) {
        auto next = table_->nextSibling(*row);
        if (!next)
            return 0;
        if (ownerAlive(next->owner))
            return next->window;
    }
}

std::wstring DeviceWindowStation::getWindowText(Hwnd window) {
    auto row = liveRow(window);
    return row ? fromUtf8(row->title) : std::wstring();
}

std::wstring DeviceWindowStation::getClassName(Hwnd window) {
    // The class name that Windows itself gives the desktop window.
    if (window == kDesktopWindow)
        return L"#32769";
    auto row = liveRow(window);
    return row ? fromUtf8(row->className) : std::wstring();
}

// A criterion that is not given matches every window, while a given empty title matches untitled
// windows alone. Texts are compared exactly, as UTF-8, and the first match in table order wins.
Hwnd DeviceWindowStation::findWindow(std::optional<std::wstring_view> className, std::optional<std::wstring_view> title) {
    auto wantedClass = className ? std::optional<std::string>(toUtf8(*className)) : std::nullopt;
    auto wantedTitle = title ? std::optional<std::string>(toUtf8(*title)) : std::nullopt;
    for (const auto& row : liveTopLevel()) {
        if ((!wantedClass || row.className == *wantedClass) && (!wantedTitle || row.title == *wantedTitle))
            return row.window;
    }
    return 0;
}

std::optional<ProcessIdentity> DeviceWindowStation::windowOwner(Hwnd window) {
    auto row = liveRow(window);
    return row ? std::optional<ProcessIdentity>(row->owner) : std::nullopt;
}

// --- own windows ---

Hwnd DeviceWindowStation::createWindow(std::wstring_view className, std::wstring_view title, Hwnd parent,
                                       platform::WindowProc proc) {
    // The table marks top-level windows with parent 0, so the desktop's handle is turned into
    // that.
    if (parent == kDesktopWindow)
        parent = 0;
    // The parent may belong to another process. Listening has to start before the insert: it
    // clears the rows left under this pid, and once the new row is there others may send to it.
    if ((parent != 0 && !liveRow(parent)) || !startListening())
        return 0;
    Hwnd window = table_->insert(self_, parent, toUtf8(className), toUtf8(title));
    if (window == 0)
        return 0;
    // Shared ownership lets callWindowProc hold the procedure while it runs, even if the window is
    // destroyed meanwhile.
    procs_[window] = std::make_shared<platform::WindowProc>(std::move(proc));
    return window;
}

Hwnd DeviceWindowStation::createWindowUnlessTitled(std::wstring_view className, std::wstring_view title,
                                                   platform::WindowProc proc) {
    if (!startListening())
        return 0;
    // The liveness test is handed to the table as a plain question. ownerAlive would not do here,
    // because it removes rows and so would change the table in the middle of this operation.
    Hwnd window = table_->insertTopLevelUnlessTitled(self_, toUtf8(className), toUtf8(title),
                                                     [this](const ProcessIdentity& owner) {
                                                         return owner == self_ || liveness_.isAlive(owner);
                                                     });
    if (window == 0)
        return 0;
    procs_[window] = std::make_shared<platform::WindowProc>(std::move(proc));
    return window;
}

void DeviceWindowStation::destroyWindow(Hwnd window) {
    if (!isOwnWindow(window))
        return;
    // Sent while the row still exists, so the procedure can still read its title and children.
    callWindowProc(window, platform::WM_DESTROY, 0, 0);
    // The tree may hold windows of other processes; those have no entry in procs_, and erasing
    // them changes nothing.
    for (Hwnd removed : table_->removeTree(window))
        procs_.erase(removed);
    procs_.erase(window);
    // If the destroyed window was in front, the next one takes its place and is told so.
    refreshFront();
}

bool DeviceWindowStation::setWindowText(Hwnd window, std::wstring_view text) {
    return isOwnWindow(window) && table_->setTitle(window, toUtf8(text));
}

// Works for windows of any process, unlike showing, placing or layering, which need an own window.
bool DeviceWindowStation::setForegroundWindow(Hwnd window) {
    if (!liveRow(window) || !table_->raise(window))
        return false;
    refreshFront();
    return true;
}

// --- the screen ---

bool DeviceWindowStation::placeWindow(Hwnd window, WindowPlace place) {
    return isOwnWindow(window) && table_->setPlace(window, place);
}

bool DeviceWindowStation::showWindow(Hwnd window, Visibility visibility) {
    if (!isOwnWindow(window) || !table_->setVisible(window, visibility == Visibility::Shown))
        return false;
    // Hiding the front window passes the front to another; showing one may take it over.
    refreshFront();
    return true;
}

bool DeviceWindowStation::setFullScreenFlags(Hwnd window, std::uint32_t flags) {
    if (!isOwnWindow(window) || !table_->setFullScreenFlags(window, flags))
        return false;
    if (log_)
        log_->append("shell.fullScreen", {{"window", static_cast<std::int64_t>(window)},
                                           {"title", toUtf8(getWindowText(window))},
                                           {"flags", static_cast<std::int64_t>(flags)}});
    return true;
}

void DeviceWindowStation::showInputPanel(Visibility visibility) { table_->setInputPanel(visibility == Visibility::Shown); }

void DeviceWindowStation::markChanged() { table_->markChanged(); }

bool DeviceWindowStation::setLayer(Hwnd window, WindowLayer layer) {
    if (!isOwnWindow(window) || !table_->setLayer(window, layer))
        return false;
    // A window that leaves or enters the normal layer stops or starts being a candidate for the
    // front.
    refreshFront();
    return true;
}

std::vector<WindowRow> DeviceWindowStation::topLevelWindows() { return liveTopLevel(); }

std::optional<WindowRow> DeviceWindowStation::windowRow(Hwnd window) { return liveRow(window); }

// The front is worked out from the table: the first visible top-level window of the normal layer.
// Windows in other layers are passed over, so they do not take activation away.
Hwnd DeviceWindowStation::foregroundWindow() {
    for (const auto& row : liveTopLevel())
        if (row.visible && row.layer == WindowLayer::Normal)
            return row.window;
    return 0;
}

// Compares the front worked out now with the one recorded in the table and announces a change.
// Several processes may notice the same change; the one whose replaceFront succeeds sends the
// messages. With 5 recorded and 8 now in front, 5 gets WA_INACTIVE naming 8, then 8 gets WA_ACTIVE
// naming 5. Call it after each change to order, visibility or layer.
void DeviceWindowStation::refreshFront() {
    Hwnd front = foregroundWindow();
    Hwnd recorded = table_->screen().front;
    if (front == recorded || !table_->replaceFront(recorded, front))
        return;
    if (recorded != 0)
        tellActivation(recorded, platform::WA_INACTIVE, front);
    if (front != 0)
        tellActivation(front, platform::WA_ACTIVE, recorded);
}

// An own window is told at once. One of another process gets a posted message, so changing the
// front does not wait for that process.
void DeviceWindowStation::tellActivation(Hwnd window, WParam state, Hwnd other) {
    if (isOwnWindow(window))
        callWindowProc(window, platform::WM_ACTIVATE, state, LParam(other));
    else
        postMessage(window, platform::WM_ACTIVATE, state, LParam(other));
}

// Nullopt means that this process holds no such window; a window made with an empty procedure
// answers 0.
std::optional<LResult> DeviceWindowStation::callWindowProc(Hwnd window, std::uint32_t message, WParam wParam,
                                                           LParam lParam) {
    auto found = procs_.find(window);
    if (found == procs_.end())
        return std::nullopt;
    // The procedure may destroy its own window: keep it alive for the call.
    auto proc = found->second;
    return *proc ? (*proc)(window, message, wParam, lParam) : 0;
}

// --- messages ---

LResult DeviceWindowStation::sendMessage(Hwnd window, std::uint32_t message, WParam wParam, LParam lParam) {
    // A result of 0 may also mean a missing window, a broken connection or a timeout;
    // sendMessageTimeout tells these apart from an answer.
    return sendMessageTimeout(window, message, wParam, lParam, kSendTimeout).value_or(0);
}

std::optional<LResult> DeviceWindowStation::sendMessageTimeout(Hwnd window, std::uint32_t message, WParam wParam,
                                                               LParam lParam, std::chrono::milliseconds timeout) {
    // A direct call on this thread, to which the timeout does not apply.
    if (isOwnWindow(window))
        return callWindowProc(window, message, wParam, lParam);
    auto row = liveRow(window);
    // A row of this process without a procedure here has nobody to answer it; sending over a
    // socket would mean waiting for oneself.
    if (!row || row->owner == self_)
        return std::nullopt;
    return sendRemote(*row, message, wParam, lParam, timeout);
}

bool DeviceWindowStation::postMessage(Hwnd window, std::uint32_t message, WParam wParam, LParam lParam) {
    if (isOwnWindow(window)) {
        // Connection 0 stands for this process, so dispatchEntry finds no peer whose count it
        // would lower. Incoming lists the window before the message, Frame the message before the
        // window.
        queue_.push_back(Incoming{FrameKind::Post, 0, 0, window, message, wParam, lParam});
        return true;
    }
    auto row = liveRow(window);
    if (!row || row->owner == self_)
        return false;
    auto client = connectTo(row->owner);
    if (!client)
        return false;
    Frame frame{FrameKind::Post, 0, message, window, wParam, lParam};
    // True means that the frame was handed to the socket, not that it was handled. A failed write,
    // also one caused by a full buffer, ends the connection.
    if (!writeFrame(client->fd, frame)) {
        breakClient(*client);
        return false;
    }
    return true;
}

// Sends one frame and waits for the reply with the same sequence number. While waiting it may run
// window procedures that send over this very connection, so several sends can be open at once and
// their replies may be read by an inner call. The shared pointer keeps the connection object
// usable after breakClient has taken it out of the map.
std::optional<LResult> DeviceWindowStation::sendRemote(const WindowRow& row, std::uint32_t message, WParam wParam,
                                                       LParam lParam, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    auto client = connectTo(row.owner);
    if (!client)
        return std::nullopt;
    std::uint32_t sequence = client->nextSequence++;
    Frame frame{FrameKind::Send, sequence, message, row.window, wParam, lParam};
    if (!writeFrame(client->fd, frame)) {
        breakClient(*client);
        return std::nullopt;
    }
    client->waiting.push_back(sequence);
    for (;;) {
        // Looked up before the broken test, so an answer already read still counts when the
        // connection fails afterwards.
        if (auto reply = client->replies.find(sequence); reply != client->replies.end()) {
            LResult result = reply->second;
            client->replies.erase(reply);
            return result;
        }
        if (client->broken)
            return std::nullopt;
        // Rounded up, so a remainder of 0.3 ms waits 1 ms and does not count as expired.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // A late answer must not be taken for the answer to a later send.
            if (log_)
                log_->append("station.sendTimeout", {{"pid", static_cast<int>(client->peer.pid)},
                                                     {"message", static_cast<std::int64_t>(message)}});
            // Other sends still open on this connection end as well, with no result.
            breakClient(*client);
            return std::nullopt;
        }
        // Messages sent to this process while it waits are handled now, so two processes
        // sending to each other do not wait for ever.
        if (dispatchNextSent())
            continue;
        // Waits for the reply and for incoming traffic together. The loop comes back to the tests
        // above after each dispatched message, because a handler may have broken this connection,
        // whose descriptor is then -1.
        pollfd fds[2] = {{client->fd, POLLIN, 0}, {epoll_, POLLIN, 0}};
        if (::poll(fds, 2, static_cast<int>(std::min<std::int64_t>(left.count(), INT_MAX))) < 0) {
            if (errno == EINTR)
                continue;
            breakClient(*client);
            return std::nullopt;
        }
        if (fds[1].revents & POLLIN)
            receive();
        if (fds[0].revents)
            readReplies(*client);
    }
}

std::shared_ptr<DeviceWindowStation::ClientConnection> DeviceWindowStation::connectTo(const ProcessIdentity& owner) {
    // One connection is kept for each pid. If the pid now belongs to another process, or the
    // connection is broken, it is closed and replaced.
    if (auto known = clients_.find(owner.pid); known != clients_.end()) {
        if (known->second->peer == owner && !known->second->broken)
            return known->second;
        breakClient(*known->second);
    }
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    sockaddr_un address{};
    int connected = -1;
    if (fillAddress(address, socketPath(owner.pid))) {
        do {
            connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        } while (connected != 0 && errno == EINTR);
    }
    // The listener must be the very process that owns the window, run by this user.
    auto peer = peerCredentials(fd);
    // Liveness is asked after connecting, because the pid alone does not tell the owner from a
    // later process that got the same pid. The socket becomes non-blocking only now, so that
    // connect itself could wait.
    if (connected != 0 || !peerAllowed(peer, uid_) || peer->pid != owner.pid || !liveness_.isAlive(owner) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    auto client = std::make_shared<ClientConnection>();
    client->fd = fd;
    client->peer = owner;
    clients_[owner.pid] = client;
    return client;
}

void DeviceWindowStation::readReplies(ClientConnection& client) {
    for (std::size_t i = 0; i < kFramesPerRead && !client.broken; ++i) {
        Frame frame;
        auto result = readFrame(client.fd, frame);
        if (result == ReadResult::Empty)
            return;
        auto waiting = std::find(client.waiting.begin(), client.waiting.end(), frame.sequence);
        // The other end may send nothing but replies to sequences still awaited. Anything else
        // ends the connection, and it is logged unless the peer simply closed.
        if (result != ReadResult::Frame || frame.kind != FrameKind::Reply || waiting == client.waiting.end()) {
            if (result != ReadResult::Closed && log_)
                log_->append("station.peerDropped", {{"pid", static_cast<int>(client.peer.pid)}, {"reason", "reply"}});
            breakClient(client);
            return;
        }
        // Taken off the list, so a second reply with the same number counts as unexpected.
        client.waiting.erase(waiting);
        // Kept by number, since the reply may belong to an outer send that is waiting further up
        // the call stack.
        client.replies[frame.sequence] = frame.value;
    }
}

// May be called repeatedly; the first call does the work. Open sends notice the flag and give up.
void DeviceWindowStation::breakClient(ClientConnection& client) {
    if (client.broken)
        return;
    client.broken = true;
    ::close(client.fd);
    client.fd = -1;
    auto known = clients_.find(client.peer.pid);
    // Takes out this very connection, not a newer one to the same pid. The erase may release the
    // last reference, so the object must not be used after it here.
    if (known != clients_.end() && known->second.get() == &client)
        clients_.erase(known);
}

// --- serving ---

void DeviceWindowStation::receive() {
    epoll_event events[16];
    // Does not wait, and merely fills queue_: no window procedure runs here. Events beyond 16 are
    // reported by the next call, and a failed wait gives -1, which skips the loop.
    int count = ::epoll_wait(epoll_, events, 16, 0);
    for (int i = 0; i < count; ++i) {
        if (events[i].data.u64 == 0)
            acceptPeers();
        else
            readServer(events[i].data.u64);
    }
}

// Accepts until nothing is waiting. A connection is kept if its peer is allowed and holds fewer
// than kMaxConnectionsPerPeer already; otherwise it is closed at once and the refusal logged.
void DeviceWindowStation::acceptPeers() {
    for (;;) {
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            bool outOfDescriptors = errno == EMFILE || errno == ENFILE;
            // An interrupted call or a connection given up by its peer says nothing about the next
            // one, so accepting goes on. Other errors, such as an empty backlog, end the loop.
            if ((outOfDescriptors && refusePending()) || errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        auto peer = peerCredentials(fd);
        if (!peerAllowed(peer, uid_)) {
            if (log_)
                log_->append("station.peerRefused", {{"uid", peer ? static_cast<int>(peer->uid) : -1}});
            ::close(fd);
            continue;
        }
        auto held = std::count_if(servers_.begin(), servers_.end(),
                                  [&](const auto& server) { return server.second.pid == peer->pid; });
        if (static_cast<std::size_t>(held) >= kMaxConnectionsPerPeer) {
            if (log_)
                log_->append("station.peerRefused", {{"pid", static_cast<int>(peer->pid)}, {"reason", "connections"}});
            ::close(fd);
            continue;
        }
        // A number of its own instead of the descriptor: the system reuses descriptors, and a
        // queued message must not be answered on a later connection.
        std::uint64_t id = nextServerId_++;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = id;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
            ::close(fd);
            continue;
        }
        servers_[id] = ServerConnection{fd, peer->pid, 0};
    }
}

// With no descriptor left, a waiting connection cannot be accepted and would keep the listener
// ready, waking the loop again and again. Closing the reserve frees one slot, in which the
// connection is accepted and closed; then the reserve is opened again. True means that one was
// turned away and more may wait.
bool DeviceWindowStation::refusePending() {
    if (reserve_ < 0) {
        // The reserve was lost earlier; getting it back is all that is tried now, and false makes
        // acceptPeers stop.
        reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        return false;
    }
    ::close(reserve_);
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    std::optional<ucred> peer;
    if (fd >= 0) {
        peer = peerCredentials(fd);
        ::close(fd);
    }
    reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (log_)
        log_->append("station.peerRefused", {{"pid", peer ? static_cast<int>(peer->pid) : -1}, {"reason", "descriptors"}});
    return true;
}

void DeviceWindowStation::readServer(std::uint64_t id) {
    for (std::size_t i = 0; i < kFramesPerRead; ++i) {
        auto server = servers_.find(id);
        if (server == servers_.end())
            return;
        Frame frame;
        auto result = readFrame(server->second.fd, frame);
        if (result == ReadResult::Empty)
            return;
        if (result == ReadResult::Closed) {
            // The peer may simply have ended after posting, so its posted messages stay in the
            // queue.
            dropServer(id, DropReason::Closed);
            return;
        }
        // A peer on this side sends requests, so a reply from it is a violation, as is going on
        // after kMaxQueuedPerPeer of its messages are waiting.
        if (result == ReadResult::Malformed || frame.kind == FrameKind::Reply ||
            server->second.queued >= kMaxQueuedPerPeer) {
            dropServer(id, DropReason::Violation);
            return;
        }
        // Lowered again in dispatchEntry when the message is taken out, so the limit applies to
        // waiting messages, not to the total sent.
        ++server->second.queued;
        queue_.push_back(Incoming{frame.kind, id, frame.sequence, frame.window, frame.message, frame.wParam, frame.value});
    }
}

void DeviceWindowStation::dropServer(std::uint64_t id, DropReason reason) {
    auto server = servers_.find(id);
    if (server == servers_.end())
        return;
    if (reason == DropReason::Violation && log_)
        log_->append("station.peerDropped", {{"pid", static_cast<int>(server->second.pid)}, {"reason", "request"}});
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, server->second.fd, nullptr);
    ::close(server->second.fd);
    servers_.erase(server);
    // Nobody waits for the answers any more; after a violation nothing of that peer is trusted.
    std::erase_if(queue_, [&](const Incoming& entry) {
        // If a peer leaves two posts and one send behind and closes, the posts are still delivered
        // and the send is removed. After a violation all three go.
        return entry.connection == id && (reason == DropReason::Violation || entry.kind == FrameKind::Send);
    });
}

bool DeviceWindowStation::hasPending(std::uint32_t first, std::uint32_t last) const {
    return std::any_of(queue_.begin(), queue_.end(), [&](const Incoming& entry) {
        // Sends count in any range, in step with dispatchNext; otherwise dispatchPending would
        // leave a waiting sender without an answer.
        return entry.kind == FrameKind::Send || inRange(entry.message, first, last);
    });
}

bool DeviceWindowStation::dispatchNext(std::uint32_t first, std::uint32_t last) {
    // A sender in another process waits for its answer whatever range this thread looks at.
    if (dispatchNextSent())
        return true;
    // The oldest message in the range is taken; those outside it keep their place.
    auto posted = std::find_if(queue_.begin(), queue_.end(),
                               [&](const Incoming& entry) { return inRange(entry.message, first, last); });
    if (posted == queue_.end())
        return false;
    return dispatchEntry(posted);
}

// Also used by sendRemote, which handles sends while it waits but leaves posted messages for the
// loop, so these do not run in the middle of another procedure.
bool DeviceWindowStation::dispatchNextSent() {
    auto sent = std::find_if(queue_.begin(), queue_.end(),
                             [](const Incoming& entry) { return entry.kind == FrameKind::Send; });
    return sent != queue_.end() && dispatchEntry(sent);
}

bool DeviceWindowStation::dispatchEntry(std::deque<Incoming>::iterator entry) {
    // Copied and removed before the call. The procedure may run a nested loop that changes the
    // queue, which would invalidate the iterator or dispatch the same message twice.
    Incoming message = *entry;
    queue_.erase(entry);
    if (auto server = servers_.find(message.connection); server != servers_.end() && server->second.queued > 0)
        --server->second.queued;
    // A window that has gone meanwhile answers 0, so the sender need not wait for its timeout.
    LResult result = callWindowProc(message.window, message.message, message.wParam, message.lParam).value_or(0);
    if (message.kind != FrameKind::Send)
        return true;
    // The procedure may have run a nested loop that dropped the connection.
    auto server = servers_.find(message.connection);
    if (server == servers_.end())
        return true;
    // The sequence goes back unchanged; the sender finds its open call by it.
    Frame reply{FrameKind::Reply, message.sequence, 0, 0, 0, result};
    // Treated as closed, not as a violation, so messages this peer posted earlier are still
    // delivered.
    if (!writeFrame(server->second.fd, reply))
        dropServer(message.connection, DropReason::Closed);
    return true;
}

}  // namespace cwx::device
