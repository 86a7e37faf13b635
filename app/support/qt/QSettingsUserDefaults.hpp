#pragma once

// The application's user defaults in an INI file (by default
// $XDG_CONFIG_HOME/Corvane/Corvane.ini, else ~/.config/...). Each value is
// stored with its type ("bool:true", "int:90", "double:0.5", "string:...")
// so it reads back as the type it was stored with; a value in another form
// (edited by hand) reads as text. Every change is written at once. A folder
// or file the first write creates is private (0700, 0600: the values name
// folders and hosts); an existing file keeps its mode.

#include "app/support/UserDefaults.hpp"

#include <QString>

#include <memory>

class QSettings;

namespace corvane {

class QSettingsUserDefaults final : public UserDefaults {
public:
    explicit QSettingsUserDefaults(const QString& file = defaultFile());
    ~QSettingsUserDefaults() override;

    static QString defaultFile();

    std::optional<Value> value(std::string_view key) const override;
    void set(std::string_view key, Value value) override;
    void remove(std::string_view key) override;
    void registerDefaults(const Values& defaults) override;

private:
    // Before the first write: QSettings would create both with the umask's
    // modes, and it keeps the mode of a file it replaces.
    void createPrivately();
    void write();

    std::unique_ptr<QSettings> settings_;
    bool created_ = false;
    Values registered_;
};

} // namespace corvane
