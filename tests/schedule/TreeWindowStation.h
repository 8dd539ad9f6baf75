/*
 * Stands in for the window system in tests. add() builds a tree of nodes keyed by handle, and the
 * enumeration, navigation, title and class queries read it back. A node stores both its parent
 * handle and its child list, so finding a next sibling goes up to the parent and then along that
 * list. sendMessage only appends to a log, which a test reads through sent() or sentTo(). The
 * create, find, destroy, post and set overrides do nothing and return 0 or false where they return
 * a value.
 */
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/Windows.h"

namespace cwx::test {

// An in-memory window tree. Windows are listed in enumeration order: the first added
// sibling comes first. Sent messages are recorded.
class TreeWindowStation final : public platform::WindowStation {
public:
    struct Sent {
        platform::Hwnd window;
        std::uint32_t message;
        platform::WParam wParam;
        platform::LParam lParam;
        // Lets a test compare a whole log with an expected list in one assertion.
        friend bool operator==(const Sent&, const Sent&) = default;
    };
    static constexpr platform::Hwnd kDesktop = 1;

    // Handles count up from 100, clear of kDesktop: the first call returns 100, the second 101.
    // The parent must already be in the tree, because indexing the map with an unknown handle
    // would create a blank node that no child list reaches.
    platform::Hwnd add(std::wstring title, platform::Hwnd parent = kDesktop, std::wstring className = L"Fake") {
        platform::Hwnd window = next_++;
        nodes_[window] = Node{std::move(title), std::move(className), parent, {}};
        nodes_[parent].children.push_back(window);
        return window;
    }
    [[nodiscard]] const std::vector<Sent>& sent() const { return sent_; }
    // One entry per message in send order, so a window that got two messages appears twice.
    [[nodiscard]] std::vector<platform::Hwnd> sentTo() const {
        std::vector<platform::Hwnd> windows;
        for (const auto& s : sent_)
            windows.push_back(s.window);
        return windows;
    }

    platform::Hwnd desktopWindow() override { return kDesktop; }
    std::vector<platform::Hwnd> enumWindows() override { return nodes_[kDesktop].children; }
    // A command other than Child is answered as "next sibling". With children 100, 101 and 102,
    // asking for 101 gives 102, and asking for 102 gives 0.
    platform::Hwnd getWindow(platform::Hwnd window, platform::GetWindowCommand command) override {
        auto found = nodes_.find(window);
        if (found == nodes_.end())
            return 0;
        if (command == platform::GetWindowCommand::Child)
            return found->second.children.empty() ? 0 : found->second.children.front();
        // The desktop's parent is 0, which is no node; going on would make the lookup below insert
        // one.
        if (window == kDesktop)
            return 0;
        const auto& siblings = nodes_[found->second.parent].children;
        for (std::size_t i = 0; i + 1 < siblings.size(); ++i)
            if (siblings[i] == window)
                return siblings[i + 1];
        return 0;
    }
    std::wstring getWindowText(platform::Hwnd window) override {
        auto found = nodes_.find(window);
        return found == nodes_.end() ? std::wstring() : found->second.title;
    }
    std::wstring getClassName(platform::Hwnd window) override {
        auto found = nodes_.find(window);
        return found == nodes_.end() ? std::wstring() : found->second.className;
    }
    platform::Hwnd findWindow(std::optional<std::wstring_view>, std::optional<std::wstring_view>) override { return 0; }
    platform::Hwnd createWindow(std::wstring_view, std::wstring_view, platform::Hwnd, platform::WindowProc) override {
        return 0;
    }
    platform::Hwnd createWindowUnlessTitled(std::wstring_view, std::wstring_view, platform::WindowProc) override {
        return 0;
    }
    void destroyWindow(platform::Hwnd) override {}
    bool setWindowText(platform::Hwnd, std::wstring_view) override { return false; }
    bool setForegroundWindow(platform::Hwnd) override { return false; }
    // The handle is not checked against the tree, so messages to unknown windows are logged too,
    // and the result is 7 for each call.
    platform::LResult sendMessage(platform::Hwnd window, std::uint32_t message, platform::WParam wParam,
                                  platform::LParam lParam) override {
        sent_.push_back({window, message, wParam, lParam});
        return 7;
    }
    bool postMessage(platform::Hwnd, std::uint32_t, platform::WParam, platform::LParam) override { return false; }

private:
    struct Node {
        std::wstring title;
        std::wstring className;
        platform::Hwnd parent = 0;
        std::vector<platform::Hwnd> children;
    };
    // The desktop is present from the start so that add() with its default parent has a node to
    // attach to.
    std::map<platform::Hwnd, Node> nodes_{{kDesktop, Node{}}};
    platform::Hwnd next_ = 100;
    std::vector<Sent> sent_;
};

}  // namespace cwx::test
