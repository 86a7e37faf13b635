/*
 * Paints three input controls and turns Qt events into calls on the objects that hold their rules.
 * PanelTextField wraps a bare line edit and eases its frame as that edit gains or loses focus.
 * InlineNameField passes its text to InlineNameCommit both on Return and on loss of focus.
 * ConfirmTrashButton sends clicks to ConfirmTrash and hears back through onChange; width, fill and
 * word then all follow one progress value. Both animations start from the value now on screen, so
 * a change of direction half way does not jump.
 */
#include "app/panel/qt/FieldWidgets.hpp"

#include "app/panel/qt/PanelMotion.hpp"
#include "app/panel/qt/SectionControls.hpp"
#include "app/panel/qt/SymbolIcons.hpp"
#include "app/panel/qt/Theme.hpp"

#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

QColor blend(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QColor destructive(double opacity) {
    QColor c = SectionTint::destructive();
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

// A plain line edit: no frame and no background of its own.
void makePlain(QLineEdit& edit) {
    edit.setFrame(false);
    edit.setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = edit.palette();
    // The owner paints its rounded background beneath the text; an opaque Base colour would cover
    // it.
    palette.setColor(QPalette::Base, Qt::transparent);
    edit.setPalette(palette);
    edit.setAutoFillBackground(false);
}

} // namespace

// ---- PanelTextField ----

PanelTextField::PanelTextField(Fields fields, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), edit_(new QLineEdit(this)),
      focusAnimation_(new QVariantAnimation(this)) {
    auto* row = new QHBoxLayout(this);
    // With an icon, the text starts after the 10 margin, the icon's width rounded up and a gap of
    // 6. paintEvent draws the icon at x = 10 with the same symbol size, so the two places must
    // change together.
    row->setContentsMargins(
        10 + (fields_.icon ? static_cast<int>(std::ceil(SymbolIcons::side(10.5))) + 6 : 0), 0, 10, 0);
    row->setSpacing(6);
    makePlain(*edit_);
    edit_->setPlaceholderText(fields_.placeholder);
    QFont font = fields_.monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : Theme::font(12.5);
    if (fields_.monospaced) {
        // Pixel sizes are whole numbers, and lround takes the half upwards, so this gives 14.
        font.setPixelSize(static_cast<int>(std::lround(13.5)));
        font.setWeight(QFont::Medium);
    }
    edit_->setFont(font);
    row->addWidget(edit_);
    connect(edit_, &QLineEdit::returnPressed, this, [this] {
        if (fields_.onSubmit) fields_.onSubmit();
    });
    // textEdited fires for the user's edits but not for setText, so an owner that writes text back
    // is not told of its own change.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (fields_.onTextChanged) fields_.onTextChanged(text);
    });
    // Focus events go to the inner edit and not to this widget, so they have to be watched from
    // outside.
    edit_->installEventFilter(this);
    focusAnimation_->setDuration(PanelMotion::easeOutMs());
    focusAnimation_->setEasingCurve(PanelMotion::easeOut());
    connect(focusAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        focusProgress_ = value.toDouble();
        update();
    });
    setFixedHeight(static_cast<int>(std::lround(fields_.height)));
    if (fields_.width) setFixedWidth(static_cast<int>(std::lround(*fields_.width)));
    // Giving focus to the whole field passes it on to the edit, so callers need not know about the
    // inner widget.
    setFocusProxy(edit_);
}

void PanelTextField::setText(const QString& text) {
    // Setting equal text again would still move the cursor to the end and drop the selection,
    // disturbing the user when an owner echoes each edit.
    if (edit_->text() != text) edit_->setText(text);
}

bool PanelTextField::isFocused() const {
    return edit_->hasFocus();
}

bool PanelTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        focusAnimation_->stop();
        // Starts from the current progress: focus lost at 0.4 fades from 0.4 back to 0, not from
        // 1.
        focusAnimation_->setStartValue(focusProgress_);
        focusAnimation_->setEndValue(event->type() == QEvent::FocusIn ? 1.0 : 0.0);
        focusAnimation_->start();
    }
    // The event is only observed. Returning true here would keep the edit from handling its own
    // focus change.
    return QWidget::eventFilter(watched, event);
}

void PanelTextField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const double t = focusProgress_;
    painter.fillPath(Theme::roundedRect(bounds, 8), blend(Theme::primary(0.06), Theme::primary(0.04), t));
    // The frame grows from 1 to 1.5 as focus arrives, in step with the colours.
    const double width = 1 + 0.5 * t;
    Theme::strokeInside(painter, bounds, 8, blend(Theme::primary(0.1), Theme::accent(0.7), t), width);
    if (fields_.icon) {
        const double side = SymbolIcons::side(10.5);
        SymbolIcons::paint(painter, *fields_.icon, QRectF(10, (height() - side) / 2, side, side), 10.5,
                           blend(Theme::secondary(), Theme::accent(), t));
    }
}

void PanelTextField::mousePressEvent(QMouseEvent* event) {
    // Presses on the text go to the edit itself; this one serves the icon and margins, so that the
    // whole frame acts as the field.
    edit_->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void PanelTextField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // There is no once-only flag, so an autofocus field takes the focus each time it is shown.
    if (!fields_.autofocus) return;
    // On the next turn, not while appearing.
    QTimer::singleShot(0, edit_, [edit = edit_] { edit->setFocus(Qt::OtherFocusReason); });
}

// ---- InlineNameField ----

InlineNameField::InlineNameField(const QString& initial, const QString& placeholder, double fontSize,
                                 QFont::Weight weight, std::function<void(const std::string&)> onCommit,
                                 QWidget* parent)
    : QLineEdit(initial, parent), commit_(std::move(onCommit)) {
    makePlain(*this);
    setPlaceholderText(placeholder);
    setFont(Theme::font(fontSize, weight));
    setTextMargins(5, 1, 5, 1);
    connect(this, &QLineEdit::returnPressed, this, [this] { commit_.returnPressed(text().toStdString()); });
}

void InlineNameField::paintEvent(QPaintEvent* event) {
    {
        // The inner scope ends this painter before QLineEdit paints, since Qt allows only one
        // active painter on a widget at a time. The frame comes first so that text and cursor lie
        // on top.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        painter.fillPath(Theme::roundedRect(bounds, 4), Theme::primary(0.08));
        Theme::strokeInside(painter, bounds, 4, Theme::accent(0.6), 1);
    }
    QLineEdit::paintEvent(event);
}

void InlineNameField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Return may already have handed over the text when focus leaves; both paths go through
    // commit_, which keeps track of what was committed.
    commit_.focusChanged(false, text().toStdString());
}

void InlineNameField::showEvent(QShowEvent* event) {
    QLineEdit::showEvent(event);
    // Only the first show asks for focus and selects the name. A later hide and show would
    // otherwise select everything in the middle of an edit.
    if (focusAsked_) return;
    focusAsked_ = true;
    QTimer::singleShot(0, this, [this] {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    });
}

// ---- ConfirmTrashButton ----

namespace {

// Shared by measuring in widthAt and drawing in paintButton: with two different fonts the word
// would not fit the width made for it.
QFont trashTitleFont() {
    return Theme::font(10, QFont::DemiBold);
}

} // namespace

// The delete action is given to trash_ and not to the button, so a click only reaches
// trash_.click(), which rules on what it means.
ConfirmTrashButton::ConfirmTrashButton(MainLoop& loop, std::function<bool()> reduceMotion,
                                       QString confirmTitle, QString help, QString confirmHelp,
                                       std::function<void()> action, QWidget* parent)
    : PanelButton(parent), confirmTitle_(std::move(confirmTitle)), help_(help.toStdString()),
      confirmHelp_(confirmHelp.toStdString()), titleFade_(new QVariantAnimation(this)),
      trash_(loop, std::move(reduceMotion), std::move(action)) {
    titleFade_->setDuration(PanelMotion::springMs());
    titleFade_->setEasingCurve(PanelMotion::spring());
    connect(titleFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The raw value is stored and may pass 1 while the spring overshoots; armedProgress clamps
        // it for sizes and painting. The size is renewed at each step because the width depends on
        // it.
        titleOpacity_ = value.toDouble();
        updateGeometry();
        adjustSize();
        update();
    });
    trash_.onChange = [this](bool, bool animated) { armedChanged(animated); };
    connect(this, &QAbstractButton::clicked, this, [this] { trash_.click(); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Sets the first tooltip, accessible name and size, which needs trash_ and titleFade_ to exist
    // already.
    armedChanged(false);
}

ConfirmTrashLook ConfirmTrashButton::look() const {
    return confirmTrashLook(trash_.armed(), isHovering(), help_, confirmHelp_);
}

double ConfirmTrashButton::armedProgress() const {
    return std::clamp(titleOpacity_, 0.0, 1.0);
}

void ConfirmTrashButton::armedChanged(bool animated) {
    const ConfirmTrashLook l = look();
    setToolTip(QString::fromStdString(l.help));
    setAccessibleName(QString::fromStdString(l.help));
    // Stopped in both cases: a fade still running would overwrite a value set without animation.
    titleFade_->stop();
    const double target = trash_.armed() ? 1 : 0;
    if (animated) {
        titleFade_->setStartValue(titleOpacity_);
        titleFade_->setEndValue(target);
        titleFade_->start();
    } else {
        titleOpacity_ = target;
    }
    updateGeometry();
    adjustSize();
    update();
}

double ConfirmTrashButton::widthAt(double progress) const {
    // The padding and the word widen together from the idle look to the armed one.
    const double idle = SymbolIcons::side(9.5) + 2 * confirmTrashLook(false, false, "", "").sidePadding;
    const double armed = SymbolIcons::side(9.5) + 2 * confirmTrashLook(true, false, "", "").sidePadding + 3 +
                         QFontMetricsF(trashTitleFont()).horizontalAdvance(confirmTitle_);
    // A straight line between the two widths: 20 idle and 60 armed would give 30 at a progress of
    // 0.25.
    return idle + (armed - idle) * progress;
}

QSize ConfirmTrashButton::sizeHint() const {
    // The floor of 18 equals the height, so the rounded shape is never narrower than a circle.
    return QSize(std::max(18, static_cast<int>(std::ceil(widthAt(armedProgress())))), 18);
}

QPainterPath ConfirmTrashButton::hitShape() const {
    const QRectF bounds(rect());
    return Theme::roundedRect(bounds, bounds.height() / 2);
}

void ConfirmTrashButton::paintButton(QPainter& painter) {
    // Between the idle and the armed look as far as the arming has gone.
    const double p = armedProgress();
    // Asks for the idle look even while armed, because p supplies the armed share. Hovering still
    // counts, so the start of the blend follows the pointer.
    const ConfirmTrashLook idle = confirmTrashLook(false, isHovering(), help_, confirmHelp_);
    const QRectF bounds(rect());
    // Covers the remaining distance to a full fill: from 0.1 idle, half way gives 0.1 + 0.9 * 0.5
    // = 0.55.
    const double fill = idle.fillOpacity + (1 - idle.fillOpacity) * p;
    if (fill > 0) painter.fillPath(Theme::roundedRect(bounds, bounds.height() / 2), destructive(fill));
    const QColor foreground = blend(destructive(idle.foregroundOpacity), Qt::white, p);
    const double side = SymbolIcons::side(9.5);
    const QFont font = trashTitleFont();
    const double titleWidth = QFontMetricsF(font).horizontalAdvance(confirmTitle_);
    // The gap and word count only as far as p has come, so the icon begins centred and slides left
    // as room for the word opens.
    const double contentWidth = side + (3 + titleWidth) * p;
    const double left = (bounds.width() - contentWidth) / 2;
    SymbolIcons::paint(painter, "trash", QRectF(left, (bounds.height() - side) / 2, side, side), 9.5,
                       foreground);
    if (p > 0) {
        painter.save();
        // Multiplied so that an opacity already set on the painter still applies.
        painter.setOpacity(painter.opacity() * p);
        // The word is laid out at full width from the start and would reach past the button while
        // it is still widening.
        painter.setClipRect(bounds);
        painter.setFont(font);
        painter.setPen(foreground);
        painter.drawText(QRectF(left + side + 3, 0, titleWidth + 1, bounds.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, confirmTitle_);
        painter.restore();
    }
}

} // namespace corvane
