// Reading documents: parseJSON turns text into a JsonValue (nlohmann parses;
// the first of duplicate keys wins; a non-zero number too small for a double
// is an error, as is one too large; nesting deeper than 512 levels is
// refused), and JsonReader reads typed values out of it with the decoder's
// rules: no type conversion (0 is no boolean, "8" no number), integers only
// when exactly integral and in range (8.0 and 1e2 are integers, 8.5 is not),
// null is no value, unknown keys are ignored. Every failure throws
// JsonDecodingError naming the path of the offending value.
//
// Types read and write themselves through JsonCoding<T> (JsonCoding.hpp).
#pragma once

#include "core/base/JsonValue.hpp"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

class JsonDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws JsonDecodingError when the text is not one valid JSON value.
JsonValue parseJSON(std::string_view text);

template <class T>
struct JsonCoding;

class JsonReader {
public:
    explicit JsonReader(const JsonValue& value, std::string path = {}) : value_(&value), path_(std::move(path)) {}

    const JsonValue& value() const { return *value_; }
    // Where this value sits, e.g. "projects[2].members"; empty at the top.
    const std::string& path() const { return path_; }
    bool isNull() const { return value_->isNull(); }

    bool boolean() const;
    // Any JSON number.
    double number() const;
    // A JSON number that is exactly integral and fits in I.
    template <std::integral I>
    I integer() const;
    const std::string& string() const;

    // The elements of an array.
    std::vector<JsonReader> elements() const;
    // The members of an object.
    const JsonValue::Object& object() const;

    // An object member that must be present (null is present, but is no value
    // for any type but an optional).
    JsonReader member(std::string_view key) const;
    // None when the member is absent or null.
    std::optional<JsonReader> memberIfPresent(std::string_view key) const;

    template <class T>
    T decode() const {
        return JsonCoding<T>::decode(*this);
    }
    template <class T>
    T decode(std::string_view key) const {
        return member(key).decode<T>();
    }
    // None when absent or null; any other fault is an error.
    template <class T>
    std::optional<T> decodeIfPresent(std::string_view key) const {
        auto m = memberIfPresent(key);
        if (!m) return std::nullopt;
        return m->decode<T>();
    }
    // The member, or the fallback when it is absent, null or unreadable as T.
    // This value itself must be an object.
    template <class T>
    T decodeLenient(std::string_view key, T fallback) const {
        object();
        try {
            if (auto v = decodeIfPresent<T>(key)) return std::move(*v);
        } catch (const JsonDecodingError&) {
        }
        return fallback;
    }

    // For an enumeration with payloads, written {"caseName": {"_0": value}}:
    // the one key of this object that names a known case, and the reader of
    // the object under it. Keys naming no known case are not counted.
    std::pair<std::string, JsonReader> payloadCase(std::initializer_list<std::string_view> knownCases) const;

    // Throws JsonDecodingError: "<message> at <path>".
    [[noreturn]] void fail(std::string_view message) const;

private:
    [[noreturn]] void typeMismatch(std::string_view expected) const;
    double integralNumber() const;

    const JsonValue* value_;
    std::string path_;
};

template <std::integral I>
I JsonReader::integer() const {
    static_assert(!std::same_as<I, bool>);
    if (const auto* i = value_->ifInteger()) {
        if (std::in_range<I>(*i)) return static_cast<I>(*i);
        fail("The number " + std::to_string(*i) + " does not fit");
    }
    const double d = integralNumber();
    // A number that came as a double is exact only below 2^53: from there the
    // text may have named another integer (one past the 64-bit range, say).
    // Below that it converts to a 64-bit integer exactly.
    if (!(std::fabs(d) < 0x1p53) || !std::in_range<I>(static_cast<std::int64_t>(d)))
        fail("The number does not fit");
    return static_cast<I>(d);
}

} // namespace corvane
