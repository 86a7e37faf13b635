/*
 * Maps a type tag to a phrase that already has its article; integer and number share one wording
 * because JSON text has a single number type.
 */
#include "core/base/JsonValue.hpp"

namespace corvane {

std::string_view jsonTypeName(JsonValue::Type type) {
    switch (type) {
    case JsonValue::Type::null: return "null";
    case JsonValue::Type::boolean: return "a boolean";
    case JsonValue::Type::integer:
    case JsonValue::Type::number: return "a number";
    case JsonValue::Type::string: return "a string";
    case JsonValue::Type::array: return "an array";
    case JsonValue::Type::object: return "an object";
    }
    // Reached only by a tag outside the enumeration, since every enumerator returns above.
    return "a value";
}

} // namespace corvane
