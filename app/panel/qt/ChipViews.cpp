/*
 * Draws the window and closed-window chips and turns mouse events on them into clicks, hover
 * changes and drags. A new chip value goes through `refresh`, which cuts the name to fit, then
 * `layOut`, which stores a rectangle for each part; painting and tooltips read those rectangles
 * later, so they must be renewed before a repaint. `ChipBase` holds the press, hover and selection
 * state and calls back into the two chip classes for their payload, click and preview. The
 * selection mark is a sibling of its chip, not a child, so the chip moves, hides and deletes it
 * itself.
 */
#include "app/panel/qt/ChipViews.hpp"

#include "app/panel/MotionRules.hpp"
#include "app/panel/PanelController.hpp"
#include "app/panel/qt/AppIconViews.hpp"
#include "app/panel/qt/ColorWidgets.hpp"
#include "app/panel/qt/FieldWidgets.hpp"
#include "app/panel/qt/PanelMotion.hpp"
#include "app/panel/qt/PillButton.hpp"
#include "app/panel/qt/SectionControls.hpp"
#include "app/panel/qt/SymbolIcons.hpp"
#include "app/panel/qt/Theme.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QFont chipFont(QFont::Weight weight = QFont::Normal) {
    return Theme::font(11.5, weight);
}

// The hover buttons' capsule, over the chip's name.
class HoverButtonsBox final : public QWidget {
public:
    explicit HoverButtonsBox(QWidget* parent) : QWidget(parent) {}
    // Told when the box changed its size (the delete button widening).
    std::function<void()> onResize;

protected:
    // The box can change size without the chip being laid out again, so its owner is told here and
    // can put it back in place.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (onResize) onResize();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        painter.fillPath(Theme::roundedRect(bounds, bounds.height() / 2), Theme::windowBackground(0.95));
    }
};

} // namespace

DragRunner& chipDragRunner() {
    // The static lives on between calls and is returned by reference, so assigning to the result
    // replaces the runner for later drags.
    static DragRunner runner = [](QDrag& drag) {
        drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    };
    return runner;
}

// ---- SelectionCheck ----

SelectionCheck::SelectionCheck(QWidget* parent)
    : QWidget(parent), presence_(new MotionValue(this, PanelMotion::spring(), PanelMotion::springMs(), 0,
                                                 [this](double) { update(); })) {
    setFixedSize(side, side);
    // The mark lies over the chip's corner; with this set, a press on it reaches the chip below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName("Selected");
    hide();
    // Hiding waits for the value to arrive, so the fade is seen. The target is checked because an
    // arrival at 1 must leave the mark showing.
    presence_->onArrived = [this] {
        if (presence_->target() == 0) hide();
    };
}

// Both share one parent, so the chip's position can be used directly. Raising keeps the mark above
// siblings stacked later.
void SelectionCheck::follow(const QWidget& chip) {
    move(chip.x() - 3, chip.y() - 4);
    raise();
}

// Shown before the motion starts, since a hidden widget paints none of it. Taking it away leaves
// the hiding to `onArrived`.
void SelectionCheck::setPresent(bool present, bool animated) {
    if (present) show();
    presence_->moveTo(present ? 1 : 0, animated);
}

// Reads the target, not the value: a mark that is still fading out already counts as gone.
bool SelectionCheck::isPresent() const {
    return presence_->target() == 1;
}

double SelectionCheck::presence() const {
    return presence_->value();
}

void SelectionCheck::paintEvent(QPaintEvent*) {
    // The opacity is held to 0...1 while the scale below uses the raw value, so a value of 1.05
    // draws the mark slightly enlarged at full opacity.
    const double presence = std::clamp(presence_->value(), 0.0, 1.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.setOpacity(presence);
    const double scale = std::max(presence_->value(), MotionRules::markHiddenScale);
    // Moving the centre to the origin and back makes the scaling run about the middle of the mark
    // instead of its top-left corner.
    painter.translate(bounds.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::windowBackground());
    painter.drawEllipse(bounds);
    const QRectF disc = bounds.adjusted(1, 1, -1, -1);
    painter.setBrush(Theme::accent());
    painter.drawEllipse(disc);
    QPen pen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The tick is given in fractions of the disc. With a side of 14 the disc is 12 wide and starts
    // at 1, so the tick runs from (4.36, 7.24) down to (6.28, 9.16) and up to (9.76, 5.32).
    const double s = disc.width();
    QPainterPath check;
    check.moveTo(disc.left() + s * 0.28, disc.top() + s * 0.52);
    check.lineTo(disc.left() + s * 0.44, disc.top() + s * 0.68);
    check.lineTo(disc.left() + s * 0.73, disc.top() + s * 0.36);
    painter.drawPath(check);
}

// ---- MultiDragPreview ----

MultiDragPreview::MultiDragPreview(std::size_t count, QWidget* parent) : QWidget(parent), count_(count) {
    // The preview is grabbed into a pixmap; without this the corners outside the capsule would be
    // filled with the widget background.
    setAttribute(Qt::WA_TranslucentBackground);
    // No layout sizes this widget before it is grabbed, so it takes its own hint.
    resize(sizeHint());
}

QSize MultiDragPreview::sizeHint() const {
    // Padding 9, the stack's frame 22, a gap of 6, the text and padding 9 again: a text 60.2 wide
    // gives 106.2, rounded up to 107. The height is 28. `paintEvent` repeats these numbers, so
    // change both together.
    const double text =
        QFontMetricsF(chipFont(QFont::DemiBold)).horizontalAdvance(qs(WindowChips::multiDragTitle(count_)));
    return QSize(static_cast<int>(std::ceil(9 + 22 + 6 + text + 9)), 16 + 2 * 5 + 2);
}

void MultiDragPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.fillPath(Theme::roundedRect(bounds, bounds.height() / 2), Theme::accent(0.2));
    Theme::strokeInside(painter, bounds, bounds.height() / 2, Theme::accent(0.6), 1);
    const QRectF stack(9, (bounds.height() - 16) / 2, 22, 16);
    const std::size_t shapes = WindowChips::multiDragShapes(count_);
    // Centred in the frame: the stack of shapes spans 14 + 3 (n - 1) by 11 + 3 (n - 1).
    const double spanW = 14 + 3.0 * static_cast<double>(shapes - 1);
    const double spanH = 11 + 3.0 * static_cast<double>(shapes - 1);
    // Each shape sits 3 right of and 3 above the one before and is painted over it. With three
    // shapes the span is 20 by 17 about the centre (20, 14), so the first starts at (10, 11.5) and
    // the last at (16, 5.5).
    for (std::size_t i = 0; i < shapes; ++i) {
        const double d = 3.0 * static_cast<double>(i);
        const QRectF shape(stack.center().x() - spanW / 2 + d, stack.center().y() + spanH / 2 - 11 - d, 14,
                           11);
        painter.fillPath(Theme::roundedRect(shape, 3), Theme::primary(0.75));
        Theme::strokeInside(painter, shape, 3, QColor(255, 255, 255, 153), 1);
    }
    painter.setFont(chipFont(QFont::DemiBold));
    painter.setPen(Theme::primary());
    painter.drawText(QRectF(9 + 22 + 6, 0, bounds.width() - 9 - 22 - 6, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, qs(WindowChips::multiDragTitle(count_)));
}

// ---- ChipBase ----

ChipBase::ChipBase(ChipContext context, QWidget* parent) : QWidget(parent), context_(std::move(context)) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The mark belongs to the chip's parent and would outlive the chip. If the parent has deleted it
// first, the `QPointer` is null and this does nothing.
ChipBase::~ChipBase() {
    delete check_;
}

// The caller owns the result; `startDrag` passes it on to the `QDrag`.
QMimeData* ChipBase::dragData() const {
    auto* data = new QMimeData;
    data->setText(qs(WindowChips::drag(context_.controller.state(), payload()).text));
    return data;
}

bool ChipBase::inCapsule(const QPoint& point) const {
    const QRectF bounds(rect());
    return Theme::roundedRect(bounds, bounds.height() / 2).contains(QPointF(point));
}

// The wish is stored even when no mark can show yet, so that `showEvent` can apply it again. The
// mark is made at the first selection, and a chip without a parent, such as a drag preview, gets
// none.
void ChipBase::setSelected(bool selected, bool animated) {
    selected_ = selected;
    if (selected && !check_ && parentWidget()) check_ = new SelectionCheck(parentWidget());
    if (!check_) return;
    check_->follow(*this);
    // A hidden chip must not leave its mark standing in the parent, and a change made while it is
    // hidden has no motion to show.
    check_->setPresent(selected && isVisible(), animated && isVisible());
}

void ChipBase::paintCapsule(QPainter& painter, const QColor& fill, const QColor& border, bool dashed) const {
    const QRectF bounds(rect());
    const double radius = bounds.height() / 2;
    painter.fillPath(Theme::roundedRect(bounds, radius), fill);
    if (!dashed) {
        Theme::strokeInside(painter, bounds, radius, border, 1);
        return;
    }
    QPen pen(border, 1);
    pen.setDashPattern({3, 2});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A 1 pt pen straddles its path, so the path moves in by half of that to keep the dashes
    // inside the widget: a 100 by 24 chip is stroked along 99 by 23.
    const QRectF inset = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawPath(Theme::roundedRect(inset, inset.height() / 2));
}

// The widget is a rectangle but the hit area is the capsule. A press in a corner, or with another
// button, is left unaccepted and goes on to the parent.
void ChipBase::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton && inCapsule(event->position().toPoint());
    pressPoint_ = event->position().toPoint();
    event->setAccepted(pressed_);
}

void ChipBase::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) return;
    // Small movements of the hand still count as a click; a drag begins once the horizontal and
    // vertical distances together reach Qt's threshold.
    if ((event->position().toPoint() - pressPoint_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag starts, because the drag may run a nested event loop and a later
    // release must not count as a click.
    pressed_ = false;
    startDrag();
}

void ChipBase::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) return;
    pressed_ = false;
    // Letting go outside the capsule cancels the click, as with an ordinary button.
    if (event->button() != Qt::LeftButton || !inCapsule(event->position().toPoint())) return;
    // On macOS Qt reports the Command key as `ControlModifier` by default, hence the name of the
    // parameter.
    click(event->modifiers().testFlag(Qt::ControlModifier));
}

void ChipBase::startDrag() {
    const auto drag = WindowChips::drag(context_.controller.state(), payload());
    auto* qdrag = new QDrag(this);
    qdrag->setMimeData(dragData());
    // A `multiCount` means that the drag carries several chips and gets the stacked preview. The
    // preview can live on the stack since `grab` renders it into a pixmap of its own.
    if (drag.multiCount) {
        MultiDragPreview preview(*drag.multiCount);
        qdrag->setPixmap(preview.grab());
    } else {
        qdrag->setPixmap(singlePreview());
    }
    chipDragRunner()(*qdrag);
    qdrag->deleteLater();
}

// The shared state learns of the hover before the `hoverChanged` hook runs, so an override sees
// both up to date.
void ChipBase::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovering_ = true;
    WindowChips::hover(context_.controller.state(), item(), true);
    hoverChanged();
}

void ChipBase::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovering_ = false;
    WindowChips::hover(context_.controller.state(), item(), false);
    hoverChanged();
}

void ChipBase::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (check_) check_->follow(*this);
}

// The mark would stay on screen without its chip. `selected_` keeps its value here, and
// `showEvent` uses it to bring the mark back without motion.
void ChipBase::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (check_) check_->setPresent(false, false);
}

void ChipBase::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setSelected(selected_, false);
}

// ---- the painted parts of both chips ----

namespace {

constexpr double iconSide = 14;
constexpr double partSpacing = 5;
constexpr double leading = 5;
constexpr double trailing = 8;
constexpr double vertical = 4;
constexpr double spinnerSide = 10;

// Lays the parts left to right, centred vertically; a part of width 0 is
// left out with its spacing.
class Row {
public:
    explicit Row(double height) : height_(height) {}
    // Returns the next part's rectangle and moves on. In a row 16 high, a 14 by 14 icon lands at
    // (5, 5); a part 10 wide after it starts at 19 + 5 = 24, and the finished row is 34 + 8 = 42
    // wide. A left-out part gets an empty rectangle, which the painting code tests for.
    QRectF next(double width, double height) {
        if (width <= 0) return {};
        // Past the leading inset something has been placed already, so a gap is due; the first
        // part gets none.
        if (x_ > leading) x_ += partSpacing;
        const QRectF rect(x_, vertical + (height_ - height) / 2, width, height);
        x_ += width;
        return rect;
    }
    QSize size() const {
        return QSize(static_cast<int>(std::ceil(x_ + trailing)),
                     static_cast<int>(std::ceil(height_ + 2 * vertical)));
    }

private:
    double height_;
    double x_ = leading;
};

// Measured at the first call and kept, so the font is not measured again at each layout.
double lineHeight() {
    static const double height = QFontMetricsF(chipFont()).height();
    return height;
}

QString elided(const QString& text, double maximum) {
    return QFontMetricsF(chipFont()).elidedText(text, Qt::ElideRight, maximum);
}

// Rounds up and adds one so that the text has room to spare when drawn: 42.3 becomes 44.
double textWidth(const QString& text) {
    return std::ceil(QFontMetricsF(chipFont()).horizontalAdvance(text)) + 1;
}

void drawName(QPainter& painter, const QRectF& rect, const QString& text, const QColor& color) {
    painter.setFont(chipFont());
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
}

// A tooltip of the name's part: the full title there, the chip's help
// elsewhere.
bool showTooltip(QWidget& chip, QEvent* event, const QRectF& nameRect, const std::string& title) {
    // The type is checked before the cast, which holds for tooltip events. Returning true tells
    // the caller that the event is done, so Qt's own tooltip does not follow. While a name is
    // being edited its rectangle is empty and the chip's help shows.
    if (event->type() != QEvent::ToolTip) return false;
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = nameRect.contains(help->pos()) ? qs(title) : chip.toolTip();
    QToolTip::showText(help->globalPos(), text, &chip);
    return true;
}

} // namespace

// ---- WindowChipView ----

WindowChipView::WindowChipView(ChipContext context, WindowChips::WindowChip chip,
                               std::optional<WindowChipActions> actions, QWidget* parent)
    : ChipBase(std::move(context), parent), chip_(std::move(chip)), actions_(std::move(actions)) {
    // Passing true builds the rename field at once for a chip that starts out in editing.
    refresh(true);
}

void WindowChipView::setChip(WindowChips::WindowChip chip) {
    if (chip == chip_) return;
    // Compared before the old value is overwritten. The field is rebuilt when editing starts or
    // ends and at no other update, so a change of title or dots while the user types keeps the
    // typed text.
    const bool editingChanged = chip.isEditing != chip_.isEditing;
    chip_ = std::move(chip);
    refresh(editingChanged);
}

void WindowChipView::refresh(bool rebuildField) {
    const bool editing = actions_ && chip_.isEditing;
    if (rebuildField) {
        if (field_) {
            // Hidden at once but deleted later, because the commit that ended the editing may have
            // come from this very field and its code may still be running.
            field_->hide();
            field_->deleteLater();
            field_ = nullptr;
        }
        if (editing) {
            field_ = new InlineNameField(qs(chip_.name), qs(chip_.placeholder), 11.5, QFont::Normal,
                                         actions_->commit, this);
            field_->setFixedWidth(150);
            field_->show();
        }
    }
    // Made the first time the window is busy, then kept and merely shown or hidden.
    if (chip_.isBusy && !spinner_) spinner_ = new ActivitySpinner(spinnerSide, context_.reduceMotion, this);
    if (spinner_) spinner_->setVisible(chip_.isBusy);
    name_ = editing ? QString() : elided(qs(chip_.name), 160);
    // Needs the field, the spinner and the cut name from above, since it measures and places them.
    layOut();
    setToolTip(qs(chip_.help));
    setAccessibleName(qs(chip_.accessibilityLabel));
    PanelMotion::setOpacity(*this, chip_.dimmed ? 0.5 : 1);
    setSelected(chip_.isSelected, context_.controller.state().inSpring());
    // Starting to edit must take the hover buttons away even though the pointer has not moved.
    hoverChanged();
    update();
}

void WindowChipView::layOut() {
    const double fieldHeight = field_ ? field_->sizeHint().height() : 0;
    // The tallest part sets the row's height, so a rename field can make the chip grow while it is
    // edited. The calls to `next` below fix the order of the parts from left to right.
    Row row(std::max({iconSide, lineHeight(), fieldHeight}));
    iconRect_ = row.next(iconSide, iconSide);
    const QRectF spinner = row.next(chip_.isBusy ? spinnerSide : 0, spinnerSide);
    dotsRect_ = row.next(ProjectDots::width(ProjectColors::shownDots(chip_.dots).size()), 7);
    if (field_) {
        const QRectF field = row.next(150, fieldHeight);
        field_->setGeometry(field.toAlignedRect());
        // Emptied so that neither `paintEvent` nor the tooltip uses the place of a name that is
        // not drawn.
        nameRect_ = {};
    } else {
        nameRect_ = row.next(textWidth(name_), lineHeight());
    }
    if (spinner_) spinner_->setGeometry(spinner.toAlignedRect());
    const QSize size = row.size();
    // The parent's layout is disturbed just for a real change of size; many updates alter colours
    // or dots alone.
    if (size != size_) {
        size_ = size;
        setFixedSize(size_);
        updateGeometry();
    }
    // Comes last because the buttons are placed from the right edge of the new `size_`.
    placeHoverButtons();
}

QString WindowChipView::shownName() const {
    return name_;
}

bool WindowChipView::showsHoverButtons() const {
    return hoverFade_ && hoverFade_->target() == 1;
}

double WindowChipView::hoverButtonsOpacity() const {
    return hoverFade_ ? hoverFade_->value() : 0;
}

// Made on the first hover: most chips are never hovered.
void WindowChipView::makeHoverButtons() {
    // Reads `actions_` without a check, so it may be called only for a chip that has actions;
    // `hoverChanged` sees to that.
    auto* box = new HoverButtonsBox(this);
    box->onResize = [this] { placeHoverButtons(); };
    hoverButtons_ = box;
    auto* buttons = new QHBoxLayout(hoverButtons_);
    buttons->setContentsMargins(3, 1, 3, 1);
    buttons->setSpacing(1);
    renameButton_ = new HoverIconButton("pencil", "Rename", actions_->rename, hoverButtons_);
    closeButton_ = new ConfirmTrashButton(context_.loop, context_.reduceMotion, "Close", "Close window",
                                          "Click again to close this window", actions_->close, hoverButtons_);
    buttons->addWidget(renameButton_);
    buttons->addWidget(closeButton_);
    // Ties the box to its layout's hint: when the close button widens, the box grows with it and
    // `onResize` puts it back against the right edge.
    buttons->setSizeConstraint(QLayout::SetFixedSize);
    hoverButtons_->hide();
    hoverFade_ = new MotionValue(this, PanelMotion::easeOut(), PanelMotion::easeOutMs(), 0,
                                 [this](double opacity) { PanelMotion::setOpacity(*hoverButtons_, opacity); });
    // The box stays shown through the fade and is hidden on arrival at 0, unless the pointer has
    // come back and turned the target to 1.
    hoverFade_->onArrived = [this] {
        if (hoverFade_->target() == 0) hoverButtons_->hide();
    };
}

void WindowChipView::hoverChanged() {
    const bool shown = actions_ && isHovering() && !chip_.isEditing;
    if (shown && !hoverButtons_) makeHoverButtons();
    if (!hoverButtons_) return;
    // Fading out, the buttons take no more clicks.
    hoverButtons_->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    if (shown) {
        // Showing comes first, since `placeHoverButtons` returns early for a hidden box.
        hoverButtons_->show();
        placeHoverButtons();
    }
    // The 0.12 s ease-out runs under Reduce Motion too.
    const bool reduceMotion = context_.reduceMotion && context_.reduceMotion();
    hoverFade_->moveTo(shown ? 1 : 0,
                       isVisible() && MotionRules::runs(MotionRules::Motion::easeOut, reduceMotion));
}

void WindowChipView::placeHoverButtons() {
    if (!hoverButtons_ || hoverButtons_->isHidden()) return;
    hoverButtons_->adjustSize();
    const QSize size = hoverButtons_->sizeHint();
    // Keeps the box 2 pt from the chip's right edge and centred in height: in a chip of 120 by 24,
    // a box of 40 by 18 goes to (78, 3). A widening box therefore grows to the left, over the
    // name.
    hoverButtons_->setGeometry(size_.width() - 2 - size.width(), (size_.height() - size.height()) / 2,
                               size.width(), size.height());
    hoverButtons_->raise();
}

void WindowChipView::click(bool command) {
    WindowChips::clickWindowChip(context_.controller, chip_, command);
}

// Renders a second chip built from a changed copy: drawn as focused, at full opacity, without dots
// or selection. With no actions it has neither a rename field nor hover buttons.
QPixmap WindowChipView::singlePreview() const {
    WindowChips::WindowChip look = chip_;
    look.isFocused = true;
    look.dimmed = false;
    look.dots.clear();
    look.isEditing = false;
    look.isSelected = false;
    WindowChipView preview(context_, look, std::nullopt);
    preview.setAttribute(Qt::WA_TranslucentBackground);
    return preview.grab();
}

bool WindowChipView::event(QEvent* event) {
    if (showTooltip(*this, event, nameRect_, chip_.window.title)) return true;
    return ChipBase::event(event);
}

void WindowChipView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCapsule(painter, chip_.isFocused ? Theme::accent(0.16) : Theme::primary(0.07),
                 chip_.isFocused ? Theme::accent(0.5) : Theme::primary(0.06), false);
    IconPainting::paint(painter, iconRect_, context_.icons.forProcess(chip_.window.pid));
    if (!dotsRect_.isEmpty()) ProjectDots::paint(painter, dotsRect_.topLeft(), chip_.dots);
    // While editing, the rectangle is empty and the field, a child widget, shows the name instead.
    if (!nameRect_.isEmpty()) drawName(painter, nameRect_, name_, Theme::primary());
}

// ---- ClosedChipView ----

ClosedChipView::ClosedChipView(ChipContext context, WindowChips::ClosedChip chip, ClosedChipActions actions,
                               QWidget* parent)
    : ChipBase(std::move(context), parent), chip_(std::move(chip)), actions_(std::move(actions)) {
    refresh();
}

void ClosedChipView::setChip(WindowChips::ClosedChip chip) {
    if (chip == chip_) return;
    chip_ = std::move(chip);
    refresh();
}

void ClosedChipView::refresh() {
    name_ = elided(qs(chip_.label), 250);
    if (chip_.isOpening && !progress_) {
        // Made when first needed: most entries are never reopened from here.
        progress_ = new ActivitySpinner(7, context_.reduceMotion, this);
    }
    if (progress_) progress_->setVisible(chip_.isOpening);
    layOut();
    setToolTip(qs(chip_.help));
    setAccessibleName(qs(chip_.label));
    setSelected(chip_.isSelected, context_.controller.state().inSpring());
    update();
}

// The mark's place is reserved whether or not the window is reopening; the symbol and the progress
// spinner take turns in it.
void ClosedChipView::layOut() {
    Row row(std::max(iconSide, lineHeight()));
    iconRect_ = row.next(iconSide, iconSide);
    dotsRect_ = row.next(ProjectDots::width(ProjectColors::shownDots(chip_.dots).size()), 7);
    nameRect_ = row.next(textWidth(name_), lineHeight());
    markRect_ = row.next(10, 10);
    if (progress_) progress_->setGeometry(markRect_.toAlignedRect());
    const QSize size = row.size();
    if (size != size_) {
        size_ = size;
        setFixedSize(size_);
        updateGeometry();
    }
}

// Uses `isHidden` rather than `isVisible`, so the answer does not depend on whether the window
// around the chip is on screen.
bool ClosedChipView::showsProgress() const {
    return progress_ && !progress_->isHidden();
}

void ClosedChipView::click(bool command) {
    WindowChips::clickClosedChip(context_.controller, chip_, command);
}

QPixmap ClosedChipView::singlePreview() const {
    WindowChips::ClosedChip look = chip_;
    // The label is built anew from the name and the entry instead of keeping the one the chip
    // shows at the moment.
    look.label = WindowChips::closedLabel(look.name, look.entry);
    look.dots.clear();
    look.isFocused = true;
    look.isOpening = false;
    look.isSelected = false;
    ClosedChipView preview(context_, look, {});
    preview.setAttribute(Qt::WA_TranslucentBackground);
    return preview.grab();
}

bool ClosedChipView::event(QEvent* event) {
    if (showTooltip(*this, event, nameRect_, chip_.entry.title)) return true;
    return ChipBase::event(event);
}

void ClosedChipView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCapsule(painter, chip_.isFocused ? Theme::accent(0.14) : Theme::primary(0.04),
                 chip_.isFocused ? Theme::accent(0.5) : Theme::primary(0.08), true);
    // Save and restore confine the lower opacity to the icon; the dots, the name and the mark are
    // drawn at the painter's full opacity.
    painter.save();
    painter.setOpacity(0.6);
    IconPainting::paint(painter, iconRect_, context_.icons.forBundleID(chip_.entry.bundleID));
    painter.restore();
    if (!dotsRect_.isEmpty()) ProjectDots::paint(painter, dotsRect_.topLeft(), chip_.dots);
    drawName(painter, nameRect_, name_, Theme::secondary());
    // While reopening, the spinner occupies this rectangle, so the symbol is left out.
    if (!chip_.isOpening)
        SymbolIcons::paint(painter, qs(chip_.trailingSymbol), markRect_, 9,
                           chip_.isFocused ? Theme::accent() : Theme::secondary(0.7));
}

QMenu* ClosedChipView::contextMenu() {
    // The menu is rebuilt from the current chip at each call, so a pointer from an earlier call is
    // no longer valid.
    delete menu_;
    menu_ = new QMenu(this);
    for (const auto& entry : chip_.menu) {
        using Action = WindowChips::ClosedMenuAction;
        if (entry.action == Action::separator) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(qs(entry.title));
        // The actions capture copies: the chip may be replaced through `setChip` while the menu is
        // open, and the choice must still apply to the window the menu was opened for.
        const auto item = chip_.item;
        const auto closed = chip_.entry;
        switch (entry.action) {
        case Action::activate:
            connect(action, &QAction::triggered, this, [this, item] { context_.controller.activate(item); });
            break;
        case Action::forget:
            connect(action, &QAction::triggered, this, [this, closed] {
                // Either callback may be empty, as in the drag preview's default actions, and
                // calling an empty `std::function` would throw.
                if (actions_.forget) actions_.forget(closed);
            });
            break;
        case Action::clearAll:
            connect(action, &QAction::triggered, this, [this] {
                if (actions_.clearAll) actions_.clearAll();
            });
            break;
        case Action::separator:
            break;
        }
    }
    return menu_;
}

void ClosedChipView::contextMenuEvent(QContextMenuEvent* event) {
    // `popup` returns at once instead of waiting for a choice, so the menu has to outlive this
    // call; the chip keeps it as a child until the next one is made.
    contextMenu()->popup(event->globalPos());
}

} // namespace corvane
