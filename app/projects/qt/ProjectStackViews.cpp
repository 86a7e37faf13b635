/*
 * Draws and wires two clickable rows: a collapsed deck of project cards and a slim on/off switch.
 * The deck takes its data once, in the constructor, and lays child widgets over the area that
 * paintButton later fills as the top card, so new data needs a new widget. Its clicks, drags and
 * drops leave through the callbacks in Actions. The switch reads its setting afresh on each
 * refresh and paint: a click writes the setting, and the knob moves when the owner then calls
 * refresh().
 */
#include "app/projects/qt/ProjectStackViews.hpp"

#include "app/panel/qt/AppIconViews.hpp"
#include "app/panel/qt/ColorWidgets.hpp"
#include "app/panel/qt/PanelMotion.hpp"
#include "app/panel/qt/PillButton.hpp"
#include "app/panel/qt/SymbolIcons.hpp"
#include "app/panel/qt/Theme.hpp"

#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace corvane {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

} // namespace

// The parameters are moved into the members, so the body reads stack_ and actions_. focused_ can
// start from stack_ because stack_ is declared before it.
ProjectStackView::ProjectStackView(const ProjectViewContext& context, ProjectStack stack, Actions actions,
                                   QWidget* parent)
    : PanelButton(parent), stack_(std::move(stack)), actions_(std::move(actions)), focused_(stack_.fields().isFocused) {
    const auto& fields = stack_.fields();
    setAction(actions_.onExpand);
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(qs(stack_.accessibilityLabel()));
    setAccessibleDescription(ProjectStack::accessibilityHint);

    auto* column = new QVBoxLayout(this);
    // Insets of the deck plus 10, so the children stay 10 inside the painted top card: 6 + 10 = 16
    // at the top, 5 + 10 = 15 on the right.
    column->setContentsMargins(10, static_cast<int>(badgeTop) + 10, static_cast<int>(badgeRight) + 10,
                               static_cast<int>(stack_.bottomPadding()) + 10);
    column->setSpacing(6);
    header_ = new ProjectHeaderRow(context, fields.top, fields.isActive, std::nullopt, actions_.onDelete,
                                   std::nullopt, this);
    column->addWidget(header_);
    if (fields.assigned && fields.assigned->note)
        column->addWidget(new ProjectNoteView(qs(ProjectNote::text(*fields.assigned->note)), this));
    // Without a windows line no label is made and windowsLabel() returns null.
    if (const auto line = stack_.windowsLine()) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(16, 0, 0, 0);
        row->setSpacing(4);
        for (const TerminalWindow& window : line->icons) {
            auto* icon = new AppIcon(context.icons, window.pid, 12, this);
            // Icons let the mouse through, so a click on one still presses the deck.
            icon->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(icon);
        }
        if (line->busy) row->addWidget(new ActivitySpinner(9, context.reduceMotion, this));
        windows_ = passiveLabel(qs(line->text), Theme::font(11), Theme::secondary(), this);
        row->addWidget(windows_, 1);
        column->addLayout(row);
    }
}

void ProjectStackView::setFocusedLook(bool focused) {
    if (focused_ == focused) return;
    focused_ = focused;
    update();
}

// A 300 by 100 widget with a bottom padding of 8 gives a card at (0, 6), 295 wide and 86 high.
QRectF ProjectStackView::deck() const {
    return QRectF(rect()).adjusted(0, badgeTop, -badgeRight, -stack_.bottomPadding());
}

void ProjectStackView::paintButton(QPainter& painter) {
    const auto& fields = stack_.fields();
    const QRectF top = deck();
    // Later cards paint over earlier ones, and the top card over them all. Each is as tall as the
    // top card, so an offset of 5 leaves a strip 5 high showing below it.
    for (const auto& card : stack_.behindCards()) {
        const double width = top.width() * card.widthScale;
        const QRectF bounds(top.center().x() - width / 2, top.top() + card.offset, width, top.height());
        painter.save();
        painter.setOpacity(painter.opacity() * card.opacity);
        paintProjectCardBackground(painter, bounds, ProjectCardBackground::look(false, false, false, false),
                                   card.project.color);
        QColor tint = toQColor(card.project.color);
        tint.setAlphaF(0.06f);
        painter.fillPath(Theme::roundedRect(bounds, 10), tint);
        // Without a translucent material behind the panel the edges would
        // vanish into it: a slightly stronger outline keeps them visible.
        Theme::strokeInside(painter, bounds, 10, Theme::primary(0.16), 1);
        painter.restore();
    }
    paintProjectCardBackground(painter, top, ProjectCardBackground::look(fields.isActive, focused_, false, true),
                               fields.top.color);

    // The count on a capsule overhanging the top-trailing corner.
    const QFont font = Theme::font(9.5, QFont::Bold);
    const QString count = qs(stack_.countText());
    // Never narrower than its height of 16, so a short count gets a circle: text 5 wide gives 16,
    // text 14 wide gives 24. The right edge lands on the widget's own edge.
    const double width = std::max(16.0, QFontMetricsF(font).horizontalAdvance(count) + 10);
    const QRectF badge(top.right() + badgeRight - width, top.top() - badgeTop, width, 16);
    painter.fillPath(Theme::roundedRect(badge, 8), Theme::secondary());
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, count);
}

void ProjectStackView::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasText()) return event->ignore();
    // Accepted before the callback runs, as that may expand the section and retire this widget.
    event->acceptProposedAction();
    if (actions_.onDragOver) actions_.onDragOver();
}

void ProjectStackView::dropEvent(QDropEvent* event) {
    const auto drop = actions_.onDrop; // dropping may rebuild the section
    // The whole text goes in as one entry. A missing handler or a false result leaves the drop
    // ignored.
    if (drop && drop({event->mimeData()->text().toStdString()}))
        event->acceptProposedAction();
    else
        event->ignore();
}

// knob_ starts at the setting's value, so the closing refresh() fills in the texts without a
// slide.
ReopenToggleView::ReopenToggleView(AppModel& model, std::function<bool()> reduceMotion, QWidget* parent)
    : PanelButton(parent), toggle_(model), reduceMotion_(std::move(reduceMotion)), slide_(new QVariantAnimation(this)),
      knob_(toggle_.isOn() ? 1 : 0) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(ReopenToggle::title);
    setAction([this] { toggle_.toggle(); });
    slide_->setDuration(PanelMotion::springMs());
    slide_->setEasingCurve(PanelMotion::spring());
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        knob_ = value.toDouble();
        update();
    });
    refresh();
}

void ReopenToggleView::refresh() {
    const double target = toggle_.isOn() ? 1 : 0;
    setToolTip(qs(toggle_.help()));
    setAccessibleDescription(qs(toggle_.accessibilityValue()));
    // The running check matters when the setting flips back before the first step: knob and target
    // are both 0, but the slide is heading for 1 and must be stopped.
    if (target == knob_ && slide_->state() != QAbstractAnimation::Running) return update();
    slide_->stop();
    if (reduceMotion_ && reduceMotion_()) {
        knob_ = target;
        return update();
    }
    // Starting from where the knob is, a change at 0.4 turns it round there without a jump.
    slide_->setStartValue(knob_);
    slide_->setEndValue(target);
    slide_->start();
}

QSize ReopenToggleView::sizeHint() const { return QSize(300, 26); }

void ReopenToggleView::paintButton(QPainter& painter) {
    // Colours follow the setting at once, while the knob's place follows the animation.
    const bool on = toggle_.isOn();
    const QRectF bounds(rect());
    if (isHovering()) painter.fillPath(Theme::roundedRect(bounds, 8), Theme::primary(0.05));
    const double mid = bounds.height() / 2;
    const QRectF box(4, mid - 9, 18, 18);
    painter.fillPath(Theme::roundedRect(box, 5), on ? Theme::accent(0.14) : Theme::primary(0.06));
    SymbolIcons::paint(painter, ReopenToggle::symbol, box, 9.5, on ? Theme::accent() : Theme::secondary());

    const QRectF track(bounds.width() - 6 - 24, mid - 7, 24, 14);
    const double x = box.right() + 8;
    const double textWidth = std::max(0.0, track.left() - 6 - x);
    QFont font = Theme::font(11.5);
    const double natural = QFontMetricsF(font).horizontalAdvance(ReopenToggle::title);
    // Text too wide shrinks by at most a tenth and is then elided. A row 300 wide has room for
    // 234: a title 250 wide is scaled by 0.936, one 300 wide by 0.9 and cut.
    if (natural > textWidth && natural > 0) font.setPointSizeF(font.pointSizeF() * std::max(0.9, textWidth / natural));
    painter.setFont(font);
    painter.setPen(on ? Theme::primary() : Theme::secondary());
    painter.drawText(QRectF(x, 0, textWidth, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(font).elidedText(ReopenToggle::title, Qt::ElideRight, textWidth));

    // The slim switch: a capsule, and the knob sliding along it.
    painter.fillPath(Theme::roundedRect(track, 7), on ? Theme::accent() : Theme::primary(0.16));
    // The knob is 10 wide and travels 10 of the track's 24, which leaves a gap of 2 at both ends.
    const QRectF knob(track.left() + 2 + knob_ * (track.width() - 14), track.top() + 2, 10, 10);
    QPainterPath circle;
    circle.addEllipse(knob);
    Theme::drawShadow(painter, circle, QColor(0, 0, 0, 46), 0.8, QPointF(0, 0.5));
    painter.fillPath(circle, Qt::white);
}

} // namespace corvane
