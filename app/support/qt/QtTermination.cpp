/*
 * Ends the application by leaving Qt's event loop with exit code 0.
 */
#include "app/support/qt/QtTermination.hpp"

#include <QCoreApplication>

namespace corvane {

void terminateApplication() {
    QCoreApplication::exit(0);
}

} // namespace corvane
