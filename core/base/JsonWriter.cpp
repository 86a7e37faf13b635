/*
 * Serialises a JsonValue by recursive descent into one string that the helpers append to.
 * writeJSON starts at nesting level 0; appendValue picks a branch by type tag and calls itself one
 * level deeper for array elements and object members. Strings and keys share one escaping routine.
 * Doubles go through formatJSONNumber, whose exception for a non-finite value leaves writeJSON
 * too, so no partial text is returned.
 */
#include "core/base/JsonWriter.hpp"

#include "core/base/Unicode.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace corvane {

namespace {

// Up to this magnitude a double can hold every integer exactly. The test in formatJSONNumber is
// strict, so 2^53 itself is still written in full.
constexpr double twoToThe53 = 9007199254740992.0;

void appendString(std::string& out, std::string_view raw) {
    // Owns the repaired bytes while text views them, so it must live as long as text. Valid input
    // leaves it empty and is not copied.
    std::string repaired;
    std::string_view text = raw;
    if (!isValidUtf8(raw)) {
        repaired = repairedUtf8(raw);
        text = repaired;
    }
    out.push_back('"');
    // Reading bytes as unsigned keeps those of multi-byte sequences at 0x80 or above, so they are
    // copied unchanged. As negative chars they would pass the test for control characters.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
}

void indent(std::string& out, int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); }

void appendValue(std::string& out, const JsonValue& value, int level) {
    switch (value.type()) {
    case JsonValue::Type::null: out += "null"; return;
    // The type tag has selected the branch, so the matching accessor cannot return null here or in
    // the cases below.
    case JsonValue::Type::boolean: out += *value.ifBool() ? "true" : "false"; return;
    case JsonValue::Type::integer: out += std::to_string(*value.ifInteger()); return;
    case JsonValue::Type::number: out += formatJSONNumber(*value.ifNumber()); return;
    case JsonValue::Type::string: appendString(out, *value.ifString()); return;
    case JsonValue::Type::array: {
        const auto& array = *value.ifArray();
        out += "[\n";
        for (std::size_t i = 0; i < array.size(); ++i) {
            if (i > 0) out += ",\n";
            indent(out, level + 1);
            appendValue(out, array[i], level + 1);
        }
        out.push_back('\n');
        indent(out, level);
        out.push_back(']');
        return;
    }
    case JsonValue::Type::object: {
        const auto& object = *value.ifObject();
        out += "{\n";
        bool first = true;
        for (const auto& [key, member] : object) {
            if (!first) out += ",\n";
            first = false;
            indent(out, level + 1);
            appendString(out, key);
            out += " : ";
            appendValue(out, member, level + 1);
        }
        out.push_back('\n');
        indent(out, level);
        out.push_back('}');
        return;
    }
    }
}

} // namespace

std::string formatJSONNumber(double value) {
    if (!std::isfinite(value)) throw JsonEncodingError("Unable to encode a non-finite number in JSON");
    // Negative zero compares equal to 0 as well, so only the sign bit tells the two apart.
    if (value == 0) return std::signbit(value) ? "-0" : "0";

    // Shortest round-trip digits, in d.ddde±xx form.
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(result.ptr - buf));
    const std::size_t e = sci.find('e');
    // Collects the significant digits without sign or point: -125 arrives as "-1.25e+02" and
    // becomes digits "125", negative true and exponent 2.
    std::string digits;
    bool negative = false;
    for (char c : sci.substr(0, e)) {
        if (c == '-')
            negative = true;
        else if (c != '.')
            digits.push_back(c);
    }
    // The copy supplies the terminating null that atoi needs and that the view into buf lacks.
    const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());

    std::string out = negative ? "-" : "";
    // Exponent -4 still takes the decimal form, so 0.0001 is written out while 0.00001 becomes
    // "1e-05".
    if (exponent < -4 || std::fabs(value) > twoToThe53) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        char exp[16];
        std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp;
    } else if (exponent >= 0) {
        // The point belongs after exponent + 1 digits. 1200 has digits "12" and needs four, so two
        // zeros are added; 12.5 has digits "125" and needs two, giving "12.5".
        const std::size_t integerDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= integerDigits) {
            out += digits;
            out.append(integerDigits - digits.size(), '0');
        } else {
            out.append(digits, 0, integerDigits);
            out.push_back('.');
            out.append(digits, integerDigits);
        }
    } else {
        out += "0.";
        // The first significant digit sits at decimal place -exponent, so one zero fewer precedes
        // it: 0.05 has exponent -2 and gets one zero.
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    }
    return out;
}

std::string writeJSON(const JsonValue& value) {
    std::string out;
    appendValue(out, value, 0);
    return out;
}

} // namespace corvane
