#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvane {

// The application's small persistent settings, by key (the key names are part
// of the stored format: keep them exactly). A value keeps the type it was
// stored with; a typed read gives none for a missing key and for a value of
// another type, so a caller decides its own default ("absent or not an
// integer reads as 90"). Registered defaults answer for keys that hold no
// stored value; they are never stored. Main loop only.
//
// Implementations: InMemoryUserDefaults (tests); the application's one keeps
// the values in a settings file and must give each value back with the type
// it was stored with.
class UserDefaults {
public:
    using Value = std::variant<bool, std::int64_t, double, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;

    virtual ~UserDefaults() = default;

    // The stored value, else the registered default, else none.
    virtual std::optional<Value> value(std::string_view key) const = 0;
    virtual void set(std::string_view key, Value value) = 0;
    // Removes the stored value; a registered default answers again.
    virtual void remove(std::string_view key) = 0;
    // Adds (or replaces) registered defaults.
    virtual void registerDefaults(const Values& defaults) = 0;

    std::optional<bool> boolean(std::string_view key) const { return typed<bool>(key); }
    std::optional<std::int64_t> integer(std::string_view key) const { return typed<std::int64_t>(key); }
    // An integer value reads as a double too.
    std::optional<double> real(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const { return typed<std::string>(key); }

private:
    template <class T> std::optional<T> typed(std::string_view key) const {
        const auto found = value(key);
        if (!found || !std::holds_alternative<T>(*found)) {
            return std::nullopt;
        }
        return std::get<T>(*found);
    }
};

// User defaults held in memory, for tests.
class InMemoryUserDefaults final : public UserDefaults {
public:
    InMemoryUserDefaults() = default;
    explicit InMemoryUserDefaults(Values stored) : stored_(std::move(stored)) {}

    std::optional<Value> value(std::string_view key) const override;
    void set(std::string_view key, Value value) override;
    void remove(std::string_view key) override;
    void registerDefaults(const Values& defaults) override;

    // What is stored, without the registered defaults.
    const Values& stored() const { return stored_; }

private:
    Values stored_;
    Values registered_;
};

} // namespace corvane
