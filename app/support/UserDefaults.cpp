/*
 * Looks settings up in two layers, explicitly stored values first and registered defaults second,
 * and reads numbers through one typed accessor.
 */
#include "app/support/UserDefaults.hpp"

namespace corvane {

std::optional<double> UserDefaults::real(std::string_view key) const {
    const auto found = value(key);
    if (!found) {
        return std::nullopt;
    }
    if (const auto* number = std::get_if<double>(&*found)) {
        return *number;
    }
    // A stored integer 3 is returned as 3.0; a value held as neither numeric type gives none, just
    // like a missing key.
    if (const auto* number = std::get_if<std::int64_t>(&*found)) {
        return static_cast<double>(*number);
    }
    return std::nullopt;
}

std::optional<UserDefaults::Value> InMemoryUserDefaults::value(std::string_view key) const {
    if (auto found = stored_.find(key); found != stored_.end()) {
        return found->second;
    }
    if (auto found = registered_.find(key); found != registered_.end()) {
        return found->second;
    }
    return std::nullopt;
}

void InMemoryUserDefaults::set(std::string_view key, Value value) {
    stored_.insert_or_assign(std::string(key), std::move(value));
}

void InMemoryUserDefaults::remove(std::string_view key) {
    if (auto found = stored_.find(key); found != stored_.end()) {
        // Leaves registered_ alone, so a default for this key becomes visible again.
        stored_.erase(found);
    }
}

void InMemoryUserDefaults::registerDefaults(const Values& defaults) {
    for (const auto& [key, value] : defaults) {
        // A repeated key takes the newer default, while a stored value still hides it.
        registered_.insert_or_assign(key, value);
    }
}

} // namespace corvane
