/*
 * Checks the JSON layer in both directions: values to exact text, text to values, and typed
 * decoding on top. Writing goes from a JsonValue through writeJSON to one fixed layout. Reading
 * goes from parseJSON to a JsonValue, which a JsonReader then walks while keeping track of the
 * path for its error messages. Most tests are tables of literal input and expected outcome, and
 * the last one joins the two directions by writing generated documents and reading them back.
 */
#include "core/base/JsonCoding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(JsonWriter, NumberForms) {
    struct Case {
        double value;
        const char* text;
    };
    // Each number gets the shortest digits that read back to the same double, so 0.1 + 0.2 needs
    // seventeen of them. Whole numbers are written plainly up to 9007199254740992, which is 2 to
    // the power 53, and with an exponent beyond it. Small values switch to an exponent below
    // 0.0001. Negative zero keeps its sign.
    const Case cases[] = {
        {8, "8"},
        {0.6, "0.6"},
        {-0.0, "-0"},
        {0.0, "0"},
        {0.0001, "0.0001"},
        {1e-05, "1e-05"},
        {0.00012345, "0.00012345"},
        {1.2345e-05, "1.2345e-05"},
        {1000000, "1000000"},
        {9007199254740992, "9007199254740992"},
        {9007199254740994, "9.007199254740994e+15"},
        {1e16, "1e+16"},
        {-1e16, "-1e+16"},
        {757382400.123456, "757382400.123456"},
        {1.0 / 3, "0.3333333333333333"},
        {-458.5, "-458.5"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456789012345.6, "123456789012345.6"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatJSONNumber(c.value), c.text) << c.text;
    // JSON has no notation for NaN or infinity, so these throw instead of producing text that no
    // parser would accept.
    EXPECT_THROW(formatJSONNumber(std::numeric_limits<double>::quiet_NaN()), JsonEncodingError);
    EXPECT_THROW(formatJSONNumber(-std::numeric_limits<double>::infinity()), JsonEncodingError);
}

TEST(JsonWriter, GoldenTexts) {
    struct Case {
        JsonValue value;
        const char* text;
    };
    // Explicit lengths are given where the text holds a NUL or must be cut exactly. Control
    // characters below 0x20 are escaped, while 0x7F and valid UTF-8 pass through as they are. The
    // literal after \xFF is split because the letter b would otherwise be read as another hex
    // digit. Keys are sorted by byte, so B comes before a, and a before the accented letter. Empty
    // arrays and objects still take a blank line between their brackets.
    const Case cases[] = {
        {JsonValue::Array{}, "[\n\n]"},
        {JsonValue::Object{}, "{\n\n}"},
        {JsonValue(), "null"},
        {JsonValue("~/src/x"), "\"~\\/src\\/x\""},
        {JsonValue(std::string("a\"b\\c\b\f\n\r\t\x01\x1f\x7f", 13)), "\"a\\\"b\\\\c\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\""},
        {JsonValue(std::string("\0", 1)), "\"\\u0000\""},
        {JsonValue("\xE2\x80\xA8 \xE2\x97\x90 \xC3\xA9"), "\"\xE2\x80\xA8 \xE2\x97\x90 \xC3\xA9\""},
        // Invalid UTF-8 is written as U+FFFD so the document can be read back.
        {JsonValue("a\xFF" "b\xE2\x80"), "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\""},
        {JsonValue(std::int64_t{-42}), "-42"},
        {JsonValue(std::uint32_t{4294967295u}), "4294967295"},
        {JsonValue(8.0), "8"},
        {JsonValue::Object{{"b", 1}, {"a", JsonValue::Array{}}, {"B", true}, {"\xC3\xA9", false}},
         "{\n  \"B\" : true,\n  \"a\" : [\n\n  ],\n  \"b\" : 1,\n  \"\xC3\xA9\" : false\n}"},
        {JsonValue::Object{{"windows", JsonValue::Array{4242, JsonValue::Object{{"frame", toJSON(Rect(8, 33, 708, 859))},
                                                                                {"isMinimized", false}}}},
                           {"x/y", JsonValue::Object{}}},
         "{\n"
         "  \"windows\" : [\n"
         "    4242,\n"
         "    {\n"
         "      \"frame\" : [\n"
         "        [\n"
         "          8,\n"
         "          33\n"
         "        ],\n"
         "        [\n"
         "          708,\n"
         "          859\n"
         "        ]\n"
         "      ],\n"
         "      \"isMinimized\" : false\n"
         "    }\n"
         "  ],\n"
         "  \"x\\/y\" : {\n"
         "\n"
         "  }\n"
         "}"},
    };
    for (const auto& c : cases) EXPECT_EQ(writeJSON(c.value), c.text);
    // One bad number deep inside a document makes the whole write fail, so no partial text is
    // returned.
    EXPECT_THROW(writeJSON(JsonValue::Array{1, JsonValue::Object{{"x", std::nan("")}}}), JsonEncodingError);
}

TEST(JsonReader, ParsesWithFirstDuplicateWinning) {
    // Repeated keys are ignored after their first appearance, at the top level and in nested
    // objects. If the last one won, b would be an empty array and the lookup of c would throw.
    const JsonValue v = parseJSON(R"({"a": 1, "b": {"c": [1, 2]}, "a": 2, "b": [], "d": {"e": 1, "e": {"f": [[]]}}})");
    const JsonReader r(v);
    EXPECT_EQ(r.decode<int>("a"), 1);
    EXPECT_EQ(r.member("b").decode<std::vector<int>>("c"), (std::vector<int>{1, 2}));
    EXPECT_EQ(r.member("d").decode<int>("e"), 1);
    // Five members are written, but only a, b and d are distinct.
    EXPECT_EQ(r.object().size(), 3u);
}

TEST(JsonReader, RejectsInvalidText) {
    // Besides broken syntax, this covers numbers a double cannot hold. 1e400 overflows, and 1e-400
    // would silently become zero, so both are refused. Invalid UTF-8 and a lone surrogate escape
    // are refused as well, although the writer replaces bad bytes. Text after the first value is
    // an error too.
    const char* bad[] = {
        "", "   ", "{", "[1,]", "{\"a\" 1}", "nul", "01", "1e400", "-1e400", "1e-400", "0.000e-999999x",
        "{} {}", "\"\xFF\"", "\"\\ud800\"", "[1] x",
    };
    for (const char* text : bad) EXPECT_THROW(parseJSON(text), JsonDecodingError) << text;
    // Zero written as a tiny number is still zero.
    EXPECT_EQ(JsonReader(parseJSON("0e-400")).number(), 0);
    // Deep nesting is refused rather than recursed into.
    EXPECT_THROW(parseJSON(std::string(100000, '[')), JsonDecodingError);
    // 500 levels must still parse, so the depth limit lies somewhere between that and the 100000
    // refused above.
    EXPECT_NO_THROW(parseJSON(std::string(500, '[') + std::string(500, ']')));
}

TEST(JsonReader, ScalarsAreNeverConverted) {
    struct Case {
        const char* text;
        bool isBool, isNumber, isString;
    };
    // Each text may satisfy at most one of the three accessors. 0 and 1 are not booleans, "8" is
    // not a number, and null and [8] satisfy none of them.
    const Case cases[] = {
        {"true", true, false, false}, {"0", false, true, false},     {"1", false, true, false},
        {"\"8\"", false, false, true}, {"null", false, false, false}, {"[8]", false, false, false},
        {"1.5e3", false, true, false},
    };
    for (const auto& c : cases) {
        const JsonValue v = parseJSON(c.text);
        const JsonReader r(v);
        if (c.isBool) EXPECT_NO_THROW(r.boolean()) << c.text; else EXPECT_THROW(r.boolean(), JsonDecodingError) << c.text;
        if (c.isNumber) EXPECT_NO_THROW(r.number()) << c.text; else EXPECT_THROW(r.number(), JsonDecodingError) << c.text;
        if (c.isString) EXPECT_NO_THROW(r.string()) << c.text; else EXPECT_THROW(r.string(), JsonDecodingError) << c.text;
    }
}

TEST(JsonReader, IntegersOnlyWhenExactAndInRange) {
    struct Case {
        const char* text;
        bool asInt64, asUInt32, asUInt16, asUInt8;
    };
    // Numbers written as plain integers are checked exactly over the full range of the target
    // type. Those with a point or an exponent pass only if they are whole and smaller in magnitude
    // than 2 to the power 53. From there on a double no longer identifies one integer:
    // 9007199254740993.0 would be read as 9007199254740992. That is why 9007199254740991.0 is
    // accepted, while 9007199254740992.0 and 1e18 are not.
    const Case cases[] = {
        {"8", true, true, true, true},
        {"8.0", true, true, true, true},
        {"1e2", true, true, true, true},
        {"-0.0", true, true, true, true},
        {"8.5", false, false, false, false},
        {"-1", true, false, false, false},
        {"255", true, true, true, true},
        {"256", true, true, true, false},
        {"65535", true, true, true, false},
        {"65536", true, true, false, false},
        {"4294967295", true, true, false, false},
        {"4294967296", true, false, false, false},
        {"9223372036854775807", true, false, false, false},
        {"9223372036854775808", false, false, false, false},
        {"9.3e18", false, false, false, false},
        {"-9223372036854775808", true, false, false, false},
        {"-9.3e18", false, false, false, false},
        {"-9223372036854775809", false, false, false, false}, // not read as the nearest double
        {"9007199254740991.0", true, false, false, false},
        {"9007199254740992.0", false, false, false, false},
        {"9007199254740993.0", false, false, false, false},
        {"1e18", false, false, false, false},
        {"1e-400", false, false, false, false},
        {"true", false, false, false, false},
        {"\"8\"", false, false, false, false},
    };
    for (const auto& c : cases) {
        // Declared outside the try block because the reader created after it still needs the
        // value.
        JsonValue v;
        try {
            v = parseJSON(c.text);
        } catch (const JsonDecodingError&) {
            // Text that does not parse at all, such as 1e-400, counts as a refusal, and the row
            // must then expect one.
            EXPECT_FALSE(c.asInt64) << c.text;
            continue;
        }
        const JsonReader r(v);
        // Turns a decoding error into false so that it can be compared with the table. Another
        // kind of exception would pass through and fail the test.
        const auto ok = [&](auto f) {
            try {
                f();
                return true;
            } catch (const JsonDecodingError&) {
                return false;
            }
        };
        EXPECT_EQ(ok([&] { r.integer<std::int64_t>(); }), c.asInt64) << c.text;
        EXPECT_EQ(ok([&] { r.integer<std::uint32_t>(); }), c.asUInt32) << c.text;
        EXPECT_EQ(ok([&] { r.integer<std::uint16_t>(); }), c.asUInt16) << c.text;
        EXPECT_EQ(ok([&] { r.integer<std::uint8_t>(); }), c.asUInt8) << c.text;
    }
    EXPECT_EQ(JsonReader(parseJSON("8.0")).integer<int>(), 8);
    // The smallest 64-bit integer has a magnitude one greater than the largest, so reading the
    // digits as a positive number and negating them would overflow.
    EXPECT_EQ(JsonReader(parseJSON("-9223372036854775808")).integer<std::int64_t>(), INT64_MIN);
}

// Three degrees of strictness. decode needs a present value of the right type. decodeIfPresent
// treats a missing member and null alike, but still throws on a wrong type. decodeLenient returns
// the fallback for null and for a wrong type.
TEST(JsonReader, StrictOptionalAndLenientMembers) {
    const JsonValue v = parseJSON(R"({"n": 4, "s": "x", "z": null, "bad": "4"})");
    const JsonReader r(v);
    EXPECT_EQ(r.decode<double>("n"), 4);
    EXPECT_THROW(r.decode<double>("missing"), JsonDecodingError);
    EXPECT_THROW(r.decode<double>("z"), JsonDecodingError);
    EXPECT_THROW(r.decode<double>("bad"), JsonDecodingError);
    EXPECT_EQ(r.decodeIfPresent<double>("missing"), std::nullopt);
    EXPECT_EQ(r.decodeIfPresent<double>("z"), std::nullopt);
    EXPECT_THROW(r.decodeIfPresent<double>("bad"), JsonDecodingError);
    EXPECT_EQ(r.decodeLenient<double>("bad", 7), 7);
    EXPECT_EQ(r.decodeLenient<double>("z", 7), 7);
    EXPECT_EQ(r.decodeLenient<double>("n", 7), 4);
    // The lenience covers the member, not its container: asking an array for a key still throws.
    EXPECT_THROW(JsonReader(parseJSON("[]")).decodeLenient<double>("n", 7), JsonDecodingError);
}

TEST(JsonReader, ErrorsNameThePath) {
    const JsonValue v = parseJSON(R"({"layout": {"gap": "8"}, "list": [1, "x"]})");
    const JsonReader r(v);
    try {
        // The reader returned by member carries the path it came from, so the message can say
        // layout.gap and not just gap.
        r.member("layout").decode<double>("gap");
        FAIL();
    } catch (const JsonDecodingError& e) {
        EXPECT_STREQ(e.what(), "Expected a number but found a string at \"layout.gap\"");
    }
    try {
        // Elements are counted from zero, so the string in second place is reported as list[1].
        r.decode<std::vector<int>>("list");
        FAIL();
    } catch (const JsonDecodingError& e) {
        EXPECT_STREQ(e.what(), "Expected a number but found a string at \"list[1]\"");
    }
    try {
        // For a missing key the message gives the key and the place that was searched, because
        // there is no value whose path could be named.
        r.member("nope");
        FAIL();
    } catch (const JsonDecodingError& e) {
        EXPECT_STREQ(e.what(), "No value for the key \"nope\" at the top level");
    }
}

TEST(JsonCoding, UuidsDatesRectanglesAndCollections) {
    const JsonValue v = parseJSON(R"({
        "upper": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
        "lower": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f",
        "braced": "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",
        "date": 757382400.5,
        "rect": [[8, 33.5], [-708, 859, 99]],
        "flat": [0, 0, 1, 1],
        "short": [[0, 0], [1]],
        "set": ["b", "a", "b"],
        "map": {"k": 1, "j": 2}
    })");
    const JsonReader r(v);
    // Identifiers are read without regard to case and written in upper case, so a document with
    // lower-case ones changes its spelling when it is saved again.
    EXPECT_EQ(r.decode<Uuid>("lower"), r.decode<Uuid>("upper"));
    EXPECT_EQ(toJSON(r.decode<Uuid>("lower")), JsonValue("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_THROW(r.decode<Uuid>("braced"), JsonDecodingError);
    EXPECT_EQ(r.decode<Date>("date"), Date{757382400.5});

    const Rect rect = r.decode<Rect>("rect");
    EXPECT_EQ(rect.size.width, -708); // stored as given, not standardised
    EXPECT_EQ(rect.origin.y, 33.5);
    // A rectangle is a pair of arrays, origin first and size second. Four numbers in one flat
    // array are refused, and so is a pair with a number missing.
    EXPECT_THROW(r.decode<Rect>("flat"), JsonDecodingError);
    EXPECT_THROW(r.decode<Rect>("short"), JsonDecodingError);
    // The extra 99 in the size array was ignored on reading, so it does not appear when the
    // rectangle is written.
    EXPECT_EQ(writeJSON(toJSON(rect)), "[\n  [\n    8,\n    33.5\n  ],\n  [\n    -708,\n    859\n  ]\n]");

    const auto set = r.decode<std::set<std::string>>("set");
    EXPECT_EQ(set, (std::set<std::string>{"a", "b"}));
    // The elements are ordered as numbers. Sorted as text, 10 and 100 would come before 9.
    EXPECT_EQ(writeJSON(toJSON(std::set<std::uint32_t>{10, 9, 100})), "[\n  9,\n  10,\n  100\n]");
    const auto map = r.decode<std::map<std::string, int>>("map");
    EXPECT_EQ(map, (std::map<std::string, int>{{"j", 2}, {"k", 1}}));
}

TEST(JsonCoding, PayloadCases) {
    // A case with a value is an object whose key names the case, wrapping another object that
    // holds the value under _0.
    EXPECT_EQ(writeJSON(jsonPayloadCase("preset", "columns")), "{\n  \"preset\" : {\n    \"_0\" : \"columns\"\n  }\n}");
    // The unknown key is skipped, since only the names passed to payloadCase are looked for.
    const JsonValue good = parseJSON(R"({"preset": {"_0": "rows"}, "unknown": 1})");
    const auto [name, inner] = JsonReader(good).payloadCase({"preset", "saved"});
    EXPECT_EQ(name, "preset");
    EXPECT_EQ(inner.decode<std::string>("_0"), "rows");
    // Exactly one known name must be present with an object as its value. Refused here are no
    // name, two names, an unknown name alone, a bare string as the payload, and a top level that
    // is not an object.
    for (const char* bad : {R"({})", R"({"preset": {"_0": "rows"}, "saved": {"_0": "x"}})", R"({"other": {}})",
                            R"({"preset": "rows"})", R"("preset")"})
        EXPECT_THROW(JsonReader(parseJSON(bad)).payloadCase({"preset", "saved"}), JsonDecodingError) << bad;
}

TEST(JsonCoding, RandomDocumentsRoundTrip) {
    // Whatever the writer produces, the reader reads back to the same value.
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    // A xorshift generator with a fixed start gives the same documents on every run, so a failure
    // can be repeated. The state must not be zero, because it would then stay zero.
    const auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    // Held in a std::function so that the lambda can call itself by name.
    const std::function<JsonValue(int)> make = [&](int depth) -> JsonValue {
        // Beyond depth 3 only the five scalar kinds can be drawn, so the nesting comes to an end.
        switch (next() % (depth > 3 ? 5 : 7)) {
        case 0: return JsonValue(next() % 2 == 0);
        // The random shift of 0 to 63 bits yields small and large integers alike. Without it
        // nearly all would be close to full size.
        case 1: return JsonValue(static_cast<std::int64_t>(next()) >> (next() % 64));
        case 2: {
            double d;
            // Random bits copied into a double reach very small, very large and negative values.
            // NaN and infinity are swapped for 0.5 because the writer refuses them.
            const std::uint64_t bits = next();
            std::memcpy(&d, &bits, sizeof d);
            return std::isfinite(d) ? JsonValue(d) : JsonValue(0.5);
        }
        case 3: {
            std::string s;
            // Only bytes 0 to 127 are used, NUL and control characters included. Random higher
            // bytes would mostly be invalid UTF-8, which the writer replaces, so the string would
            // not come back unchanged.
            for (std::uint64_t n = next() % 12; n > 0; --n) s.push_back(static_cast<char>(next() % 128));
            return s;
        }
        case 4: return JsonValue();
        case 5: {
            JsonValue::Array a;
            for (std::uint64_t n = next() % 4; n > 0; --n) a.push_back(make(depth + 1));
            return a;
        }
        default: {
            JsonValue::Object o;
            for (std::uint64_t n = next() % 4; n > 0; --n) o.emplace(std::to_string(next() % 100), make(depth + 1));
            return o;
        }
        }
    };
    for (int i = 0; i < 500; ++i) {
        const JsonValue v = make(0);
        const JsonValue back = parseJSON(writeJSON(v));
        // Integral doubles come back as integers; compare through the text.
        EXPECT_EQ(writeJSON(back), writeJSON(v));
    }
}

} // namespace
} // namespace corvane
