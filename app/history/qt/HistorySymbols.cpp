/*
 * Looks a symbol name up in a static table of SVG fragments, renders the fragment in black on a
 * transparent pixmap and then swaps the black for the wanted colour. An icon is put together from
 * four such pixmaps, one for each pairing of normal or disabled with a pixel ratio of 1 or 2.
 * Rendered images are not kept, so a call parses and draws its symbol afresh.
 */
#include "app/history/qt/HistorySymbols.hpp"

#include <QPainter>
#include <QSvgRenderer>

#include <map>
#include <string>

namespace corvane::HistorySymbols {

namespace {

// Drawn on a 20 x 20 grid in black; the colour comes in when tinting.
const std::map<std::string_view, std::string_view>& shapes() {
    // Built on the first call. The keys and fragments are views of string literals, which live as
    // long as the program, so the table owns no text.
    static const std::map<std::string_view, std::string_view> table{
        {"pause.circle",
         R"(<circle cx="10" cy="10" r="8.25"/><path d="M8 7v6M12 7v6" stroke-width="2"/>)"},
        {"record.circle", R"(<circle cx="10" cy="10" r="8.25"/><circle cx="10" cy="10" r="4.25" fill="#000"/>)"},
        {"trash",
         R"(<path d="M3.5 5.5h13M8 5.5V3.8h4v1.7M5.3 5.5l.9 10.6a1.3 1.3 0 0 0 1.3 1.2h5a1.3 1.3 0 0 0 1.3-1.2l.9-10.6M8.5 8.5v5.5M11.5 8.5v5.5"/>)"},
        {"doc.on.doc",
         R"(<rect x="3.5" y="6.5" width="9" height="11" rx="1.8"/><path d="M7 6.5V4.3a1.8 1.8 0 0 1 1.8-1.8h5.4a1.8 1.8 0 0 1 1.8 1.8v7.4a1.8 1.8 0 0 1-1.8 1.8h-1.7"/>)"},
        {"square.and.arrow.up",
         R"(<path d="M7 8H5.5A1.5 1.5 0 0 0 4 9.5v6A1.5 1.5 0 0 0 5.5 17h9a1.5 1.5 0 0 0 1.5-1.5v-6A1.5 1.5 0 0 0 14.5 8H13M10 12.5V2.7M6.9 5.6L10 2.5l3.1 3.1"/>)"},
        {"terminal", R"(<rect x="2.5" y="4" width="15" height="12" rx="2.2"/><path d="M6 8l2.5 2L6 12M10.5 12.5H14"/>)"},
        {"text.page.badge.magnifyingglass",
         R"(<path d="M11 17.5H5.5A1.5 1.5 0 0 1 4 16V3.5A1.5 1.5 0 0 1 5.5 2h6l4.5 4.5V9M11.5 2v4.5H16M6.8 7.5h2.7M6.8 10.5h3.5M6.8 13.5h2"/><circle cx="14" cy="14" r="2.6"/><path d="M16 16l2 2"/>)"},
        {"exclamationmark.triangle",
         R"(<path d="M10 2.8l7.8 13.7H2.2z"/><path d="M10 7.8v4"/><circle cx="10" cy="14.3" r="0.6" fill="#000"/>)"},
        {"exclamationmark.triangle.fill",
         R"(<path fill="#000" stroke-width="1" fill-rule="evenodd" d="M10 2.8l7.8 13.7H2.2zM9.2 7.6h1.6v4.6H9.2zM9.2 13.5h1.6v1.6H9.2z"/>)"},
        {"magnifyingglass", R"(<circle cx="8.5" cy="8.5" r="5.5"/><path d="M12.6 12.6l4.6 4.6"/>)"},
        {"info.circle", R"(<circle cx="10" cy="10" r="8.25"/><path d="M10 9v5"/><circle cx="10" cy="6.2" r="0.6" fill="#000"/>)"},
    };
    return table;
}

// A fragment inherits no fill and a stroke of 1.5 from the group, so a solid shape has to set its
// own fill, as the dot of "info.circle" does.
QByteArray svg(std::string_view body) {
    std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20"><g fill="none" stroke="#000" )"
                       R"(stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round">)";
    text += body;
    text += "</g></svg>";
    return QByteArray::fromStdString(text);
}

} // namespace

bool has(std::string_view name) {
    return shapes().count(name) > 0;
}

QPixmap pixmap(std::string_view name, const QColor& color, int pixels, qreal devicePixelRatio) {
    const auto found = shapes().find(name);
    if (found == shapes().end() || pixels <= 0) return {};
    // The side in device pixels: 15 at a ratio of 1.5 is 22.5, which rounds to 23.
    const int side = qRound(pixels * devicePixelRatio);
    QPixmap image(side, side);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer renderer(svg(found->second));
    renderer.render(&painter, QRectF(0, 0, side, side));
    // Everything drawn takes the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn multiplies the colour by the alpha already drawn, so antialiased edges stay soft
    // and a translucent colour gives a translucent symbol.
    painter.fillRect(image.rect(), color);
    painter.end();
    // Set only after painting. Were it set before, the painter would work in logical units and
    // scale the device-pixel side a second time.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QIcon icon(std::string_view name, const QColor& color, int pixels) {
    QIcon result;
    QColor faded = color;
    // Multiplied rather than set, so a colour that is already translucent fades further: 0.5
    // becomes 0.175.
    faded.setAlphaF(color.alphaF() * 0.35f);
    for (const qreal ratio : {1.0, 2.0}) {
        result.addPixmap(pixmap(name, color, pixels, ratio), QIcon::Normal);
        result.addPixmap(pixmap(name, faded, pixels, ratio), QIcon::Disabled);
    }
    return result;
}

} // namespace corvane::HistorySymbols
