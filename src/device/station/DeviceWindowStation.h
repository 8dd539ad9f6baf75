#pragma once
// The window station room: top-level windows of every process on the device, messages
// between processes and each thread's message loop (Windows, MessageLoop), named events
// (Events) and the companions' stand-in windows. Uses only the core.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "device/station/ProcessIdentity.h"
#include "device/station/ProcessLiveness.h"
#include "device/station/StationProtocol.h"
#include "device/station/WindowPlaces.h"
#include "device/station/WindowTable.h"
#include "platform/Windows.h"

namespace cwx::device {

class DeviceLog;

// The window station as one process of the device sees it. The windows of every process are
// rows of the shared table state/windows.db; a row whose owner no longer runs (checked by pid
// and start time on every read) is deleted when met, so the windows of a dead process are
// never found. The process serves its own windows on state/windows/<pid>.sock with the
// protocol of StationProtocol.h.
//
// Enumeration order: the top of the stacking order first. A window is created on top of its
// siblings and setForegroundWindow puts a top-level window on top, so the newest or last
// foregrounded window comes first.
//
// One station per process, used from the thread that runs its message loop. The loop polls
// eventFd(), calls receive() and dispatches the queue with dispatchNext().
//
// The screen: each top-level window has a place, a visibility, a layer and full-screen flags
// (WindowPlaces). The window in front is the topmost shown window of the normal layer; when it
// changes (a window raised, shown, hidden or destroyed), the one that lost the front gets
// WM_ACTIVATE with WA_INACTIVE and the new one WM_ACTIVATE with WA_ACTIVE (lParam: the other
// window). The front is recorded in the shared table, so exactly one process tells of each
// change; messages to another process's windows are posted, so nobody waits for them.
class DeviceWindowStation final : public platform::WindowStation, public WindowPlaces {
public:
    // How long sendMessage waits for another process: long enough for any window procedure
    // that works, short enough that a hung one does not stop the sender's work.
    static constexpr std::chrono::milliseconds kSendTimeout{5000};

    // stateFolder: the device's state/ folder (it must exist). nullptr when the table cannot
    // be opened or the socket cannot be served. The log, when given, records dropped peers.
    // `table`, when given, is the folder's window table opened already by this process.
    // On failure `why`, when given, names the file or folder and the error; `tableFailed`, when
    // given, says whether it was the window table.
    [[nodiscard]] static std::unique_ptr<DeviceWindowStation> open(const std::filesystem::path& stateFolder,
                                                                   DeviceLog* log = nullptr,
                                                                   std::unique_ptr<WindowTable> table = nullptr,
                                                                   std::string* why = nullptr,
                                                                   bool* tableFailed = nullptr);
    // Removes this process's windows and its socket.
    ~DeviceWindowStation() override;
    DeviceWindowStation(const DeviceWindowStation&) = delete;
    DeviceWindowStation& operator=(const DeviceWindowStation&) = delete;

    [[nodiscard]] platform::Hwnd desktopWindow() override;
    [[nodiscard]] std::vector<platform::Hwnd> enumWindows() override;
    [[nodiscard]] platform::Hwnd getWindow(platform::Hwnd window, platform::GetWindowCommand command) override;
    [[nodiscard]] std::wstring getWindowText(platform::Hwnd window) override;
    [[nodiscard]] std::wstring getClassName(platform::Hwnd window) override;
    [[nodiscard]] platform::Hwnd findWindow(std::optional<std::wstring_view> className,
                                            std::optional<std::wstring_view> title) override;
    [[nodiscard]] platform::Hwnd createWindow(std::wstring_view className, std::wstring_view title,
                                              platform::Hwnd parent, platform::WindowProc proc) override;
    [[nodiscard]] platform::Hwnd createWindowUnlessTitled(std::wstring_view className, std::wstring_view title,
                                                          platform::WindowProc proc) override;
    void destroyWindow(platform::Hwnd window) override;
    bool setWindowText(platform::Hwnd window, std::wstring_view text) override;
    bool setForegroundWindow(platform::Hwnd window) override;
    // A window of another process gets kSendTimeout to answer.
    platform::LResult sendMessage(platform::Hwnd window, std::uint32_t message, platform::WParam wParam,
                                  platform::LParam lParam) override;
    // A send to another process that is not answered in time is logged as "station.sendTimeout"
    // (pid, message) and its connection is dropped, so a late answer is never taken for another.
    std::optional<platform::LResult> sendMessageTimeout(platform::Hwnd window, std::uint32_t message,
                                                        platform::WParam wParam, platform::LParam lParam,
                                                        std::chrono::milliseconds timeout) override;
    bool postMessage(platform::Hwnd window, std::uint32_t message, platform::WParam wParam,
                     platform::LParam lParam) override;

    // --- the screen (WindowPlaces) ---
    bool placeWindow(platform::Hwnd window, WindowPlace place) override;
    bool showWindow(platform::Hwnd window, Visibility visibility) override;
    bool setFullScreenFlags(platform::Hwnd window, std::uint32_t flags) override;
    void showInputPanel(Visibility visibility) override;
    void markChanged() override;
    // Puts one of this process's top-level windows in a layer of the screen.
    bool setLayer(platform::Hwnd window, WindowLayer layer);
    // The live top-level windows, the top of the stacking order first, with their places.
    [[nodiscard]] std::vector<WindowRow> topLevelWindows();
    [[nodiscard]] std::optional<WindowRow> windowRow(platform::Hwnd window);
    // The topmost shown window of the normal layer; 0 when none shows.
    [[nodiscard]] platform::Hwnd foregroundWindow();
    // The shared screen row (generation, recorded front, input panel).
    [[nodiscard]] ScreenRow screen() { return table_->screen(); }
    // Compares the window in front with the recorded one and, when it changed, records it and
    // sends the two WM_ACTIVATE messages. Called after every change here; a process that looks
    // at the screen calls it too, since the windows of a process that died vanish unseen.
    void refreshFront();

    // The process ends soon after the station closes: its table's connection is left to the
    // process's end (WindowTable::leaveOpenAtEnd).
    void leaveTableOpenAtEnd() { table_->leaveOpenAtEnd(); }

    // The owner process of a live window; nullopt for none or a dead one.
    [[nodiscard]] std::optional<ProcessIdentity> windowOwner(platform::Hwnd window);

    // --- for the message loop of this process ---
    // Readable when a peer connects or a message arrives.
    [[nodiscard]] int eventFd() const { return epoll_; }
    // Reads what has arrived into the queue, without waiting.
    void receive();
    // Sent messages count whatever their number; posted ones only in [first, last].
    [[nodiscard]] bool hasPending(std::uint32_t first, std::uint32_t last) const;
    // Dispatches the oldest queued sent message, whatever its number, and answers it; with
    // none queued, the oldest posted message in [first, last]. false when there is neither.
    bool dispatchNext(std::uint32_t first, std::uint32_t last);
    // Calls the procedure of one of this process's windows; nullopt when it is not ours.
    std::optional<platform::LResult> callWindowProc(platform::Hwnd window, std::uint32_t message,
                                                    platform::WParam wParam, platform::LParam lParam);
    [[nodiscard]] bool isOwnWindow(platform::Hwnd window) const { return procs_.contains(window); }
    [[nodiscard]] const ProcessIdentity& identity() const { return self_; }

    // Path of the socket serving a process's windows, usable for connect(2) even when the
    // state folder's path is long.
    [[nodiscard]] std::string socketPath(pid_t pid) const;
    // Makes this process's listening socket, once; false when it cannot be made.
    [[nodiscard]] bool startListening();

private:
    struct Incoming {
        FrameKind kind = FrameKind::Post;
        std::uint64_t connection = 0;  // 0: posted by this process
        std::uint32_t sequence = 0;
        platform::Hwnd window = 0;
        std::uint32_t message = 0;
        platform::WParam wParam = 0;
        platform::LParam lParam = 0;
    };
    struct ServerConnection {
        int fd = -1;
        pid_t pid = 0;
        std::size_t queued = 0;
    };
    struct ClientConnection {
        int fd = -1;
        ProcessIdentity peer;
        std::uint32_t nextSequence = 1;
        std::vector<std::uint32_t> waiting;
        std::unordered_map<std::uint32_t, std::int64_t> replies;
        bool broken = false;
    };
    enum class DropReason { Closed, Violation };

    DeviceWindowStation(std::unique_ptr<WindowTable> table, ProcessIdentity self, int directory, int listener,
                        int epoll, DeviceLog* log);

    bool ownerAlive(const ProcessIdentity& owner);
    std::optional<WindowRow> liveRow(platform::Hwnd window);
    std::optional<WindowRow> liveFirstChild(platform::Hwnd parent);
    std::vector<WindowRow> liveTopLevel();

    void tellActivation(platform::Hwnd window, platform::WParam state, platform::Hwnd other);

    void acceptPeers();
    // Takes and closes one pending connection when no descriptor is left to accept it with;
    // false when there was none (or no descriptor could be freed for it).
    bool refusePending();
    void readServer(std::uint64_t id);
    void dropServer(std::uint64_t id, DropReason reason);
    bool dispatchEntry(std::deque<Incoming>::iterator entry);
    bool dispatchNextSent();

    std::shared_ptr<ClientConnection> connectTo(const ProcessIdentity& owner);
    void readReplies(ClientConnection& client);
    void breakClient(ClientConnection& client);
    std::optional<platform::LResult> sendRemote(const WindowRow& row, std::uint32_t message, platform::WParam wParam,
                                                platform::LParam lParam, std::chrono::milliseconds timeout);

    std::unique_ptr<WindowTable> table_;
    ProcessIdentity self_;
    uid_t uid_;
    int directory_;
    int listener_;  // -1 until the first window of this process is made
    int epoll_;
    // Held back so that a connection can still be taken (and closed) when the process has run
    // out of descriptors; otherwise it would stay pending and wake the loop for ever.
    int reserve_ = -1;
    DeviceLog* log_;
    ProcessLiveness liveness_;
    std::unordered_map<platform::Hwnd, std::shared_ptr<platform::WindowProc>> procs_;
    std::deque<Incoming> queue_;
    std::unordered_map<std::uint64_t, ServerConnection> servers_;
    std::uint64_t nextServerId_ = 1;
    std::unordered_map<pid_t, std::shared_ptr<ClientConnection>> clients_;
};

}  // namespace cwx::device
