#pragma once

// What the model, its presenter and the views over them ask of the menu-bar
// panel. The panel is built above the model, once launching has finished;
// it fills this in and is reached through the presenter, which holds none
// before then.

namespace corvane {

class PanelHandle {
public:
    virtual ~PanelHandle() = default;

    // Opens the plain panel, or makes an open one key.
    virtual void open() = 0;
    // Closes the panel when it is shown.
    virtual void close() = 0;
    // The save-layout action: saves a running capture, else opens the panel
    // on its Save Current Arrangement editor.
    virtual void saveLayout() = 0;
    // Expands the saved layouts, so the panel shows them the next time it
    // opens.
    virtual void expandSavedLayouts() = 0;
    // Makes the panel key again when it is on screen (a popover over it has
    // gone).
    virtual void restoreKeyStatus() = 0;
};

} // namespace corvane
