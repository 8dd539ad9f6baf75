// cwxscreen: the phone's screen live in a desktop window (SDL2). Started by
// `cwxdevice screen --window`; the only program that links SDL. A click taps the screen at
// that point (posted, so the viewer never waits for a dialog); typed text, back-space, tab and
// return go to the focused control of the window in front.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ScreenSession.h"
#include "device/assembly/Device.h"
#include "device/core/DeviceLayout.h"
#include "device/core/DeviceText.h"
#include "device/process/ProgramInfo.h"
#include "device/shell/DeviceShell.h"
#include "device/station/DeviceMessageLoop.h"
#include "device/station/DeviceWindowStation.h"

namespace {

using cwx::platform::Point;

// Period of the timer that drives Viewer::turn(), so at most about 33 turns a second; it is also
// roughly the longest wait before a click or key is picked up.
constexpr std::uint32_t kFramePeriodMs = 30;
// Redrawn at least this often, for windows of processes that ended unseen.
constexpr std::uint32_t kRefreshMs = 1000;

// Settings from the command line, with the defaults that hold when an option is absent. parse()
// keeps zoom within 1 to 8, which the division in Viewer::handle() relies on to never divide by 0.
struct Options {
    std::filesystem::path root = cwx::device::defaultDeviceRoot();
    int zoom = 2;
    std::optional<Point> click;          // a click made once the first frame shows (for tests)
    std::string typed;                   // text typed once the first frame shows (for tests)
    std::optional<std::uint32_t> quitAfterMs;
};

// Reads a whole decimal number from 0 to 1000000. Text with a tail such as "12x" is refused
// because parsing stops before the terminator, and empty text needs its own check because strtol
// reads it as 0. An overflowing number comes back as the largest or smallest long, so the range
// check catches it without errno.
std::optional<int> number(const char* text) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < 0 || value > 1000000)
        return std::nullopt;
    return int(value);
}

// Walks the words once. The next() helper moves i on to the option's value, so the loop does not
// read that value as an option; at the end of the words it gives null. An unknown word, a missing
// value or a value out of range gives nullopt for the whole line, and main() answers that with the
// usage text and exit code 2.
std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--device") {
            const char* root = next();
            if (!root)
                return std::nullopt;
            options.root = root;
        } else if (arg == "--zoom") {
            const char* text = next();
            auto zoom = text ? number(text) : std::nullopt;
            if (!zoom || *zoom < 1 || *zoom > 8)
                return std::nullopt;
            options.zoom = *zoom;
        } else if (arg == "--click") {
            // Two separate statements, because each next() call moves on by one word and X must be
            // taken before Y.
            const char* x = next();
            const char* y = next();
            auto px = x ? number(x) : std::nullopt;
            auto py = y ? number(y) : std::nullopt;
            if (!px || !py)
                return std::nullopt;
            options.click = Point{*px, *py};
        } else if (arg == "--type") {
            const char* text = next();
            // The limit counts UTF-8 bytes, not characters.
            if (!text || std::string(text).size() > 1000)
                return std::nullopt;
            options.typed = text;
        } else if (arg == "--quit-after-ms") {
            const char* text = next();
            auto ms = text ? number(text) : std::nullopt;
            if (!ms)
                return std::nullopt;
            options.quitAfterMs = std::uint32_t(*ms);
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// SDL falls back to its invisible drivers where no display is reachable; they are used only
// when asked for by name (SDL_VIDEODRIVER), as the tests do.
bool hasDisplay() {
    // Null until SDL's video part is initialised, so this check belongs after SDL_Init.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver)
        return false;
    std::string name = driver;
    if (name != "offscreen" && name != "dummy")
        return true;
    // A variable that is set but empty counts as not asking for a driver.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked && *asked;
}

// Shows the device's screen in an SDL window and passes input back. open() must succeed before
// run(), which puts turn() on a timer of the device's message loop. Each turn drains SDL's events
// through handle(), which posts taps and characters to the device's windows, and then calls draw()
// if the screen's generation moved or the last picture is a second old. Needs SDL initialised for
// its whole life, its destructor included.
class Viewer {
public:
    Viewer(cwx::device::Device& device, Options options) : device_(device), session_(device), options_(options) {}
    // Texture, renderer, window: the reverse of their creation. Destroying a renderer also frees
    // its textures, so the texture has to go first or its pointer would be stale. The null checks
    // cover an open() that stopped halfway.
    ~Viewer() {
        if (texture_)
            SDL_DestroyTexture(texture_);
        if (renderer_)
            SDL_DestroyRenderer(renderer_);
        if (window_)
            SDL_DestroyWindow(window_);
    }

    // On failure, whatever was already created stays in the members for the destructor to release,
    // and SDL_GetError() still holds the reason for main() to print.
    bool open() {
        const auto& profile = device_.profile();
        width_ = profile.screenWidth;
        height_ = profile.screenHeight;
        window_ = SDL_CreateWindow("Calmwise phone", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_ * options_.zoom,
                                   height_ * options_.zoom, 0);
        if (!window_)
            return false;
        // -1 takes the first driver that fits. Where that fails, the software renderer is tried
        // before giving up.
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_)
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_)
            return false;
        // Sized in phone pixels, while the window is zoom times larger: a 240 by 320 screen at
        // zoom 2 has a 480 by 640 window. The scaling happens when draw() copies the texture.
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
        if (!texture_)
            return false;
        // Asks SDL for text events, which handle() turns into typed characters; key events alone
        // carry no composed text.
        SDL_StartTextInput();
        return true;
    }

    // Frames run from a timer on the device's loop because a shell hosted by session_ is given
    // that same loop; a separate SDL loop here would leave it unserved. When turn() returns false,
    // the quit message ends loop.run() and its code, 0, becomes the program's.
    int run() {
        auto& loop = device_.loop();
        started_ = SDL_GetTicks();
        loop.setTimer(0, 0, kFramePeriodMs, [this, &loop](cwx::platform::Hwnd, std::uint32_t, std::uintptr_t, std::uint32_t) {
            if (!turn())
                loop.postQuitMessage(0);
        });
        return loop.run();
    }

private:
    // One frame: events, then a redraw when the screen changed. false to quit.
    bool turn() {
        SDL_Event event;
        // Drains all waiting events before the redraw, so several inputs share one frame. A quit
        // event returns at once, without drawing or handling what is still queued.
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT)
                return false;
            handle(event);
        }
        std::uint32_t now = SDL_GetTicks();
        auto generation = device_.station().screen().generation;
        // The unsigned subtraction stays right when SDL's millisecond counter wraps: with drawnAt_
        // at 0xFFFFFFFB and now at 5, the difference is 10.
        if (generation != shownGeneration_ || now - drawnAt_ >= kRefreshMs) {
            draw();
            // Read again after drawing, so a generation raised meanwhile counts as shown. Anything
            // the picture missed then appears with the next change or the periodic redraw.
            shownGeneration_ = device_.station().screen().generation;
            drawnAt_ = now;
            // Runs once, after the first draw. The event queue was already drained in this turn,
            // so these events are handled on the next one, click before text.
            if (!pushed_) {
                pushed_ = true;
                if (options_.click)
                    pushClick(*options_.click);
                if (!options_.typed.empty())
                    pushText(options_.typed);
            }
        }
        // Tested at the end, so a limit of 0 still lets the first turn get through its drawing
        // step.
        return !(options_.quitAfterMs && now - started_ >= *options_.quitAfterMs);
    }

    // A click given on the command line goes through SDL's queue like a person's.
    void pushClick(Point at) {
        for (std::uint32_t type : {std::uint32_t(SDL_MOUSEBUTTONDOWN), std::uint32_t(SDL_MOUSEBUTTONUP)}) {
            SDL_Event event{};
            event.type = type;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = at.x;
            event.button.y = at.y;
            event.button.windowID = SDL_GetWindowID(window_);
            SDL_PushEvent(&event);
        }
    }

    // Text given on the command line arrives as the keyboard's text events do.
    void pushText(const std::string& text) {
        std::size_t at = 0;
        while (at < text.size()) {
            SDL_Event event{};
            event.type = SDL_TEXTINPUT;
            event.text.windowID = SDL_GetWindowID(window_);
            // Whole UTF-8 characters, as many as the event holds.
            std::size_t end = std::min(text.size(), at + sizeof event.text.text - 1);
            // Steps back while the cut would fall inside a character, which shows as a
            // continuation byte (10xxxxxx) at end. The event holds 31 bytes and a terminator: if a
            // two-byte character occupies bytes 30 and 31, end goes from 31 to 30 and the next
            // event starts with that character. Stopping at at + 1 makes each round take at least
            // one byte, even from malformed text, so the outer loop ends.
            while (end < text.size() && end > at + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
                --end;
            // copy() adds no terminator; the zeroed event provides it, as at most 31 bytes are
            // written.
            text.copy(event.text.text, end - at, at);
            SDL_PushEvent(&event);
            at = end;
        }
    }

    void handle(const SDL_Event& event) {
        if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
            // Window pixels to phone pixels. Integer division maps each zoom-sized square to one
            // phone pixel: at zoom 2, x positions 100 and 101 both give 50.
            Point point{event.button.x / options_.zoom, event.button.y / options_.zoom};
            (void)session_.tap(point);
        } else if (event.type == SDL_TEXTINPUT) {
            // One posted message per wide character, in the order of the text.
            for (wchar_t c : cwx::device::fromUtf8(event.text.text))
                type(c);
        } else if (event.type == SDL_KEYDOWN) {
            // Keys that make no text: back-space, tab (the next control) and return (a new line).
            switch (event.key.keysym.sym) {
            case SDLK_BACKSPACE: type(L'\b'); break;
            case SDLK_TAB: type(L'\t'); break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER: type(L'\n'); break;
            default: break;
            }
        }
    }

    // Looks up the front window for each character, since it can change between two of them. With
    // no window in front the character is dropped.
    void type(wchar_t c) {
        cwx::platform::Hwnd front = session_.front();
        if (front != 0)
            device_.station().postMessage(front, cwx::device::WM_CWX_TYPE, cwx::platform::WParam(c), 0);
    }

    void draw() {
        cwx::device::Image image = session_.compose();
        std::vector<std::uint32_t> argb(image.pixels.size());
        for (std::size_t i = 0; i < image.pixels.size(); ++i) {
            std::uint32_t bgr = image.pixels[i];
            // Swaps red and blue and makes the pixel opaque: the image keeps red in the lowest
            // byte, the texture wants it in the third. 0x00112233 becomes 0xFF332211.
            argb[i] = 0xFF000000u | ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
        }
        // The last argument is the length of a row in bytes, four per pixel. The null rectangle
        // updates the whole texture, so the image must be as large as the texture; both take their
        // size from the device's profile.
        SDL_UpdateTexture(texture_, nullptr, argb.data(), image.width * 4);
        SDL_RenderClear(renderer_);
        // Null source and target stretch the whole texture over the whole window, which is what
        // applies the zoom.
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    cwx::device::Device& device_;
    cwx::tool::ScreenSession session_;
    Options options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    // Starts at -1 so that the first turn differs from a generation of 0 or more and draws at
    // once.
    std::int64_t shownGeneration_ = -1;
    std::uint32_t drawnAt_ = 0;
    std::uint32_t started_ = 0;
    bool pushed_ = false;
};

}  // namespace

constexpr std::string_view kHelp =
    "usage: cwxscreen [--device ROOT] [--zoom N] [--click X Y] [--type TEXT] [--quit-after-ms N]\n"
    "       cwxscreen --help | --version\n"
    "\n"
    "Shows the simulated phone's screen live in a desktop window. A click taps the screen there;\n"
    "typed text and keys go to the window in front. Usually started by `cwxdevice screen --window`.\n"
    "\n"
    "  --device ROOT       the device (default: $CWX_DEVICE, else ~/.local/share/calmwise/device)\n"
    "  --zoom N            each phone pixel as N by N desktop pixels (1 to 8, default 2)\n"
    "  --click X Y         taps (X, Y) once the first frame shows\n"
    "  --type TEXT         types TEXT once the first frame shows\n"
    "  --quit-after-ms N   closes the window after N milliseconds\n";

int main(int argc, char** argv) {
    // Has to come before parse(), which refuses --help and --version as unknown words. It also
    // lets them be answered without a device or a display.
    if (auto answered = cwx::device::answerInfoRequest(argc, argv, "cwxscreen", kHelp))
        return *answered;
    try {
        auto options = parse(argc, argv);
        if (!options) {
            std::fprintf(stderr, "usage: cwxscreen [--device ROOT] [--zoom N] [--click X Y] [--type TEXT] [--quit-after-ms N]\n");
            return 2;
        }
        auto device = cwx::device::Device::open(options->root, "cwxscreen", cwx::device::SelfInstall::Skip);
        if (!device) {
            std::fprintf(stderr, "cwxscreen: cannot open the device at %s\n", options->root.c_str());
            return 1;
        }
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "cwxscreen: no display: %s\n", SDL_GetError());
            return 1;
        }
        // SDL_Init can succeed with an invisible driver, so its result alone does not show that
        // anyone could see the window.
        if (!hasDisplay()) {
            SDL_Quit();
            std::fprintf(stderr, "cwxscreen: no display here (neither X11 nor Wayland); 'cwxdevice screen --png FILE' "
                                 "writes the screen as a picture\n");
            return 1;
        }
        int code = 0;
        {
            // The inner block ends the viewer's life before SDL_Quit() below, because its
            // destructor still calls SDL. The error text is printed inside the block, before that
            // cleanup can change it.
            Viewer viewer(*device, *options);
            if (!viewer.open()) {
                std::fprintf(stderr, "cwxscreen: cannot open the window: %s\n", SDL_GetError());
                code = 1;
            } else {
                std::printf("ready\n");
                // Standard output is buffered when it goes to a pipe, so without the flush a
                // program waiting for "ready" might not see it until the viewer exits.
                std::fflush(stdout);
                code = viewer.run();
            }
        }
        SDL_Quit();
        return code;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cwxscreen: %s\n", error.what());
        return 1;
    }
}
