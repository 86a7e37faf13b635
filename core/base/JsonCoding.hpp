// How each type reads and writes itself as JSON. Specialise JsonCoding<T>
// with
//     static JsonValue encode(const T&);
//     static T decode(const JsonReader&);   // throws JsonDecodingError
// next to the type. Built in here: bool, double, every integer type,
// std::string, Uuid (upper-case text), Date (seconds since 2001), Rect
// ([[x, y], [w, h]]; extra trailing elements are ignored), std::vector,
// std::set (written in ascending order, so files are stable; duplicates
// collapse on reading) and std::map from strings (an object).
#pragma once

#include "core/base/Date.hpp"
#include "core/base/Geometry.hpp"
#include "core/base/JsonReader.hpp"
#include "core/base/JsonValue.hpp"
#include "core/base/JsonWriter.hpp"
#include "core/base/Uuid.hpp"

#include <concepts>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {

template <class T>
JsonValue toJSON(const T& value) {
    return JsonCoding<T>::encode(value);
}

// Sets object[key] unless the optional is empty (absent optionals are left out).
template <class T>
void setIfPresent(JsonValue::Object& object, std::string key, const std::optional<T>& value) {
    if (value) object.insert_or_assign(std::move(key), toJSON(*value));
}

// {"caseName": {"_0": payload}}: an enumeration case that carries a value.
JsonValue jsonPayloadCase(std::string caseName, JsonValue payload);

template <>
struct JsonCoding<bool> {
    static JsonValue encode(bool b) { return b; }
    static bool decode(const JsonReader& r) { return r.boolean(); }
};

template <>
struct JsonCoding<double> {
    static JsonValue encode(double d) { return d; }
    static double decode(const JsonReader& r) { return r.number(); }
};

template <std::integral I>
    requires(!std::same_as<I, bool>)
struct JsonCoding<I> {
    static JsonValue encode(I i) { return JsonValue(i); }
    static I decode(const JsonReader& r) { return r.integer<I>(); }
};

template <>
struct JsonCoding<std::string> {
    static JsonValue encode(const std::string& s) { return s; }
    static std::string decode(const JsonReader& r) { return r.string(); }
};

template <>
struct JsonCoding<Uuid> {
    static JsonValue encode(const Uuid& u) { return u.uuidString(); }
    static Uuid decode(const JsonReader& r);
};

template <>
struct JsonCoding<Date> {
    static JsonValue encode(const Date& d) { return d.timeIntervalSinceReferenceDate; }
    static Date decode(const JsonReader& r) { return Date{r.number()}; }
};

template <>
struct JsonCoding<Rect> {
    static JsonValue encode(const Rect& r);
    static Rect decode(const JsonReader& r);
};

template <class T>
struct JsonCoding<std::vector<T>> {
    static JsonValue encode(const std::vector<T>& v) {
        JsonValue::Array a;
        a.reserve(v.size());
        for (const auto& e : v) a.push_back(toJSON(e));
        return a;
    }
    static std::vector<T> decode(const JsonReader& r) {
        std::vector<T> out;
        for (const auto& e : r.elements()) out.push_back(e.decode<T>());
        return out;
    }
};

template <class T>
struct JsonCoding<std::set<T>> {
    static JsonValue encode(const std::set<T>& s) {
        JsonValue::Array a;
        a.reserve(s.size());
        for (const auto& e : s) a.push_back(toJSON(e));
        return a;
    }
    static std::set<T> decode(const JsonReader& r) {
        std::set<T> out;
        for (const auto& e : r.elements()) out.insert(e.decode<T>());
        return out;
    }
};

template <class T>
struct JsonCoding<std::map<std::string, T>> {
    static JsonValue encode(const std::map<std::string, T>& m) {
        JsonValue::Object o;
        for (const auto& [k, v] : m) o.emplace(k, toJSON(v));
        return o;
    }
    static std::map<std::string, T> decode(const JsonReader& r) {
        std::map<std::string, T> out;
        for (const auto& [k, v] : r.object()) out.emplace(k, r.member(k).template decode<T>());
        return out;
    }
};

} // namespace corvane
