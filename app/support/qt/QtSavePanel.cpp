/*
 * Opens a self-deleting save dialog and turns its outcome into one answer: the chosen path, or
 * none on rejection. Both signal handlers and the returned token share the pending answer, and
 * whichever comes first empties it.
 */
#include "app/support/qt/QtSavePanel.hpp"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

#include <memory>

namespace corvane {

Token QtSavePanel::show(Request request, Answer answer) {
    auto* dialog = new QFileDialog(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    const QString extension = QString::fromStdString(request.extension);
    // With the type name Log and the extension txt the filter reads Log (*.txt), and a name typed
    // without a suffix gets .txt.
    dialog->setNameFilter(QString::fromStdString(request.typeName) + " (*." + extension + ")");
    dialog->setDefaultSuffix(extension);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder may be unset or not exist; the home folder stands in.
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    dialog->setDirectory(folder);
    dialog->selectFile(QString::fromStdString(request.defaultName));

    // Answered once: a chosen file, else none when the dialog goes away.
    auto pending = std::make_shared<Answer>(std::move(answer));
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [pending](const QString& path) {
        // Taken out before the call, so the running function stays alive even if it ends the
        // token, which clears the shared slot.
        if (auto reply = std::exchange(*pending, nullptr)) reply(path.toStdString());
    });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [pending] {
        if (auto reply = std::exchange(*pending, nullptr)) reply(std::nullopt);
    });
    dialog->open();
    dialog->raise();
    dialog->activateWindow();

    QPointer<QFileDialog> guard(dialog);
    return Token([guard, pending] {
        *pending = nullptr; // closing it from here answers nothing
        if (guard) guard->close();
    });
}

} // namespace corvane
