/*
 * Stores typed settings as tagged strings in an INI file through QSettings. A change is encoded,
 * handed to QSettings and synced at once; the first change also makes the folder and file before
 * that sync. A read decodes the stored string and turns to the registered defaults, held in
 * memory, only when no value is stored under the key.
 */
#include "app/support/qt/QSettingsUserDefaults.hpp"

#include "core/base/Files.hpp"

#include <QSettings>
#include <QStandardPaths>

#include <charconv>
#include <exception>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The tag before the first colon carries the type, which INI text alone would lose.
QString encoded(const UserDefaults::Value& value) {
    struct Encode {
        QString operator()(bool b) const { return b ? "bool:true" : "bool:false"; }
        QString operator()(std::int64_t i) const { return "int:" + QString::number(i); }
        // Seventeen significant digits bring a finite double back exactly: 0.1 is written as
        // double:0.10000000000000001.
        QString operator()(double d) const { return "double:" + QString::number(d, 'g', 17); }
        QString operator()(const std::string& s) const { return "string:" + qt(s); }
    };
    return std::visit(Encode{}, value);
}

// Strips one tag only, so string:int:7 gives the text int:7. A number that does not parse falls
// through to the last line: int:abc reads as the whole text, tag included.
UserDefaults::Value decoded(const QString& text) {
    const auto rest = [&](const char* prefix) { return text.mid(static_cast<qsizetype>(std::strlen(prefix))); };
    if (text == "bool:true") return true;
    if (text == "bool:false") return false;
    if (text.startsWith("int:")) {
        bool ok = false;
        const qlonglong i = rest("int:").toLongLong(&ok);
        if (ok) return static_cast<std::int64_t>(i);
    }
    if (text.startsWith("double:")) {
        bool ok = false;
        const double d = rest("double:").toDouble(&ok);
        if (ok) return d;
    }
    if (text.startsWith("string:")) return rest("string:").toStdString();
    return text.toStdString();
}

} // namespace

QSettingsUserDefaults::QSettingsUserDefaults(const QString& file)
    : settings_(std::make_unique<QSettings>(file, QSettings::IniFormat)) {}

QSettingsUserDefaults::~QSettingsUserDefaults() = default;

QString QSettingsUserDefaults::defaultFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Corvane/Corvane.ini";
}

std::optional<UserDefaults::Value> QSettingsUserDefaults::value(std::string_view key) const {
    const QVariant stored = settings_->value(qt(key));
    // An invalid variant means the key is absent; a stored value hides a registered default even
    // when it is false, zero or empty.
    if (stored.isValid()) return decoded(stored.toString());
    if (auto found = registered_.find(key); found != registered_.end()) return found->second;
    return std::nullopt;
}

void QSettingsUserDefaults::set(std::string_view key, Value value) {
    settings_->setValue(qt(key), encoded(value));
    write();
}

void QSettingsUserDefaults::remove(std::string_view key) {
    settings_->remove(qt(key));
    write();
}

void QSettingsUserDefaults::write() {
    createPrivately();
    settings_->sync();
}

void QSettingsUserDefaults::createPrivately() {
    if (created_) return;
    // Set before the attempt, so a failure is not retried on each later write.
    created_ = true;
    const std::filesystem::path file = settings_->fileName().toStdString();
    try {
        createFolders(file.parent_path(), 0700);
    } catch (const std::exception&) {
        return; // the write fails as it would have, and QSettings keeps the values in memory
    }
    // O_EXCL refuses a file that exists, so the mode below is set only on one made here.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return; // there already, or the write fails as it would have
    ::fchmod(fd, 0600);
    ::close(fd);
}

void QSettingsUserDefaults::registerDefaults(const Values& defaults) {
    for (const auto& [key, value] : defaults) registered_.insert_or_assign(key, value);
}

} // namespace corvane
