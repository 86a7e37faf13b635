/*
 * Builds a window's display text from its application's name and title.
 */
#include "app/windows/TerminalWindow.hpp"

namespace corvane {

std::string TerminalWindow::label() const {
    if (title.empty()) {
        return app.name;
    }
    return app.name + " \u2014 " + title;
}

} // namespace corvane
