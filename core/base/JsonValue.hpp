// A parsed or to-be-written JSON value: null, boolean, integer, floating-point
// number, string, array or object. Objects keep their members in UTF-8 byte
// order of the keys, which is the order documents are written in. Integers
// and floating-point numbers stay apart because they are written differently
// (8 versus 8.0 reads the same, but 1e16 is written "1e+16" as a double and
// "10000000000000000" as an integer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace corvane {

class JsonValue {
public:
    using Array = std::vector<JsonValue>;
    using Object = std::map<std::string, JsonValue, std::less<>>;
    enum class Type { null, boolean, integer, number, string, array, object };

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool b) : storage_(b) {}
    JsonValue(double d) : storage_(d) {}
    // Any integer type; unsigned values beyond the signed 64-bit range throw.
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
    JsonValue(I i) : storage_(checkedInteger(i)) {}
    JsonValue(std::string s) : storage_(std::move(s)) {}
    JsonValue(std::string_view s) : storage_(std::string(s)) {}
    JsonValue(const char* s) : storage_(std::string(s)) {}
    JsonValue(Array a) : storage_(std::move(a)) {}
    JsonValue(Object o) : storage_(std::move(o)) {}

    Type type() const { return static_cast<Type>(storage_.index()); }
    bool isNull() const { return type() == Type::null; }

    // Each is null unless the value holds that type.
    const bool* ifBool() const { return std::get_if<bool>(&storage_); }
    const std::int64_t* ifInteger() const { return std::get_if<std::int64_t>(&storage_); }
    const double* ifNumber() const { return std::get_if<double>(&storage_); }
    const std::string* ifString() const { return std::get_if<std::string>(&storage_); }
    const Array* ifArray() const { return std::get_if<Array>(&storage_); }
    const Object* ifObject() const { return std::get_if<Object>(&storage_); }
    Array* ifArray() { return std::get_if<Array>(&storage_); }
    Object* ifObject() { return std::get_if<Object>(&storage_); }

    friend bool operator==(const JsonValue&, const JsonValue&) = default;

private:
    template <class I>
    static std::int64_t checkedInteger(I i) {
        if constexpr (std::is_unsigned_v<I> && sizeof(I) >= sizeof(std::int64_t)) {
            if (i > static_cast<std::uint64_t>(INT64_MAX)) throw std::out_of_range("integer too large for JSON");
        }
        return static_cast<std::int64_t>(i);
    }

    // Order matches Type.
    std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, Array, Object> storage_;
};

std::string_view jsonTypeName(JsonValue::Type type);

} // namespace corvane
