/*
 * Builds and paints the panel's fixed widgets from view data and sends the user's input back
 * through the controller. Data comes down through setRow() and setFooter(), which pass it on to
 * buttons and labels; the custom buttons paint from what they were last given. Clicks go up to the
 * controller and hovers to its state, so a focus tint shows here only once new data comes down.
 * The callbacks hold the controller by reference, so it must outlive these widgets. The More menu
 * is filled from the last footer data when it is about to open.
 */
#include "app/panel/qt/PanelParts.hpp"

#include "app/model/qt/BrandPainter.hpp"
#include "app/panel/ControlLooks.hpp"
#include "app/panel/PanelController.hpp"
#include "app/panel/qt/SymbolIcons.hpp"
#include "app/panel/qt/Theme.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

namespace {

// Sets three roles because Qt widgets differ in the one they draw text with: a label uses
// WindowText, a button ButtonText. Working on a copy of the palette leaves the other roles as they
// were.
void setTextColor(QWidget& widget, const QColor& color) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget.setPalette(palette);
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* made = new QLabel(text, parent);
    made->setFont(font);
    setTextColor(*made, color);
    return made;
}

} // namespace

// ---- badge row ----

BadgeButton::BadgeButton(QWidget* parent) : PanelButton(parent) {
    // The width may grow so that the row can share its space out equally; the circle keeps its
    // diameter and is centred in whatever width results.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(diameter));
}

// An equal badge returns early, so setRow() can push the whole row for a change to one badge.
// Whatever painting reads must therefore count in the badge's ==, or a change to it would not be
// repainted.
void BadgeButton::setBadge(const PanelViewData::Badge& badge) {
    if (badge == badge_) return;
    badge_ = badge;
    setEnabled(badge.isEnabled);
    setToolTip(QString::fromStdString(badge.help));
    setAccessibleName(QString::fromStdString(badge.label));
    update();
}

// At a width of 60 the circle starts at (60 - 38) / 2 = 11 and ends at 49; the height is fixed at
// 38, so its top is at 0.
QRectF BadgeButton::circle() const {
    return QRectF((width() - diameter) / 2, (height() - diameter) / 2, diameter, diameter);
}

QSize BadgeButton::sizeHint() const {
    return QSize(static_cast<int>(diameter), static_cast<int>(diameter));
}

// Uses the painted circle, so the spare width on either side and the corners are not part of the
// shape. A radius of half the side turns the rounded rectangle into a circle.
QPainterPath BadgeButton::hitShape() const {
    return Theme::roundedRect(circle(), diameter / 2);
}

// Comes from the same look, with the same inputs, as the colours in paintButton(), which does not
// apply the opacity itself.
double BadgeButton::opacity() const {
    return badgeLook(badge_.isFocused, badge_.isEnabled).opacity;
}

void BadgeButton::paintButton(QPainter& painter) {
    const BadgeLook look = badgeLook(badge_.isFocused, badge_.isEnabled);
    const QRectF c = circle();
    painter.fillPath(Theme::roundedRect(c, diameter / 2), Theme::color(look.fill));
    SymbolIcons::paint(painter, QString::fromStdString(badge_.symbol), c, 14, Theme::color(look.symbol));
    Theme::strokeInside(painter, c, diameter / 2, Theme::color(look.ring), 1);
    if (badge_.showsDot) {
        constexpr double dot = 7;
        // The dot sits 3 in from the right and top of the circle's bounding square. With the
        // circle from 11 to 49 it spans 39 to 46 across and 3 to 10 down, and it is drawn last so
        // that it covers the ring.
        const QRectF spot(c.right() - dot - 3, c.top() + 3, dot, dot);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::red());
        painter.drawEllipse(spot);
    }
}

BadgeRowView::BadgeRowView(PanelController& controller, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 14, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(0);
    for (const auto badge : PanelState::allBadges) {
        auto* button = new BadgeButton(this);
        button->onHover = [&controller, badge](bool inside) {
            PanelViewData::hoverBadge(controller.state(), badge, inside);
        };
        connect(button, &QAbstractButton::clicked, this,
                [&controller, badge] { controller.activate(PanelState::Item::badge(badge)); });
        row->addWidget(button, 1);
        // The badge's enum value is its slot, which is how button() finds it again. The values
        // have to stay within the array's five slots, and allBadges has to fill each of them,
        // since setRow() dereferences them without a check.
        buttons_[static_cast<std::size_t>(badge)] = button;
    }
    // The row was made without a parent; adding it here gives it to the column, which then owns
    // it.
    column->addLayout(row);
    caption_ = label(" ", Theme::font(11), Theme::secondary(), this);
    caption_->setAlignment(Qt::AlignCenter);
    // A fixed height keeps the layout still when the caption changes between empty and filled.
    caption_->setFixedHeight(14);
    column->addWidget(caption_);
}

void BadgeRowView::setRow(const PanelViewData::BadgeRow& row) {
    // Matches by position: row.badges[i] must describe the badge whose enum value is i, because
    // the buttons were stored by that value.
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setBadge(row.badges[i]);
    caption_->setText(QString::fromStdString(row.caption));
}

BadgeButton& BadgeRowView::button(PanelState::Badge badge) const {
    return *buttons_[static_cast<std::size_t>(badge)];
}

// ---- footer ----

namespace {

// Shared by sizeHint() and paintButton(), so the text is measured in the font it is drawn in.
QFont quitFont() {
    return Theme::font(11);
}

} // namespace

QuitButton::QuitButton(QWidget* parent) : PanelButton(parent, false) {
    setText("Quit");
    setAccessibleName("Quit");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QuitButton::setFocused(bool focused) {
    if (focused_ == focused) return;
    focused_ = focused;
    update();
}

// Room for the text plus 8 on each side and 3 above and below, rounded up so that a fraction is
// not cut off: an advance of 20.3 gives 36.3, so 37.
QSize QuitButton::sizeHint() const {
    const QFontMetricsF metrics(quitFont());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * 8)),
                 static_cast<int>(std::ceil(metrics.height() + 2 * 3)));
}

// Half the height as the radius makes both ends semicircles, whatever the width of the title.
QPainterPath QuitButton::hitShape() const {
    return Theme::roundedRect(QRectF(rect()), height() / 2.0);
}

void QuitButton::paintButton(QPainter& painter) {
    if (focused_) painter.fillPath(hitShape(), Theme::accent(0.16));
    painter.setFont(quitFont());
    painter.setPen(Theme::secondary());
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
}

PanelFooter::PanelFooter(PanelController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    auto* row = new QHBoxLayout(this);
    // The first 12 reaches down to the hairline that paintEvent() draws at y = 12, and the 8 is
    // the gap below it. Change the two places together.
    row->setContentsMargins(12, 12 + 8, 12, 0);
    row->setSpacing(7);

    auto* brand = new QWidget(this);
    auto* brandRow = new QHBoxLayout(brand);
    brandRow->setContentsMargins(0, 0, 0, 0);
    brandRow->setSpacing(5);
    auto* glyph = new BrandGlyphView(13, brand);
    setTextColor(*glyph, Theme::tertiary());
    brandRow->addWidget(glyph, 0, Qt::AlignVCenter);
    brandRow->addWidget(label("Corvane", Theme::font(11, QFont::Medium), Theme::tertiary(), brand), 0,
                        Qt::AlignVCenter);
    brand->setAccessibleName("Corvane");
    row->addWidget(brand, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    row->addStretch(1);

    more_ = new QToolButton(this);
    more_->setAutoRaise(true);
    // Without a focus policy a click here does not take the keyboard focus from the widget that
    // has it.
    more_->setFocusPolicy(Qt::NoFocus);
    more_->setPopupMode(QToolButton::InstantPopup);
    more_->setFixedSize(22, 18);
    more_->setIconSize(
        QSize(static_cast<int>(SymbolIcons::side(11)), static_cast<int>(SymbolIcons::side(11))));
    more_->setIcon(QIcon(
        SymbolIcons::pixmap("ellipsis", Theme::secondary(), static_cast<int>(SymbolIcons::side(11)), 2)));
    // The second rule removes the arrow Qt adds to a tool button with a menu, leaving the small
    // button to the ellipsis.
    more_->setStyleSheet("QToolButton { border: none; background: transparent; }"
                         "QToolButton::menu-indicator { image: none; width: 0; }");
    menu_ = new QMenu(more_);
    more_->setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, [this] { rebuildMenu(); });
    row->addWidget(more_, 0, Qt::AlignVCenter);

    quit_ = new QuitButton(this);
    quit_->onHover = [&controller](bool inside) {
        controller.state().hover(PanelState::Item::quit(), inside);
    };
    connect(quit_, &QAbstractButton::clicked, this,
            [&controller] { controller.activate(PanelState::Item::quit()); });
    row->addWidget(quit_, 0, Qt::AlignVCenter);
}

// Keeps a copy for rebuildMenu(). A menu that is already open is not touched; it shows the new
// entries the next time it opens.
void PanelFooter::setFooter(const PanelViewData::Footer& footer) {
    footer_ = footer;
    quit_->setText(QString::fromStdString(footer.quitTitle));
    quit_->setFocused(footer.quitFocused);
    more_->setToolTip(QString::fromStdString(footer.moreHelp));
    more_->setAccessibleName(QString::fromStdString(footer.moreHelp));
}

// Rebuilds first, so the entries match the latest footer even if the menu was never shown. Actions
// taken from an earlier call are deleted by this.
QMenu& PanelFooter::moreMenu() {
    rebuildMenu();
    return *menu_;
}

void PanelFooter::rebuildMenu() {
    using Kind = PanelViewData::MenuEntry::Kind;
    // Deletes the old actions, which the menu owns, and their connections with them, so repeated
    // rebuilding does not make one choice fire twice.
    menu_->clear();
    for (const auto& entry : footer_.moreMenu) {
        if (entry.kind == Kind::divider) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(QString::fromStdString(entry.title));
        action->setEnabled(entry.isEnabled);
        // The kind is captured by value because `entry` refers into footer_, which setFooter() may
        // replace before the action is chosen.
        connect(action, &QAction::triggered, this,
                [this, kind = entry.kind] { PanelViewData::chooseMenuEntry(controller_, kind); });
    }
}

void PanelFooter::paintEvent(QPaintEvent*) {
    // The hairline along the top of the footer's row.
    QPainter painter(this);
    painter.fillRect(QRectF(12, 12, width() - 24, 0.5), Theme::primary(0.08));
}

// ---- permission card ----

AppGlyph::AppGlyph(double size, QWidget* parent) : QWidget(parent), size_(size) {
    // size_ is set by the initializer list, so sizeHint() can be used here. It rounds up to whole
    // pixels, while painting keeps the exact size.
    setFixedSize(sizeHint());
}

QSize AppGlyph::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return QSize(side, side);
}

void AppGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, size_, size_);
    QLinearGradient fill(square.topLeft(), square.bottomLeft());
    fill.setColorAt(0, QColor::fromRgbF(0.32f, 0.32f, 0.32f));
    fill.setColorAt(1, QColor::fromRgbF(0.14f, 0.14f, 0.14f));
    painter.fillPath(Theme::roundedRect(square, 0.225 * size_), fill);
    // At size 36 the glyph is 20.16 wide and starts at 18 - 10.08 = 7.92, centred in a square
    // whose corner radius is 8.1.
    const double glyph = 0.56 * size_;
    BrandPainter::paint(
        painter, QRectF(square.center().x() - glyph / 2, square.center().y() - glyph / 2, glyph, glyph),
        Qt::white);
}

PermissionCard::PermissionCard(PanelController& controller, QWidget* parent) : QWidget(parent) {
    const auto texts = PanelViewData::permissionCard();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 0);
    row->setSpacing(12);
    row->addWidget(new AppGlyph(36, this), 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(
        label(QString::fromStdString(texts.title), Theme::font(13, QFont::DemiBold), Theme::primary(), this));
    QLabel* message = label(QString::fromStdString(texts.message), Theme::font(12), Theme::secondary(), this);
    // Wrapping makes the message's height depend on its width, so the card's layout has to be
    // measured by height for width.
    message->setWordWrap(true);
    column->addWidget(message);
    auto* button = new QPushButton(QString::fromStdString(texts.button), this);
    button->setFont(Theme::font(11));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    const QColor accent = Theme::accent();
    // %2, the darker accent, serves as both the border and the pressed background. The colours are
    // written into the string as the card is built, so a later accent change does not reach the
    // button.
    button->setStyleSheet(QString("QPushButton { color: white; background: %1; border: 1px solid %2;"
                                  " border-radius: 5px; padding: 2px 10px; }"
                                  "QPushButton:pressed { background: %2; }")
                              .arg(accent.name(), accent.darker(115).name()));
    connect(button, &QPushButton::clicked, this,
            [&controller] { PanelViewData::setUpAccessibility(controller); });
    column->addSpacing(2);
    column->addWidget(button, 0, Qt::AlignLeft);
    row->addLayout(column, 1);
    setUp_ = button;
}

} // namespace corvane
