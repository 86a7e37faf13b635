#pragma once

// Key presses in any of the application's windows reach the simulated
// system's hot-key registry first, as a system hot key is taken before the
// application sees the key: a press of a registered combination is delivered
// as that hot key's press and goes no further. So the application's hotkeys
// work while the "Simulated desktop" window (standing for a terminal being
// frontmost) or one of the application's own windows has the keyboard. While
// the registry holds nothing (a hotkey is being recorded), every key goes on
// to the application.

#include <QObject>

#include <cstdint>
#include <optional>
#include <utility>

namespace corvane {

class SimHotKeys;

class HotKeyFilter final : public QObject {
public:
    // Install it on the application: qApp->installEventFilter(&filter).
    explicit HotKeyFilter(SimHotKeys& hotKeys, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SimHotKeys& hotKeys_;
    // A combination taken at its shortcut check, whose key press follows.
    std::optional<std::pair<std::uint16_t, std::uint32_t>> taken_;
};

} // namespace corvane
