/*
 * Turns JSON text into a JsonValue tree and reads typed values from it. parseJSON feeds nlohmann's
 * parse events to Builder, which keeps a stack of the containers still open; a closed container
 * goes into its parent, and the outermost one becomes the root. JsonReader then points into the
 * finished tree without copying it and extends a path at each step, so the tree must outlive its
 * readers. Failures in either stage surface as JsonDecodingError.
 */
#include "core/base/JsonReader.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

namespace corvane {

namespace {

constexpr std::size_t maximumDepth = 512;

// Builds a JsonValue from nlohmann's events. Keeps the first of duplicate
// keys (nlohmann's own DOM would keep the last) and sees each number's text,
// so an underflow to zero can be refused.
class Builder final : public nlohmann::json_sax<nlohmann::json> {
public:
    // Empty until the top-level value is complete.
    std::optional<JsonValue> root;
    // Set before a handler returns false, which stops the parser; parseJSON puts it in the
    // exception.
    std::string error;

    bool null() override { return put(JsonValue()); }
    bool boolean(bool b) override { return put(JsonValue(b)); }
    bool number_integer(number_integer_t i) override { return put(JsonValue(static_cast<std::int64_t>(i))); }
    // nlohmann reports non-negative integers here and negative ones above. Up to
    // 9223372036854775807 they are stored as signed, the one integer form JsonReader looks for.
    bool number_unsigned(number_unsigned_t u) override {
        if (u <= static_cast<number_unsigned_t>(INT64_MAX)) return put(JsonValue(static_cast<std::int64_t>(u)));
        // Fits no integer type a document uses; still a valid double.
        return put(JsonValue(static_cast<double>(u)));
    }
    bool number_float(number_float_t d, const string_t& text) override {
        // "1e-400" arrives as 0 but has the digit 1, so it is refused; "0.0" and "0e5" are true
        // zeros and pass.
        if (d == 0 && hasNonZeroDigit(text)) {
            error = "Number " + text + " is not representable";
            return false;
        }
        return put(JsonValue(static_cast<double>(d)));
    }
    bool string(string_t& s) override { return put(JsonValue(std::move(s))); }
    bool binary(binary_t&) override {
        error = "Unexpected binary value";
        return false;
    }
    bool start_object(std::size_t) override { return open(JsonValue::Object{}); }
    bool start_array(std::size_t) override { return open(JsonValue::Array{}); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        // Inside a dropped container the top frame is still the object around it, whose key state
        // must not change.
        if (skipping_ > 0) return true;
        Frame& f = stack_.back();
        // In {"a": 1, "a": 2} the second key only sets the flag; put() then drops the 2, and 1
        // stays.
        if (f.value.ifObject()->contains(k)) {
            f.skipNext = true;
        } else {
            f.pendingKey = std::move(k);
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        std::string message = e.what();
        // Drop nlohmann's "[json.exception.parse_error.101] " tag.
        if (!message.empty() && message.front() == '[') {
            const auto end = message.find("] ");
            if (end != std::string::npos) message.erase(0, end + 2);
        }
        error = message;
        return false;
    }

private:
    struct Frame {
        JsonValue value;
        // Set by key() and used up when the value is stored. For a nested container that is at its
        // close, so the key waits here while the child is built.
        std::string pendingKey;
        bool skipNext = false; // the next value belongs to a duplicate key
    };

    static bool hasNonZeroDigit(const std::string& text) {
        for (char c : text) {
            // Digits of the exponent don't count: the 5 in "0e5" leaves the number zero.
            if (c == 'e' || c == 'E') break;
            if (c >= '1' && c <= '9') return true;
        }
        return false;
    }

    // Whether the value now arriving belongs to a duplicate key (and is dropped).
    bool takeSkip() {
        if (stack_.empty() || !stack_.back().skipNext) return false;
        // Cleared at once, so that exactly one value is dropped for each repeated key.
        stack_.back().skipNext = false;
        return true;
    }

    bool put(JsonValue v) {
        if (skipping_ > 0 || takeSkip()) return true;
        if (stack_.empty()) {
            root = std::move(v);
            return true;
        }
        Frame& f = stack_.back();
        if (auto* array = f.value.ifArray()) {
            array->push_back(std::move(v));
        } else {
            // key() has already ruled out a duplicate, so this insertion adds a new member.
            f.value.ifObject()->emplace(std::move(f.pendingKey), std::move(v));
        }
        return true;
    }

    bool open(JsonValue container) {
        // A dropped container is counted, not stacked, until its matching close. For {"a": 1, "a":
        // [[2]]} skipping_ runs 1, 2, 1, 0, and the 2 is ignored by put().
        if (skipping_ > 0 || takeSkip()) {
            ++skipping_;
            return true;
        }
        // The 512th nested container still opens; the 513th ends the parse.
        if (stack_.size() >= maximumDepth) {
            error = "Too many nested arrays or objects";
            return false;
        }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC 12 at -O2 loses track of which variant member the moved Frame holds.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
        stack_.push_back(Frame{std::move(container), {}, false});
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        return true;
    }

    bool close() {
        if (skipping_ > 0) {
            --skipping_;
            return true;
        }
        JsonValue done = std::move(stack_.back().value);
        // Popped before put(), which must see the parent on top, or an empty stack when this was
        // the outermost container.
        stack_.pop_back();
        return put(std::move(done));
    }

    std::vector<Frame> stack_;
    std::size_t skipping_ = 0; // depth inside a dropped duplicate's container
};

std::string describe(const std::string& path) { return path.empty() ? "the top level" : "\"" + path + "\""; }

} // namespace

JsonValue parseJSON(std::string_view text) {
    Builder builder;
    bool ok = false;
    try {
        // Strict by default: anything but white space after the first value is an error.
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const nlohmann::json::exception& e) {
        builder.error = e.what();
    }
    if (!ok || !builder.root) {
        throw JsonDecodingError("The data isn't valid JSON: " +
                                (builder.error.empty() ? std::string("no value") : builder.error));
    }
    return std::move(*builder.root);
}

void JsonReader::fail(std::string_view message) const {
    throw JsonDecodingError(std::string(message) + " at " + describe(path_));
}

void JsonReader::typeMismatch(std::string_view expected) const {
    fail("Expected " + std::string(expected) + " but found " + std::string(jsonTypeName(value_->type())));
}

bool JsonReader::boolean() const {
    if (const bool* b = value_->ifBool()) return *b;
    typeMismatch("a boolean");
}

double JsonReader::number() const {
    if (const double* d = value_->ifNumber()) return *d;
    // Integers above 2^53 in size may be rounded by this conversion.
    if (const auto* i = value_->ifInteger()) return static_cast<double>(*i);
    typeMismatch("a number");
}

// The second half of integer(), for numbers not stored as integers: 8.0 and 1e2 pass, 8.5 fails.
// The range is checked by the caller.
double JsonReader::integralNumber() const {
    const double* d = value_->ifNumber();
    if (!d) typeMismatch("a number");
    if (!(std::trunc(*d) == *d)) fail("The number is not an integer");
    return *d;
}

const std::string& JsonReader::string() const {
    if (const auto* s = value_->ifString()) return *s;
    typeMismatch("a string");
}

// Each reader points at an element of the tree and carries its index: under "projects" the third
// has the path "projects[2]".
std::vector<JsonReader> JsonReader::elements() const {
    const auto* array = value_->ifArray();
    if (!array) typeMismatch("an array");
    std::vector<JsonReader> out;
    out.reserve(array->size());
    for (std::size_t i = 0; i < array->size(); ++i)
        out.emplace_back((*array)[i], path_ + "[" + std::to_string(i) + "]");
    return out;
}

const JsonValue::Object& JsonReader::object() const {
    if (const auto* o = value_->ifObject()) return *o;
    typeMismatch("an object");
}

JsonReader JsonReader::member(std::string_view key) const {
    const auto& o = object();
    const auto it = o.find(key);
    // Fails on this reader, so the path in the message is that of the object lacking the key.
    if (it == o.end()) fail("No value for the key \"" + std::string(key) + "\"");
    return JsonReader(it->second, path_.empty() ? std::string(key) : path_ + "." + std::string(key));
}

std::optional<JsonReader> JsonReader::memberIfPresent(std::string_view key) const {
    // Throws when this value is no object, so a wrong type isn't taken for an absent member.
    const auto& o = object();
    const auto it = o.find(key);
    if (it == o.end() || it->second.isNull()) return std::nullopt;
    return JsonReader(it->second, path_.empty() ? std::string(key) : path_ + "." + std::string(key));
}

// With known cases "a" and "b", {"a": {"_0": 1}, "x": 2} counts one and yields "a"; {"a": {}, "b":
// {}} counts two and {"x": 2} none, and both throw.
std::pair<std::string, JsonReader> JsonReader::payloadCase(std::initializer_list<std::string_view> knownCases) const {
    const auto& o = object();
    std::optional<std::string_view> found;
    int count = 0;
    for (std::string_view name : knownCases) {
        if (o.contains(name)) {
            found = name;
            ++count;
        }
    }
    // This error is the same text wherever the object stands.
    if (count != 1) throw JsonDecodingError("Invalid number of keys found, expected one.");
    JsonReader nested = member(*found);
    // Called only for its check: a payload that is no object fails here, under the case's own
    // path. Whether "_0" is present is left to the caller.
    nested.object();
    return {std::string(*found), nested};
}

} // namespace corvane
