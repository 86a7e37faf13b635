/*
 * Builds the widgets of a project card and paints them from the values of a `ProjectCard`. The
 * card view moves that value into a shared constant object, lays out header, note and member rows
 * from it once, in its constructor, and hands the buttons callbacks that hold the same object.
 * After that, the code here changes looks in place: hovering fades a row's actions, while focus
 * and a drag over the card repaint its background. Labels and marks let the mouse through, so a
 * click on them reaches the widget beneath. Motion values carry the two fades, and each start of a
 * fade asks again whether motion is reduced.
 */
#include "app/projects/qt/ProjectCardViews.hpp"

#include "app/layouts/qt/LayoutPickerViews.hpp"
#include "app/panel/qt/AppIconViews.hpp"
#include "app/panel/qt/ColorWidgets.hpp"
#include "app/panel/qt/FieldWidgets.hpp"
#include "app/panel/qt/PillButton.hpp"
#include "app/panel/qt/SectionControls.hpp"
#include "app/panel/qt/SymbolIcons.hpp"
#include "app/panel/qt/Theme.hpp"
#include "app/projects/qt/SectionMotion.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The badge's symbol or spinner: its side, and the room it takes before the text.
constexpr double markSide = 9;
// The 9 of `markSide` plus a gap of 3. It is reserved for the arrow and the spinner alike, so the
// text after either one starts at the same distance.
constexpr double markRoom = 12;
// How much closer than the row's spacing the rename pencil sits to the name.
constexpr int pencilShift = 3;

// A one-line label that elides its text at the end instead of growing.
class ElidedLabel final : public QLabel {
public:
    // The fixed vertical policy keeps the label one line high, while the preferred horizontal one
    // lets a layout squeeze it below its full text width. The mode decides where the text is cut.
    ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent) : QLabel(text, parent), mode_(mode) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // A plain one-line `QLabel` asks for its full text width as minimum, which would stop the row
    // from shrinking. With 12 here a long name gives way instead; the size hint is still the full
    // width, so nothing is cut while there is room.
    QSize minimumSizeHint() const override { return QSize(12, QLabel::minimumSizeHint().height()); }

protected:
    // Replaces the label's own painting entirely. Alignment, word wrap and contents margins set on
    // this label therefore have no effect; font and `WindowText` colour do, because they are read
    // here.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(text(), mode_, width()));
    }

private:
    Qt::TextElideMode mode_;
};

// Common maker of the labels in a card. With `elided` the result shrinks and cuts its text as
// `mode` says; without it the result is a plain `QLabel`, which can wrap but ignores `mode`.
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent, bool elided,
                  Qt::TextElideMode mode = Qt::ElideRight) {
    QLabel* label = elided ? new ElidedLabel(text, mode, parent) : new QLabel(text, parent);
    label->setFont(font);
    // The colour goes into a copy of the palette under `WindowText`, the role `ElidedLabel` reads
    // when it paints. Setting another role would leave elided labels in the old colour.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // Inside a card (a button) a label would take the button's text colour.
    label->setForegroundRole(QPalette::WindowText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A filled circle of the project's colour.
class ColorDot final : public QWidget {
public:
    ColorDot(const ProjectColor& color, QWidget* parent) : QWidget(parent), color_(toQColor(color)) {
        setFixedSize(9, 9);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor color_;
};

// "Active" on a capsule of the project colour.
class ActiveTag final : public QWidget {
public:
    ActiveTag(const ProjectColor& color, QWidget* parent) : QWidget(parent), color_(toQColor(color)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const QFontMetricsF metrics(font());
        // Rounded up so that the text is never cut by a fraction: an advance of 30.4 gives 42.4
        // and so a width of 43, which leaves about 6 on either side of the text.
        setFixedSize(static_cast<int>(std::ceil(metrics.horizontalAdvance("Active") + 12)),
                     static_cast<int>(std::ceil(metrics.height() + 3)));
    }
    // Hides `QWidget::font`, so that the measuring in the constructor and the painting use the
    // same font. A call through a `QWidget` pointer would still get the widget's own font.
    QFont font() const { return Theme::font(9.5, QFont::DemiBold); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        QColor fill = color_;
        fill.setAlphaF(0.22);
        // A radius of half the height turns the rectangle into a capsule. The fill is a copy of
        // the project colour at 22 percent, which leaves `color_` itself unchanged.
        painter.fillPath(Theme::roundedRect(bounds, bounds.height() / 2), fill);
        painter.setFont(font());
        painter.setPen(Theme::primary());
        painter.drawText(bounds, Qt::AlignCenter, "Active");
    }

private:
    QColor color_;
};

// A symbol as a fixed square, letting clicks through.
class SymbolView final : public QWidget {
public:
    // `side` is the box and `points` the symbol's size, given separately so that a symbol can take
    // up the same room as something else. The box is rounded up to whole pixels.
    SymbolView(QString name, double points, QColor color, double side, QWidget* parent)
        : QWidget(parent), name_(std::move(name)), points_(points), color_(std::move(color)) {
        setFixedSize(static_cast<int>(std::ceil(side)), static_cast<int>(std::ceil(side)));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcons::paint(painter, name_, QRectF(rect()), points_, color_);
    }

private:
    QString name_;
    double points_;
    QColor color_;
};

} // namespace

// Gives other files the elided variant, so the result stays on one line and is cut at the right
// when it gets too little width.
QLabel* passiveLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    return makeLabel(text, font, color, parent, true);
}

namespace {

// Picks the border's base colour and then replaces its alpha with the look's opacity. The alpha is
// not multiplied, so whatever transparency the base colour had is lost.
QColor borderColor(const ProjectCardBackground& look, const QColor& project) {
    QColor border = look.border == ProjectCardBackground::Border::accent    ? Theme::accent()
                    : look.border == ProjectCardBackground::Border::project ? project
                                                                            : Theme::primary();
    border.setAlphaF(static_cast<float>(look.borderOpacity));
    return border;
}

// Blends each channel linearly, alpha included, so a faint border also grows stronger on the way.
// From alpha 0.1 to 0.5 at progress 0.25 the result is 0.1 + 0.4 * 0.25 = 0.2. Progress is not
// limited here; the caller clamps it.
QColor mix(const QColor& from, const QColor& to, double progress) {
    const auto at = [progress](float a, float b) { return static_cast<float>(a + (b - a) * progress); };
    return QColor::fromRgbF(at(from.redF(), to.redF()), at(from.greenF(), to.greenF()), at(from.blueF(), to.blueF()),
                            at(from.alphaF(), to.alphaF()));
}

} // namespace

void paintProjectCardBackground(QPainter& painter, const QRectF& bounds, const ProjectCardBackground& look,
                                const ProjectColor& color, const ProjectCardBackground* toward, double progress) {
    const QPainterPath shape = Theme::roundedRect(bounds, 10);
    // The translucent base is the content background (lighter than the
    // window's), so cards stand out from the panel and the deck's edges show.
    QColor base = QApplication::palette().color(QPalette::Base);
    base.setAlphaF(0.78f);
    painter.fillPath(shape, look.opaque ? Theme::windowBackground() : base);
    QColor project = toQColor(color);
    // The tint lies over the base and under the border. Like the border's, its opacity comes from
    // the look and replaces the colour's own alpha.
    if (look.tint != ProjectCardBackground::Tint::none) {
        QColor tint = look.tint == ProjectCardBackground::Tint::project ? project : Theme::primary();
        tint.setAlphaF(static_cast<float>(look.tintOpacity));
        painter.fillPath(shape, tint);
    }
    QColor border = borderColor(look, project);
    double width = look.borderWidth;
    // Only the border's colour and width move towards `toward`; base and tint stay those of
    // `look`. With widths 1 and 2 and a progress of 0.5 the line is 1.5 wide. Without `toward`, or
    // at zero, the border is exactly that of `look`.
    if (toward && progress > 0) {
        // Clamped so that a value past either end cannot extrapolate to a colour channel or a
        // width outside the two looks.
        const double p = std::clamp(progress, 0.0, 1.0);
        border = mix(border, borderColor(*toward, project), p);
        width += (toward->borderWidth - width) * p;
    }
    Theme::strokeInside(painter, bounds, 10, border, width);
}

// Lays the row out once; which pointers stay null tells the accessors' callers what was built.
// `rename` has three cases: absent gives a plain name, present but not editing adds the pencil,
// and editing puts the field in the name's place, so `name_` and `pencil_` are null then.
ProjectHeaderRow::ProjectHeaderRow(const ProjectViewContext& context, const Project& project, bool isActive,
                                   const std::optional<std::string>& hotkey, std::function<void()> onDelete,
                                   std::optional<Rename> rename, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    row->addWidget(new ColorDot(project.color, this));
    if (rename && rename->isEditing) {
        field_ = new InlineNameField(qs(project.name), "Project name", 13, QFont::DemiBold, rename->commit, this);
        // The field has a stretch of 1 and would otherwise share the free width with the spacer
        // further on; this stops it at 170.
        field_->setMaximumWidth(170);
        row->addWidget(field_, 1);
    } else {
        name_ = makeLabel(qs(project.name), Theme::font(13, QFont::DemiBold), Theme::primary(), this, true);
        if (rename) {
            // The pencil sits 3 pt closer to the name than the row's spacing.
            auto* named = new QHBoxLayout;
            // 7 - 3 leaves a gap of 4. The name needs a nested layout of its own because a box
            // layout has one spacing for all its items.
            named->setSpacing(row->spacing() - pencilShift);
            named->addWidget(name_, 0);
            pencil_ = new HoverIconButton("pencil", "Rename project", rename->start, this);
            named->addWidget(pencil_);
            row->addLayout(named);
        } else {
            row->addWidget(name_, 0);
        }
    }
    if (isActive) row->addWidget(new ActiveTag(project.color, this));
    // Takes up the free width, which pushes the layout glyph, the caption and the delete button to
    // the right edge while the name and the tag stay together at the left.
    row->addStretch(1);
    row->addWidget(new LayoutPickerGlyph(context.model, project.id, context.beginCapture, this));
    if (hotkey) {
        hotkey_ = makeLabel(qs(*hotkey), Theme::font(10.5), Theme::tertiary(), this, false);
        row->addWidget(hotkey_);
    }
    // An empty function counts as "cannot be deleted" and leaves `delete_` null. The button gets
    // the platform's loop and the reduced motion query along with the help text made from the
    // project's name.
    if (onDelete) {
        delete_ = new ConfirmTrashButton(context.model.platform().loop, context.reduceMotion, "Delete",
                                         "Delete project", qs(ProjectCard::deleteConfirmHelp(project.name)),
                                         std::move(onDelete), this);
        row->addWidget(delete_);
    }
}

ProjectNoteView::ProjectNoteView(const QString& text, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new SymbolView("info.circle", 10.5, Theme::secondary(), SymbolIcons::side(10.5), this));
    // Not elided, because the note has to wrap over several lines; the stretch of 1 below gives it
    // the width to do so.
    auto* label = makeLabel(text, Theme::font(10.5), Theme::secondary(), this, false);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

NotOpenBadgeButton::NotOpenBadgeButton(bool isOpening, std::function<void()> action,
                                       std::function<bool()> reduceMotion, QWidget* parent)
    : PanelButton(parent, false), isOpening_(isOpening) {
    setAction(std::move(action));
    // While the window is opening the button is disabled, so further clicks cannot ask for it
    // again.
    setEnabled(!isOpening);
    setToolTip(NotOpenBadge::help);
    setFocusPolicy(Qt::NoFocus);
    // Must come before the spinner is placed: `markLeft` and the vertical centring read `width()`
    // and `height()`, which are those of the badge only once the size is fixed.
    setFixedSize(sizeHint());
    if (isOpening_) {
        spinner_ = new ActivitySpinner(markSide, std::move(reduceMotion), this);
        spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
        spinner_->move(static_cast<int>(std::lround(markLeft())),
                       static_cast<int>(std::lround((height() - markSide) / 2)));
    }
}

// Centres the mark and the text as one group. In a badge 58 wide, a text of 22 with a mark starts
// at (58 - 22 - 12) / 2 = 12 and its text at 24, leaving 12 on the right as well. Without a mark,
// a text of 38 starts at 10. The font has to match the one in `paintButton`, or the group drifts
// off centre.
double NotOpenBadgeButton::markLeft() const {
    const NotOpenBadge badge = look();
    const bool mark = badge.showsArrow || badge.showsProgress;
    const double text = QFontMetricsF(Theme::font(9.5, QFont::Medium)).horizontalAdvance(qs(badge.text));
    return (width() - text - (mark ? markRoom : 0)) / 2;
}

QSize NotOpenBadgeButton::sizeHint() const {
    // Wide enough for the widest of the three labels, so hovering moves nothing.
    const QFontMetricsF metrics(Theme::font(9.5, QFont::Medium));
    // Only the labels that come with a mark have its room added. For advances of 38, 36 and 22 the
    // candidates are 38, 48 and 34, so 48 wins and the badge is 58 wide. A changed label text has
    // to be changed here too.
    const double text =
        std::max({metrics.horizontalAdvance("not open"), metrics.horizontalAdvance("opening\u2026") + markRoom,
                  metrics.horizontalAdvance("open") + markRoom});
    return QSize(static_cast<int>(std::ceil(text + 10)), static_cast<int>(std::ceil(metrics.height() + 2)));
}

// The same capsule that `paintButton` strokes, so the shape given to the button base matches the
// visible outline.
QPainterPath NotOpenBadgeButton::hitShape() const {
    const QRectF bounds(rect());
    return Theme::roundedRect(bounds, bounds.height() / 2);
}

void NotOpenBadgeButton::paintButton(QPainter& painter) {
    const NotOpenBadge badge = look();
    const QRectF bounds = QRectF(rect());
    Theme::strokeInside(painter, bounds, bounds.height() / 2, isHovering() ? Theme::accent(0.5) : Theme::primary(0.12),
                        1);
    const QColor color = badge.accent ? Theme::accent() : Theme::secondary();
    const QFont font = Theme::font(9.5, QFont::Medium);
    const QString text = qs(badge.text);
    double x = markLeft();
    const double mid = bounds.height() / 2;
    // The spinner of "opening…" is a child widget in the mark's place.
    if (badge.showsArrow)
        SymbolIcons::paint(painter, "arrow.up.forward.app", QRectF(x, mid - markSide / 2, markSide, markSide), 8.5,
                           color);
    // Moves on for the spinner too, although nothing was drawn for it here; otherwise the text
    // would run under the child widget.
    if (badge.showsArrow || badge.showsProgress) x += markRoom;
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(x, 0, bounds.width() - x, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

// Builds one of two rows. With a window it shows the app's icon and, when busy, a spinner; without
// one it shows a dashed circle and the badge that reopens the window. The name or its rename field
// and the hover actions follow in both. The callbacks share ownership of `card`, so the object
// lasts at least as long as they do.
MemberRowView::MemberRowView(const ProjectViewContext& context, const ProjectCard::MemberRow& row,
                             std::shared_ptr<const ProjectCard> card, QWidget* parent)
    : QWidget(parent), reduceMotion_(context.reduceMotion) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 0, 0);
    layout->setSpacing(6);
    setMinimumHeight(18);
    if (row.window) {
        auto* icon = new AppIcon(context.icons, row.window->pid, 12, this);
        icon->setOpacity(row.minimized ? 0.5 : 1);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(icon);
        if (row.busy) layout->addWidget(new ActivitySpinner(9, context.reduceMotion, this));
    } else {
        // The box of 12 equals the size given to the app icon, so names line up whether or not a
        // member has a window.
        layout->addWidget(new SymbolView("circle.dashed", 10, Theme::tertiary(), 12, this));
    }
    // Copied because the callbacks outlive `row`, which is a reference into a list that the card's
    // constructor drops when it ends.
    const Uuid member = row.member;
    if (row.isEditing) {
        field_ = new InlineNameField(qs(row.initialName), qs(row.placeholder), 11, QFont::Normal,
                                     [card, member](const std::string& name) { card->commitRename(member, name); },
                                     this);
        layout->addWidget(field_, 1);
    } else {
        QColor color = row.window ? Theme::secondary() : Theme::tertiary();
        // Multiplies the alpha instead of replacing it, so a colour that is already translucent
        // gets fainter still: 0.6 becomes 0.33.
        if (row.minimized) color.setAlphaF(color.alphaF() * 0.55f);
        name_ = makeLabel(qs(row.name), Theme::font(11), color, this, true);
        name_->setToolTip(qs(row.help));
        layout->addWidget(name_, 0);
    }
    if (!row.window) {
        badge_ = new NotOpenBadgeButton(row.isOpening, [card, member] { card->reopen(member); }, context.reduceMotion,
                                        this);
        layout->addWidget(badge_);
    }
    layout->addStretch(1);
    actions_ = new QWidget(this);
    auto* buttons = new QHBoxLayout(actions_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(1);
    buttons->addWidget(new HoverIconButton("pencil", "Rename", [card, member] { card->startRename(member); }, actions_));
    buttons->addWidget(new HoverIconButton("minus", "Remove from project (keeps the window open)",
                                           [card, member] { card->remove(member); }, actions_));
    if (row.canClose) {
        close_ = new ConfirmTrashButton(context.model.platform().loop, context.reduceMotion, "Close", "Close window",
                                        "Click again to close this window", [card, member] { card->close(member); },
                                        actions_);
        buttons->addWidget(close_);
    }
    QSizePolicy keep = actions_->sizePolicy();
    // Hidden actions keep their width in the layout. Without this the name would be given more
    // room and be cut differently each time the pointer enters or leaves.
    keep.setRetainSizeWhenHidden(true);
    actions_->setSizePolicy(keep);
    actions_->hide();
    layout->addWidget(actions_);
    // Created after `actions_` because its callback dereferences that widget. It starts at 0,
    // matching the hidden state set above.
    actionsFade_ = SectionMotion::value(this, ProjectsMotion::transition(ProjectsMotion::Change::rowActions), 0,
                                        [this](double shown) { PanelMotion::setOpacity(*actions_, shown); });
    actionsFade_->onArrived = [this] {
        // The target is checked because the fade also arrives at 1 when the pointer comes in.
        // Hiding waits for the arrival at 0 so that the fade out can be seen.
        if (actionsFade_->target() == 0) actions_->hide();
    };
}

double MemberRowView::actionsShown() const {
    return actionsFade_->value();
}

void MemberRowView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void MemberRowView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

// Entering shows the actions before the fade starts, since a hidden widget would fade in unseen.
// Leaving does not hide them here; that happens when the fade has arrived.
void MemberRowView::setHovering(bool hovering) {
    hovering_ = hovering;
    // Fading out, the actions take no more clicks.
    actions_->setAttribute(Qt::WA_TransparentForMouseEvents, !hovering);
    if (hovering) actions_->show();
    // Asked at each change, so a setting switched while the card is up takes effect. An empty
    // function counts as motion not reduced.
    const bool reduceMotion = reduceMotion_ && reduceMotion_();
    actionsFade_->moveTo(hovering ? 1 : 0,
                         isVisible() && ProjectsMotion::runs(ProjectsMotion::Change::rowActions, reduceMotion));
}

// `card` is moved into shared ownership in the initialiser list, so everything below has to read
// `card_`. `focused_` takes its first value from there, which works because `card_` is declared
// before it.
ProjectCardView::ProjectCardView(const ProjectViewContext& context, ProjectCard card, QWidget* parent)
    : PanelButton(parent), reduceMotion_(context.reduceMotion),
      highlight_(SectionMotion::value(this, ProjectsMotion::transition(ProjectsMotion::Change::dropHighlight), 0,
                                      [this](double) { update(); })),
      card_(std::make_shared<const ProjectCard>(std::move(card))), focused_(card_->fields().isFocused) {
    const auto& fields = card_->fields();
    // The callbacks capture this pointer and not the view, so they reach the card's data without
    // going through a widget.
    std::shared_ptr<const ProjectCard> shared = card_;
    setAction([shared] { shared->activate(); });
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(qs(card_->accessibilityLabel()));
    setAccessibleDescription(ProjectCard::accessibilityHint);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    ProjectHeaderRow::Rename rename{card_->isRenaming(), [shared] { shared->startRename(); },
                                    [shared](const std::string& name) { shared->commitRename(name); }};
    // The card always passes `rename`, so its header has either the pencil or the field. When the
    // card has no delete, the empty function makes the header leave the button out.
    header_ = new ProjectHeaderRow(context, fields.project, fields.isActive, fields.hotkey,
                                   card_->hasDelete() ? std::function<void()>([shared] { shared->deleteProject(); })
                                                      : std::function<void()>(),
                                   rename, this);
    column->addWidget(header_);
    if (const auto note = card_->note()) column->addWidget(new ProjectNoteView(qs(*note), this));
    const auto rows = card_->rows();
    if (rows.empty()) {
        auto* empty = makeLabel(ProjectCard::emptyText, Theme::font(11), Theme::tertiary(), this, false);
        empty->setContentsMargins(16, 0, 0, 0);
        column->addWidget(empty);
    } else {
        // A nested list gives the member rows a tighter spacing of 3 than the column's 6. The line
        // about further members is asked for only in this branch, so an empty card shows just its
        // empty text.
        auto* list = new QVBoxLayout;
        list->setSpacing(3);
        for (const auto& row : rows) {
            rows_.push_back(new MemberRowView(context, row, card_, this));
            list->addWidget(rows_.back());
        }
        if (const auto more = card_->moreLine()) {
            more_ = makeLabel(qs(*more), Theme::font(10.5), Theme::tertiary(), this, false);
            more_->setContentsMargins(16, 0, 0, 0);
            list->addWidget(more_);
        }
        column->addLayout(list);
    }
}

// Changes the focus look without a rebuild. From here on `focused_` may differ from
// `fields().isFocused`, which only gave the first value, so painting must use the member.
void ProjectCardView::setFocusedLook(bool focused) {
    if (focused_ == focused) return;
    focused_ = focused;
    update();
}

QPainterPath ProjectCardView::hitShape() const { return Theme::roundedRect(QRectF(rect()), 10); }

void ProjectCardView::paintButton(QPainter& painter) {
    const auto& fields = card_->fields();
    const auto look = ProjectCardBackground::look(fields.isActive, focused_, false, false);
    // Differs from `look` only in the third argument, the drop target. Both are worked out at each
    // paint, and the highlight's value decides how far the border has gone from one to the other.
    const auto targeted = ProjectCardBackground::look(fields.isActive, focused_, true, false);
    paintProjectCardBackground(painter, QRectF(rect()), look, fields.project.color, &targeted, highlight_->value());
}

double ProjectCardView::highlight() const {
    return highlight_->value();
}

void ProjectCardView::dragEnterEvent(QDragEnterEvent* event) {
    // Ignoring the event leaves the card without a highlight and lets Qt offer the drag to a
    // parent widget.
    if (!event->mimeData()->hasText()) return event->ignore();
    event->acceptProposedAction();
    setDropTargeted(true);
}

void ProjectCardView::dragLeaveEvent(QDragLeaveEvent* event) {
    PanelButton::dragLeaveEvent(event);
    setDropTargeted(false);
}

void ProjectCardView::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the highlight has to be cleared here. It comes
    // before `drop` because afterwards this view may be gone; the lines after the call use only
    // the local pointer and the event.
    setDropTargeted(false);
    const std::shared_ptr<const ProjectCard> card = card_; // dropping may rebuild the section
    if (card->drop({event->mimeData()->text().toStdString()}))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ProjectCardView::setDropTargeted(bool targeted) {
    // A repeated state leaves a running fade alone.
    if (dropTargeted_ == targeted) return;
    dropTargeted_ = targeted;
    const bool reduceMotion = reduceMotion_ && reduceMotion_();
    highlight_->moveTo(targeted ? 1 : 0,
                       isVisible() && ProjectsMotion::runs(ProjectsMotion::Change::dropHighlight, reduceMotion));
}

} // namespace corvane
