/*
 * Holds the encodings that need more than one call: the payload wrapper, identifiers and
 * rectangles. Decoding goes through JsonReader, which throws on a wrong type, so the code here
 * only checks text form and element counts.
 */
#include "core/base/JsonCoding.hpp"

namespace corvane {

JsonValue jsonPayloadCase(std::string caseName, JsonValue payload) {
    JsonValue::Object inner;
    inner.emplace("_0", std::move(payload));
    JsonValue::Object outer;
    outer.emplace(std::move(caseName), std::move(inner));
    return outer;
}

Uuid JsonCoding<Uuid>::decode(const JsonReader& r) {
    // A value that is no string has already thrown in string(); the failure below is for malformed
    // text.
    if (auto u = Uuid::fromString(r.string())) return *u;
    r.fail("Attempted to decode a UUID from an invalid UUID string");
}

JsonValue JsonCoding<Rect>::encode(const Rect& r) {
    // Stored as given, not standardised.
    return JsonValue::Array{JsonValue::Array{r.origin.x, r.origin.y}, JsonValue::Array{r.size.width, r.size.height}};
}

Rect JsonCoding<Rect>::decode(const JsonReader& r) {
    const auto parts = r.elements();
    if (parts.size() < 2) r.fail("Expected a pair of pairs of numbers");
    // Like the platform's point and size, read two numbers and ignore the rest.
    const auto numbers = [](const JsonReader& part) {
        const auto inner = part.elements();
        // Fails on the inner reader, so the error path names the short pair, such as "[1]" for the
        // size.
        if (inner.size() < 2) part.fail("Expected a pair of numbers");
        return std::pair{inner[0].number(), inner[1].number()};
    };
    const auto [x, y] = numbers(parts[0]);
    const auto [w, h] = numbers(parts[1]);
    return Rect(x, y, w, h);
}

} // namespace corvane
