/*
 * Draws a layout as a miniature of windows in a screen outline and builds the panel tile and the
 * drag image around that drawing. The diagram view, the tile and the drag image share
 * `paintLayoutDiagram`, so a layout has the same shape in all three. A tile paints from its
 * `Fields`, which `set` replaces as a whole, and its size hint adds up the same measures its
 * painting uses. A left press records a point, and a later move far enough from it turns the press
 * into a drag. For assistive technology, a factory wraps tiles in an interface whose actions run
 * the same click and edit code as the mouse.
 */
#include "app/layouts/qt/LayoutViews.hpp"

#include "app/panel/qt/SectionControls.hpp"
#include "app/panel/qt/Theme.hpp"

#include <QAccessibleWidget>
#include <QApplication>
#include <QDrag>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace corvane {

namespace {

QRectF qt(const Rect& r) { return QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height); }

// The size hint and the painting both use these measures, so a change here moves the two together.
constexpr double tilePadding = 6;
constexpr double tileRadius = 9;
constexpr double diagramHeight = 34;

// A tile as assistive technology sees it: a button that presses like a click,
// with an "Edit" action as its pencil has.
class LayoutTileAccessible final : public QAccessibleWidget {
public:
    explicit LayoutTileAccessible(LayoutTile* tile) : QAccessibleWidget(tile, QAccessible::Button) {}

    QStringList actionNames() const override { return {pressAction(), LayoutTile::editActionName}; }
    void doAction(const QString& name) override {
        // The cast holds because `tileAccessible` makes this interface only for an object it has
        // found to be a `LayoutTile`. A name that is neither action does nothing.
        auto* tile = static_cast<LayoutTile*>(widget());
        if (name == pressAction())
            tile->click();
        else if (name == LayoutTile::editActionName)
            tile->edit();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Qt offers objects of other classes to this factory too, and null leaves them to the other
// factories. The class name passed in is ignored: `LayoutTile` has no `Q_OBJECT`, so Qt reports
// the name of a base class. `dynamic_cast` tells tiles apart without that macro.
QAccessibleInterface* tileAccessible(const QString&, QObject* object) {
    auto* tile = dynamic_cast<LayoutTile*>(object);
    return tile ? new LayoutTileAccessible(tile) : nullptr;
}

} // namespace

void paintLayoutDiagram(QPainter& painter, const QRectF& bounds, const LayoutDiagram& diagram) {
    // The geometry is computed for a box at the origin, and the translation below puts it in
    // place. Save and restore keep that translation and the antialiasing hint from reaching what
    // the caller paints next.
    const auto g = diagram.geometry({bounds.width(), bounds.height()});
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(bounds.topLeft());
    const QRectF screen = qt(g.screen);
    painter.fillPath(Theme::roundedRect(screen, g.screenRadius), Theme::primary(LayoutDiagram::screenFillOpacity));
    Theme::strokeInside(painter, screen, g.screenRadius, Theme::primary(LayoutDiagram::screenOutlineOpacity),
                        LayoutDiagram::screenOutlineWidth);
    const QColor fill = g.accent ? Theme::accent(g.windowOpacity) : Theme::primary(g.windowOpacity);
    for (const Rect& window : g.windows) painter.fillPath(Theme::roundedRect(qt(window), g.windowRadius), fill);
    painter.restore();
}

LayoutDiagramView::LayoutDiagramView(LayoutDiagram diagram, QSize size, QWidget* parent)
    : QWidget(parent), diagram_(std::move(diagram)), size_(size) {
    // Clicks and hover pass through to whatever lies under the diagram, so it can sit on a button
    // without taking its presses.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LayoutDiagramView::setDiagram(LayoutDiagram diagram) {
    diagram_ = std::move(diagram);
    update();
}

void LayoutDiagramView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintLayoutDiagram(painter, QRectF(rect()), diagram_);
}

// ---- tile ----

LayoutTile::LayoutTile(Fields fields, std::function<void()> action, std::function<void()> onEdit,
                       QWidget* parent)
    : PanelButton(parent), fields_(std::move(fields)), onEdit_(std::move(onEdit)) {
    // A static local is initialized once, so the factory is installed with the first tile and not
    // again for later ones. The comma expression only gives the flag a value.
    [[maybe_unused]] static const bool accessible = (QAccessible::installFactory(tileAccessible), true);
    setAction(std::move(action));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without an edit action `edit_` stays null, so the code that shows or places the pencil tests
    // it first.
    if (onEdit_) {
        edit_ = new HoverIconButton(
            "pencil", "Edit layout", [this] { edit(); }, this);
        edit_->hide();
    }
    // There is one hover callback per button. Code that assigns its own, as `LayoutsSectionView`
    // does, replaces this one and has to show and hide the pencil itself.
    onHover = [this](bool) { updateEditButton(); };
    // The hotkey is read out after the title: "Desk" with the hotkey "F5" becomes "Desk, F5".
    setAccessibleName(fields_.hotkey ? fields_.title + ", " + *fields_.hotkey : fields_.title);
}

// Replaces what the tile shows, but neither its click action nor its edit action. Whether a tile
// has a pencil is settled in the constructor.
void LayoutTile::set(Fields fields) {
    fields_ = std::move(fields);
    setAccessibleName(fields_.hotkey ? fields_.title + ", " + *fields_.hotkey : fields_.title);
    update();
}

void LayoutTile::edit() const {
    if (onEdit_) onEdit_();
}

void LayoutTile::updateEditButton() {
    if (!edit_) return;
    edit_->setVisible(isHovering());
    edit_->raise();
}

QSize LayoutTile::sizeHint() const {
    const QFontMetricsF title(Theme::font(11, QFont::Medium));
    const QFontMetricsF hotkey(Theme::font(10));
    const double height = 2 * tilePadding + diagramHeight + 5 + title.height() + 1 + hotkey.height();
    return QSize(78, static_cast<int>(std::ceil(height)));
}

// At least 22 wide, 10 plus the padding on both sides, so a grid can squeeze tiles well below the
// preferred 78. Titles are elided to fit.
QSize LayoutTile::minimumSizeHint() const { return QSize(10 + 2 * static_cast<int>(tilePadding), sizeHint().height()); }

QPainterPath LayoutTile::hitShape() const { return Theme::roundedRect(QRectF(rect()), tileRadius); }

void LayoutTile::resizeEvent(QResizeEvent* event) {
    PanelButton::resizeEvent(event);
    if (edit_) {
        const QSize size = edit_->sizeHint();
        // The pencil is in no layout, so each resize places it again, 2 from the top and right
        // edges. In a tile 78 wide, a button 16 wide starts at x = 60.
        edit_->setGeometry(width() - size.width() - 2, 2, size.width(), size.height());
    }
}

void LayoutTile::paintButton(QPainter& painter) {
    const QRectF bounds(rect());
    if (fields_.focused) painter.fillPath(Theme::roundedRect(bounds, tileRadius), Theme::accent(0.12));
    const QRectF inner = bounds.adjusted(tilePadding, tilePadding, -tilePadding, -tilePadding);
    paintLayoutDiagram(painter, QRectF(inner.left(), inner.top(), inner.width(), diagramHeight),
                       LayoutDiagram(fields_.frames, fields_.focused, false));
    const QFont titleFont = Theme::font(11, QFont::Medium);
    const QFontMetricsF titleMetrics(titleFont);
    // The title starts at 6 + 34 + 5 = 45 from the top of the tile, and the hotkey line one pixel
    // below the title's height.
    double y = inner.top() + diagramHeight + 5;
    painter.setFont(titleFont);
    painter.setPen(Theme::primary());
    painter.drawText(QRectF(inner.left(), y, inner.width(), titleMetrics.height()), Qt::AlignCenter,
                     titleMetrics.elidedText(fields_.title, Qt::ElideRight, inner.width()));
    y += titleMetrics.height() + 1;
    const QFont hotkeyFont = Theme::font(10);
    painter.setFont(hotkeyFont);
    painter.setPen(Theme::tertiary());
    // A blank line keeps tiles without a hotkey as tall as the others.
    painter.drawText(QRectF(inner.left(), y, inner.width(), QFontMetricsF(hotkeyFont).height()), Qt::AlignCenter,
                     fields_.hotkey.value_or(" "));
}

void LayoutTile::mousePressEvent(QMouseEvent* event) {
    // The point is not cleared on release, so `mouseMoveEvent` also checks that the left button is
    // still down.
    if (event->button() == Qt::LeftButton) pressedAt_ = event->position().toPoint();
    PanelButton::mousePressEvent(event);
}

// The caller takes over the returned object. In a drag that is the `QDrag`, which owns its data.
QMimeData* LayoutTile::dragData() const {
    auto* data = new QMimeData;
    data->setText(fields_.dragPayload);
    return data;
}

QPixmap LayoutTile::dragImage() const {
    return layoutDragPreview(fields_.title, fields_.frames, devicePixelRatioF());
}

void LayoutTile::mouseMoveEvent(QMouseEvent* event) {
    // Distance is horizontal plus vertical travel: with a start distance of 10, moving 6 right and
    // 4 down begins the drag. Until then, and for a tile without a payload, moves go to the button
    // as usual.
    const bool dragging = pressedAt_ && (event->buttons() & Qt::LeftButton) && !fields_.dragPayload.isEmpty() &&
                          (event->position().toPoint() - *pressedAt_).manhattanLength() >=
                              QApplication::startDragDistance();
    if (!dragging) {
        PanelButton::mouseMoveEvent(event);
        return;
    }
    // Cleared before `exec`, which handles events until the drop, so a further move cannot start a
    // second drag from the same press.
    pressedAt_.reset();
    setDown(false); // a drag is not a click
    auto* drag = new QDrag(this);
    drag->setMimeData(dragData());
    const QPixmap image = dragImage();
    drag->setPixmap(image);
    // The pixmap's size is in device pixels and the hot spot in logical ones. An image 152 pixels
    // wide at ratio 2 gives 152 / 2 / 2 = 38, the middle of its 76 logical pixels.
    drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2) / image.devicePixelRatio());
    drag->exec(Qt::CopyAction);
}

QPixmap layoutDragPreview(const QString& title, const std::vector<Rect>& frames, qreal devicePixelRatio) {
    const QFont font = Theme::font(10.5, QFont::Medium);
    const QFontMetricsF metrics(font);
    const double diagramWidth = 64;
    const double diagramH = diagramWidth / LayoutDiagram::aspectRatio;
    // A short title leaves the width at 64 + 12 = 76, and a title wider than the diagram widens
    // the image instead of being elided.
    const double width = std::max(diagramWidth, metrics.horizontalAdvance(title)) + 12;
    const double height = diagramH + 4 + metrics.height() + 12;
    QPixmap pixmap(QSize(static_cast<int>(std::ceil(width * devicePixelRatio)),
                         static_cast<int>(std::ceil(height * devicePixelRatio))));
    // With the ratio set before the painter is opened, all drawing below is in logical units. The
    // transparent fill is needed because a new pixmap's content is undefined and the rounded
    // corners leave parts unpainted.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Theme::roundedRect(QRectF(0, 0, width, height), 9), Theme::windowBackground(0.92));
    paintLayoutDiagram(painter, QRectF((width - diagramWidth) / 2, 6, diagramWidth, diagramH),
                       LayoutDiagram(frames, true, false));
    painter.setFont(font);
    painter.setPen(Theme::primary());
    painter.drawText(QRectF(0, 6 + diagramH + 4, width, metrics.height()), Qt::AlignCenter, title);
    return pixmap;
}

} // namespace corvane
