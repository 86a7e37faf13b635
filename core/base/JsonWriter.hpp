// Writes a JsonValue as document text: pretty-printed with 2-space indents,
// "key" : value, keys in UTF-8 byte order, an empty array or object as
// "[" newline newline <indent> "]", "/" escaped as "\/", other control
// characters as \u00xx in lower-case hex, doubles in their shortest
// round-trip digits without a trailing ".0" (exponent form only above 2^53 or
// below 1e-4, e.g. 1e-05, 1e+16), no final newline.
#pragma once

#include "core/base/JsonValue.hpp"

#include <stdexcept>
#include <string>

namespace corvane {

// A value that JSON cannot hold, such as a non-finite number.
class JsonEncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws JsonEncodingError for NaN or an infinity anywhere in the value.
// Strings that are not valid UTF-8 are written with U+FFFD in place of the
// invalid bytes.
std::string writeJSON(const JsonValue& value);

// One double in the document form ("8", "0.6", "-0", "1e-05", "1e+16").
// Throws JsonEncodingError when it is not finite.
std::string formatJSONNumber(double value);

} // namespace corvane
