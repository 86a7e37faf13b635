/*
 * Paints the section headers, disclosure rows and round buttons of the panel. A section header
 * lays out a title button, a stretch and the optional text and plus button; the title is a class
 * local to these lines, so the header stores it as a plain button and casts it back when the
 * chevron is asked for or turned. Clicks only run the caller's closures: the expanded state
 * changes when the caller reports it through setExpanded() or set(). Widths are added up from the
 * same gaps that the painting uses, so the two have to be changed together.
 */
#include "app/panel/qt/SectionControls.hpp"

#include "app/panel/qt/PanelMotion.hpp"
#include "app/panel/qt/SymbolIcons.hpp"
#include "app/panel/qt/Theme.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace corvane {

namespace SectionTint {

QColor projects() {
    return QColor::fromRgbF(0.80f, 0.55f, 0.30f);
}
QColor layouts() {
    return Theme::indigo();
}
QColor available() {
    return QColor::fromRgbF(0.25f, 0.60f, 0.50f);
}
QColor open() {
    return QColor::fromRgbF(0.28f, 0.50f, 0.84f);
}
QColor closed() {
    return QColor::fromRgbF(0.76f, 0.40f, 0.54f);
}
QColor destructive() {
    return QColor::fromRgbF(0.80f, 0.35f, 0.33f);
}

} // namespace SectionTint

namespace {

// Half the width as corner radius gives a true circle only for square bounds, such as the fixed 18
// by 18 of RoundButton.
QPainterPath circle(const QRectF& bounds) {
    return Theme::roundedRect(bounds, bounds.width() / 2);
}

// Multiplies the alpha the colour already has: an opaque tint at 0.15 ends at 0.15, a half
// transparent one at 0.075.
QColor withAlpha(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// Turns the symbol about the centre of its bounds, clockwise for positive degrees. The save and
// restore keep the rotation away from whatever the caller paints next.
void paintChevron(QPainter& painter, const QString& name, const QRectF& bounds, double points, double degrees,
                  const QColor& color) {
    painter.save();
    painter.translate(bounds.center());
    painter.rotate(degrees);
    painter.translate(-bounds.center());
    SymbolIcons::paint(painter, name, bounds, points, color);
    painter.restore();
}

// The title part of a section header: no press effect; clickable only when
// the header is collapsible.
class HeaderTitle final : public PanelButton {
public:
    // The turn begins at its final value, 1 for an expanded section and 0 otherwise, so a new
    // header shows its state without an opening motion.
    HeaderTitle(const PanelSectionHeader::Fields& fields, QWidget* parent)
        : PanelButton(parent, false), icon_(fields.icon), tint_(fields.tint), disclosure_(fields.disclosure),
          turn_(new MotionValue(this, PanelMotion::spring(), PanelMotion::springMs(),
                                fields.disclosure.value_or(false) ? 1 : 0, [this](double) { update(); })) {
        setText(fields.title);
        setAccessibleName(fields.title);
        setAccessibleDescription(!disclosure_ ? QString() : *disclosure_ ? "Expanded" : "Collapsed");
        // A header that cannot collapse lets the mouse through to the widget beneath, so it
        // neither hovers nor clicks.
        setAttribute(Qt::WA_TransparentForMouseEvents, !disclosure_);
        if (disclosure_) setAction(fields.onToggle);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Only a collapsible header turns its chevron.
    void setExpanded(bool expanded, bool animated) {
        if (!disclosure_) return;
        disclosure_ = expanded;
        setAccessibleDescription(expanded ? "Expanded" : "Collapsed");
        // While the title is not visible the chevron takes its new position without animation,
        // even if the caller asked for one.
        turn_->moveTo(expanded ? 1 : 0, animated && isVisible());
    }
    double chevronDegrees() const { return 90 * turn_->value(); }

    QSize sizeHint() const override {
        // Icon 18, gap 6, title, then gap 6 and the chevron if there is one. A title 60 wide with
        // a chevron of 10 needs 100. The upper-cased text is measured because that is what gets
        // painted, while text() keeps the caller's spelling.
        double width = 18 + 6 + QFontMetricsF(titleFont()).horizontalAdvance(text().toUpper());
        if (disclosure_) width += 6 + SymbolIcons::side(8);
        return QSize(static_cast<int>(std::ceil(width)), 18);
    }

protected:
    void paintButton(QPainter& painter) override {
        const QRectF square(0, (height() - 18) / 2.0, 18, 18);
        painter.fillPath(Theme::roundedRect(square, 5), withAlpha(tint_, 0.15));
        SymbolIcons::paint(painter, icon_, square, 9.5, tint_);
        const QString title = text().toUpper();
        const QFont font = titleFont();
        const double titleWidth = QFontMetricsF(font).horizontalAdvance(title);
        painter.setFont(font);
        painter.setPen(Theme::secondary());
        // The 24 is the icon's 18 plus the gap of 6, as in sizeHint().
        painter.drawText(QRectF(24, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
        if (disclosure_) {
            const double side = SymbolIcons::side(8);
            // For a title 60 wide the chevron begins at 24 + 60 + 6 = 90.
            const QRectF chevron(24 + titleWidth + 6, (height() - side) / 2, side, side);
            paintChevron(painter, "chevron.right", chevron, 8, chevronDegrees(), Theme::tertiary());
        }
    }

private:
    static QFont titleFont() { return Theme::font(10.5, QFont::DemiBold, 0.6); }

    QString icon_;
    QColor tint_;
    std::optional<bool> disclosure_;
    MotionValue* turn_; // 0 pointing right ... 1 pointing down
};

} // namespace

// The help text doubles as the accessible name, since the button shows no title of its own.
RoundButton::RoundButton(const QString& help, std::function<void()> action, QWidget* parent)
    : PanelButton(parent) {
    setToolTip(help);
    setAccessibleName(help);
    setAction(std::move(action));
    setFixedSize(18, 18);
}

QPainterPath RoundButton::hitShape() const {
    return circle(QRectF(rect()));
}

SmallPlusButton::SmallPlusButton(const QString& label, std::function<void()> action, QWidget* parent)
    : RoundButton(label, std::move(action), parent) {}

void SmallPlusButton::paintButton(QPainter& painter) {
    const QRectF bounds(rect());
    painter.fillPath(circle(bounds), isHovering() ? Theme::accent(0.16) : Theme::primary(0.07));
    SymbolIcons::paint(painter, "plus", bounds, 9, isHovering() ? Theme::accent() : Theme::secondary());
}

HoverIconButton::HoverIconButton(const QString& systemName, const QString& help, std::function<void()> action,
                                 QWidget* parent)
    : RoundButton(help, std::move(action), parent), systemName_(systemName) {}

void HoverIconButton::paintButton(QPainter& painter) {
    const QRectF bounds(rect());
    if (isHovering()) painter.fillPath(circle(bounds), Theme::primary(0.12));
    SymbolIcons::paint(painter, systemName_, bounds, 9.5,
                       isHovering() ? Theme::primary() : Theme::secondary());
}

namespace {

QFont disclosureFont() {
    return Theme::font(11, QFont::Medium);
}

constexpr double chevronPoints = 8;

} // namespace

DisclosureRow::DisclosureRow(const QString& title, bool expanded, bool isFocused,
                             std::function<void()> action, QWidget* parent)
    : PanelButton(parent), expanded_(expanded), isFocused_(isFocused) {
    setAction(std::move(action));
    // The row may stretch to the full width; capsule() then centres the visible part in it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    set(title, expanded, isFocused);
}

// A new title can change the capsule's width, so the layout is told. The explicit update() covers
// calls where only the expanded or focus state differs and the text stays the same.
void DisclosureRow::set(const QString& title, bool expanded, bool isFocused) {
    expanded_ = expanded;
    isFocused_ = isFocused;
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(expanded ? "Expanded" : "Collapsed");
    updateGeometry();
    update();
}

// The size comes from the text alone and only the position from the widget, so sizeHint() can use
// it before any layout. Text of 100 and a chevron of 10 make 100 + 4 + 10 + 16 = 130, which starts
// at 85 in a row 300 wide.
QRectF DisclosureRow::capsule() const {
    const double width = QFontMetricsF(disclosureFont()).horizontalAdvance(text()) + 4 +
                         SymbolIcons::side(chevronPoints) + 2 * 8;
    const double height = QFontMetricsF(disclosureFont()).height() + 2 * 3;
    return QRectF((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

QSize DisclosureRow::sizeHint() const {
    const QRectF c = capsule();
    return QSize(static_cast<int>(std::ceil(c.width())), static_cast<int>(std::ceil(c.height())));
}

QPainterPath DisclosureRow::hitShape() const {
    const QRectF c = capsule();
    return Theme::roundedRect(c, c.height() / 2);
}

void DisclosureRow::paintButton(QPainter& painter) {
    const QRectF c = capsule();
    painter.fillPath(Theme::roundedRect(c, c.height() / 2),
                     isFocused_ ? Theme::accent(0.12) : Theme::primary(0.05));
    const QColor color = isFocused_ ? Theme::accent() : Theme::secondary();
    const QFont font = disclosureFont();
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
    painter.setFont(font);
    painter.setPen(color);
    // Side room of 8, the text, then a gap of 4 before the chevron: the same sums as in capsule().
    painter.drawText(QRectF(c.left() + 8, c.top(), textWidth + 1, c.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
    const double side = SymbolIcons::side(chevronPoints);
    const QRectF chevron(c.left() + 8 + textWidth + 4, c.center().y() - side / 2, side, side);
    // The symbol points down when collapsed and is turned upside down when expanded, in one step
    // without animation.
    paintChevron(painter, "chevron.down", chevron, chevronPoints, expanded_ ? 180 : 0, color);
}

PanelSectionHeader::PanelSectionHeader(Fields fields, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 6);
    row->setSpacing(6);
    // The title reads disclosure and onToggle from the fields itself; without a disclosure value,
    // onToggle is never connected.
    title_ = new HeaderTitle(fields, this);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    // The stretch takes up the free width and so pushes the trailing text and the plus button to
    // the right end.
    row->addStretch(1);
    if (fields.trailing) {
        trailing_ = new QLabel(*fields.trailing, this);
        trailing_->setFont(Theme::font(10.5));
        QPalette palette = trailing_->palette();
        palette.setColor(QPalette::WindowText, Theme::tertiary());
        trailing_->setPalette(palette);
        row->addWidget(trailing_, 0, Qt::AlignVCenter);
    }
    // The closure decides whether there is a plus button; an addLabel alone adds none, and plus_
    // stays null.
    if (fields.onAdd) {
        plus_ = new SmallPlusButton(fields.addLabel.value_or("Add"), fields.onAdd, this);
        row->addWidget(plus_, 0, Qt::AlignVCenter);
    }
    // The 18 for the controls plus the layout's bottom margin of 6.
    setFixedHeight(18 + 6);
}

void PanelSectionHeader::setExpanded(bool expanded, bool animated) {
    // The cast holds because title_ is set only in the constructor, to a HeaderTitle. This does
    // not run onToggle, so a caller may use it from inside that closure.
    static_cast<HeaderTitle*>(title_)->setExpanded(expanded, animated);
}

double PanelSectionHeader::chevronDegrees() const {
    return static_cast<HeaderTitle*>(title_)->chevronDegrees();
}

} // namespace corvane
