/*
 * Builds the card that offers to turn on session history, with a badge at the left and a column of
 * heading, explanation, error line and two buttons beside it. The buttons run the two closures
 * given to the constructor; the card does not hide or change itself on a click. After construction
 * setError() is the one way to alter it. The card's paint event draws only the background, and the
 * badge and the tag are small fixed-size widgets that paint themselves in layers.
 */
#include "app/panel/qt/SessionHistoryOfferCard.hpp"

#include "app/panel/qt/PillButton.hpp"
#include "app/panel/qt/SymbolIcons.hpp"
#include "app/panel/qt/Theme.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

namespace {

// The card's own room: 12 pt around its content, 12 pt more at the sides.
constexpr int outer = 12;
constexpr int inner = 12;
constexpr double radius = 12;
constexpr double iconSide = 28;
constexpr double iconShadowRadius = 4;

// The colour goes in through the WindowText role of the label's own palette, which is the one a
// QLabel draws its text with.
QLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// The error line: the warning symbol and the text, in orange.
class WarningSymbol final : public QWidget {
public:
    explicit WarningSymbol(QWidget* parent) : QWidget(parent) {
        const int side = static_cast<int>(SymbolIcons::side(11));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        SymbolIcons::paint(painter, "exclamationmark.triangle.fill", QRectF(rect()), 11, Theme::orange());
    }
};

} // namespace

SessionHistoryOfferCard::SessionHistoryOfferCard(const std::optional<std::string>& error,
                                                 std::function<void()> onEnable,
                                                 std::function<void()> onDecline, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    // The background starts 12 in from the sides but fills the full height, so the content sits 24
    // from the widget's left and right edges and 12 from its top and bottom.
    row->setContentsMargins(outer + inner, inner, outer + inner, inner);
    row->setSpacing(10);
    row->addWidget(new HistoryBadgeIcon(8, this), 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    QLabel* heading =
        wrappingLabel("Session history", Theme::font(12.5, QFont::DemiBold), Theme::primary(), this);
    // The heading stays on one line, with the tag right after it and the stretch taking the rest.
    heading->setWordWrap(false);
    title->addWidget(heading);
    title->addWidget(new NewTag(this), 0, Qt::AlignVCenter);
    title->addStretch(1);
    column->addLayout(title);
    column->addWidget(
        wrappingLabel("Save a searchable transcript of every terminal session, including Claude Code "
                      "and Codex. Kept only on this Mac; pause or delete it any time.",
                      Theme::font(11.5), Theme::secondary(), this));

    // Symbol and text share one container, so hiding it removes both, and the layout gives their
    // space back to the card.
    errorLine_ = new QWidget(this);
    auto* errorRow = new QHBoxLayout(errorLine_);
    errorRow->setContentsMargins(0, 2, 0, 0);
    errorRow->setSpacing(4);
    errorRow->addWidget(new WarningSymbol(errorLine_), 0, Qt::AlignTop);
    errorText_ = wrappingLabel({}, Theme::font(11), Theme::orange(), errorLine_);
    errorRow->addWidget(errorText_, 1);
    column->addWidget(errorLine_);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->setSpacing(6);
    // Keeps both buttons at the right end of the column.
    buttons->addStretch(1);
    // Both buttons are compact, with neither an icon nor a shortcut; only kind, title and closure
    // differ.
    notNow_ = new PillButton("Not now", std::nullopt, PillButton::Kind::quiet, std::nullopt, true,
                             std::move(onDecline), this);
    turnOn_ = new PillButton("Turn on", std::nullopt, PillButton::Kind::tinted, std::nullopt, true,
                             std::move(onEnable), this);
    buttons->addWidget(notNow_);
    buttons->addWidget(turnOn_);
    column->addLayout(buttons);
    row->addLayout(column, 1);
    // Has to come after the error line is built, because it writes to errorText_ and errorLine_.
    setError(error);
}

// Whether there is a value decides visibility, not its content: an empty string still shows the
// line with its symbol, and only an absent one hides it.
void SessionHistoryOfferCard::setError(const std::optional<std::string>& error) {
    errorText_->setText(error ? QString::fromStdString(*error) : QString());
    errorLine_->setVisible(error.has_value());
}

void SessionHistoryOfferCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // In a widget 300 wide the card runs from 12 to 288; the strips beside it are left unpainted.
    const QRectF card = QRectF(rect()).adjusted(outer, 0, -outer, 0);
    painter.fillPath(Theme::roundedRect(card, radius), Theme::windowBackground());
    Theme::strokeInside(painter, card, radius, Theme::primary(0.08), 1);
}

HistoryBadgeIcon::HistoryBadgeIcon(double cornerRadius, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius) {
    setAccessibleName({}); // decoration only
    setFixedSize(sizeHint());
}

// That makes 28 by 30. Painting is clipped to the widget, so the shadow has 2 to show in below the
// square and no room at its sides.
QSize HistoryBadgeIcon::sizeHint() const {
    // Room for the shadow below the square.
    return QSize(static_cast<int>(iconSide), static_cast<int>(iconSide + 2));
}

void HistoryBadgeIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, iconSide, iconSide);
    const QPainterPath shape = Theme::roundedRect(square, cornerRadius_);
    // Each layer covers part of the one before: shadow, accent fill, sheen, edge line and last the
    // symbol.
    Theme::drawShadow(painter, shape, Theme::accent(0.35), iconShadowRadius / 2, QPointF(0, 1.5));
    painter.fillPath(shape, Theme::accent());
    // Lightens the top, fades to nothing at the middle and darkens slightly towards the bottom,
    // which makes the flat fill look curved.
    QLinearGradient sheen(square.topLeft(), square.bottomLeft());
    sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.28f));
    sheen.setColorAt(0.5, Qt::transparent);
    sheen.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.12f));
    painter.fillPath(shape, sheen);
    QLinearGradient edge(square.topLeft(), square.bottomLeft());
    edge.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.45f));
    edge.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.05f));
    painter.setPen(QPen(QBrush(edge), 0.75));
    // The path is moved in by half the pen width of 0.75, so the line stays within the square. The
    // radius shrinks by the same 0.375, from 8 to 7.625, to keep the corners parallel. The painter
    // has no brush set, so only the outline is drawn.
    painter.drawPath(
        Theme::roundedRect(square.adjusted(0.375, 0.375, -0.375, -0.375), cornerRadius_ - 0.375));
    // The symbol with a faint shadow under it.
    SymbolIcons::paint(painter, "clock.arrow.circlepath", square.translated(0, 0.5), 13.5,
                       QColor::fromRgbF(0, 0, 0, 0.18f));
    // The white symbol covers the dark copy except for the sliver that shows half a point lower.
    SymbolIcons::paint(painter, "clock.arrow.circlepath", square, 13.5, Qt::white);
}

namespace {

// One font for sizeHint() and painting, so the capsule fits its word.
QFont tagFont() {
    return Theme::font(8, QFont::Black, 0.6);
}

} // namespace

NewTag::NewTag(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
}

// Adds 5 at each side and 2 above and below, then rounds up: a word 18.3 wide gives 28.3, so 29.
QSize NewTag::sizeHint() const {
    const QFontMetricsF metrics(tagFont());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance("NEW") + 2 * 5)),
                 static_cast<int>(std::ceil(metrics.height() + 2 * 2)));
}

void NewTag::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The capsule fills the whole widget, so the padding from sizeHint() is what separates the
    // centred word from the edge.
    const QRectF capsule(rect());
    const double r = capsule.height() / 2;
    const QPainterPath shape = Theme::roundedRect(capsule, r);
    painter.fillPath(shape, Theme::accent());
    QLinearGradient sheen(capsule.topLeft(), capsule.bottomLeft());
    sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.22f));
    sheen.setColorAt(1, Qt::transparent);
    painter.fillPath(shape, sheen);
    Theme::strokeInside(painter, capsule, r, QColor::fromRgbF(1, 1, 1, 0.25f), 0.5);
    painter.setFont(tagFont());
    painter.setPen(Qt::white);
    painter.drawText(capsule, Qt::AlignCenter, "NEW");
}

} // namespace corvane
