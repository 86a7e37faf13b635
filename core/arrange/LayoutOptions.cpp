/*
 * Converts the options to and from a JSON object; both directions must use the same three keys, or
 * saved options would no longer load.
 */
#include "core/arrange/LayoutOptions.hpp"

namespace corvane {

JsonValue JsonCoding<LayoutOptions>::encode(const LayoutOptions& o) {
    return JsonValue::Object{{"gap", o.gap}, {"padding", o.padding}, {"mainRatio", o.mainRatio}};
}

LayoutOptions JsonCoding<LayoutOptions>::decode(const JsonReader& r) {
    return LayoutOptions{
        .gap = r.decode<double>("gap"),
        .padding = r.decode<double>("padding"),
        .mainRatio = r.decode<double>("mainRatio"),
    };
}

} // namespace corvane
