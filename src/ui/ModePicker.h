#pragma once
#include "ui/DialogFramework.h"

namespace cwx {

// Steps the shown picker to the next mode; sent by a second start without arguments.
inline constexpr std::uint32_t WM_CWX_STEP_PICKER = platform::WM_USER + 3;

// The dialog "CWXGraph": the picture and name of the default mode. Each step request shows
// the next mode that exists; when a timer period of 1500 ms has passed without one, the shown
// mode is applied, recorded as the default with SwitchOption "1", the companions are told
// and the picker closes.
class ModePicker {
public:
    explicit ModePicker(UiContext& context);
    // Returns when the picker has closed. When a picker is already shown, steps it and brings
    // it forward instead.
    void show();

    static constexpr std::uintptr_t timerId = 1;
    static constexpr std::uint32_t timerPeriodMs = 1500;

private:
    platform::LResult handle(platform::Hwnd dialog, std::uint32_t message, platform::WParam wParam,
                             platform::LParam lParam);
    void setUp();
    void step();
    void onTimer();
    [[nodiscard]] std::wstring modeName(int mode, bool& loaded);

    UiContext& context_;
    int displayScale_ = 1;
    platform::Hwnd dialog_ = 0;
    platform::Hwnd nameText_ = 0;
    int pickerMode_ = 0;
    // The next tick applies pickerMode_.
    bool pickerArmed_ = false;
    // The shown mode is being applied; ticks and steps are ignored until the picker closes.
    bool applying_ = false;
};

}  // namespace cwx
