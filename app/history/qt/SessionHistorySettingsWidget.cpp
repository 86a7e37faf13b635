/*
 * Builds the session-history section of the settings and keeps it in step with the
 * SessionHistorySettingsSection. Controls pass the user's input to the section, and render() reads
 * the section's content back into the widgets. It runs at the end of construction, on each change
 * of the watched history values, and right after the two switches are clicked. Since render()
 * writes to the same controls that report input, they are connected to signals that only the user
 * sets off. Showing, hiding and activating the window tell the section when it is in view.
 */
#include "app/history/qt/SessionHistorySettingsWidget.hpp"

#include "app/history/qt/GroupedForm.hpp"
#include "app/history/qt/HistoryStyle.hpp"
#include "app/history/qt/HistorySymbols.hpp"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

namespace corvane {

namespace {

using Section = SessionHistorySettingsSection;

using GroupedForm::label;
using GroupedForm::row;
using GroupedForm::separator;
using GroupedForm::titled;

// A symbol and a wrapping text, in one colour.
QWidget* notice(QLabel*& icon, QLabel*& text, QWidget* parent) {
    // Creates both labels empty and hands them back through the references. paintNotice() gives
    // them their symbol, colour and text once there is something to say.
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    icon = new QLabel(box);
    text = label("", box, 12);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return box;
}

void paintNotice(QLabel& icon, QLabel& text, const std::string& symbol, const QColor& color, const std::string& message) {
    // Drawn for the pixel ratio of the label, so the symbol stays sharp on a dense screen.
    icon.setPixmap(HistorySymbols::pixmap(symbol, color, 14, icon.devicePixelRatioF()));
    QPalette palette = text.palette();
    // Set on each call because the same notice can change colour: the warning is orange or
    // secondary depending on its tone.
    palette.setColor(QPalette::WindowText, color);
    text.setPalette(palette);
    text.setText(QString::fromStdString(message));
}

} // namespace

// ---- Switch ----

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    // Being checkable, the button flips its own state on a click before clicked(bool) is emitted,
    // so the handlers receive the new state.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor off = palette().color(QPalette::Text);
    off.setAlphaF(0.25f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? HistoryStyle::accent() : off);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob keeps a gap of 2 above and below. In a widget 22 high the track is 20 and the knob
    // 16.
    const double knob = track.height() - 4;
    // The same gap of 2 applies at the side it rests on. With a widget 40 wide and a knob of 16
    // the track runs from 1 to 39, so the knob starts at 21 when on and at 3 when off.
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 90), 0.75));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

// ---- Section ----

SessionHistorySettingsWidget::SessionHistorySettingsWidget(SessionHistorySettingsSection& section, QWidget* parent)
    : QWidget(parent), section_(section) {
    const GroupedForm::Section parts = GroupedForm::section(Section::header, Section::footer, this);
    QFrame* group = parts.group;
    QVBoxLayout* rows = parts.rows;

    enable_ = new ToggleSwitch(group);
    // clicked comes from the user and not from setChecked(), so the render() inside cannot set
    // this handler off again.
    connect(enable_, &QAbstractButton::clicked, this, [this](bool on) {
        section_.setEnabled(on);
        render(); // a switch that failed to turn on shows off again
    });
    rows->addWidget(row(titled(Section::switchTitle, Section::switchDescription, group), enable_, group));
    options_ = makeOptions();
    rows->addWidget(options_);
    rows->addWidget(separator(group));
    rows->addWidget(makeStoredRow());
    // This row and the error row below have no control at their end. They are always in the
    // layout, and render() shows or hides them.
    unavailableRow_ = row(notice(unavailableIcon_, unavailableText_, group), nullptr, group);
    rows->addWidget(unavailableRow_);
    QWidget* error = notice(errorIcon_, errorText_, group);
    errorRow_ = row(error, nullptr, group);
    rows->addWidget(errorRow_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(parts.widget);
    column->addStretch(1); // a taller host leaves the room below, not between the rows

    SessionHistory& history = section_.history();
    // Redraws at once on each change, without waiting for the event loop. The passed value is
    // ignored, since render() asks the section for its whole content.
    const auto later = [this](const auto&) { render(); };
    watches_.push_back(history.isEnabled().observe(later));
    watches_.push_back(history.isPaused().observe(later));
    watches_.push_back(history.shellStatus().observe(later));
    watches_.push_back(history.retention().observe(later));
    watches_.push_back(history.sizeLimit().observe(later));
    watches_.push_back(history.excludedPrograms().observe(later));
    watches_.push_back(history.storedBytes().observe(later));
    watches_.push_back(history.lastError().observe(later));
    watches_.push_back(history.unavailable().observe(later));
    // Fills the widgets before the first show; until here the notices are blank and the optional
    // rows have not been hidden.
    render();
}

// The tokens in watches_ are destroyed here, before the QWidget base deletes the labels and
// controls that render() writes to.
SessionHistorySettingsWidget::~SessionHistorySettingsWidget() = default;

QWidget* SessionHistorySettingsWidget::makeOptions() {
    // These rows share one parent widget, so render() hides them and their separators with a
    // single call.
    auto* options = new QWidget(this);
    auto* rows = new QVBoxLayout(options);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    fix_ = new QPushButton(GroupedForm::text(Section::fixTitle), options);
    connect(fix_, &QPushButton::clicked, this, [this] { section_.fix(); });
    // The button belongs to the warning's row and disappears with it; render() also hides it for a
    // warning that offers no fix.
    warningRow_ = row(notice(warningIcon_, warningText_, options), fix_, options);
    rows->addWidget(warningRow_);

    rows->addWidget(separator(options));
    pause_ = new ToggleSwitch(options);
    connect(pause_, &QAbstractButton::clicked, this, [this](bool on) {
        section_.setPaused(on);
        render(); // a pause that did not reach the disk shows as it stands
    });
    rows->addWidget(row(titled(Section::pauseTitle, "", options), pause_, options));

    rows->addWidget(separator(options));
    retention_ = new QComboBox(options);
    for (const auto& item : Section::retentionItems()) retention_->addItem(GroupedForm::text(item.title));
    // activated reports only a choice by the user, so setCurrentIndex() in render() does not come
    // back here. The index is used on a fresh retentionItems(), which therefore has to give the
    // same order as when the box was filled.
    connect(retention_, &QComboBox::activated, this,
            [this](int index) { section_.chooseRetention(Section::retentionItems()[static_cast<std::size_t>(index)].choice); });
    rows->addWidget(row(titled(Section::retentionTitle, "", options), retention_, options));

    rows->addWidget(separator(options));
    sizeLimit_ = new QComboBox(options);
    for (const auto& item : Section::sizeLimitItems()) sizeLimit_->addItem(GroupedForm::text(item.title));
    // Works like the retention box: entry 2 of the box is sizeLimitItems()[2], so both calls must
    // agree on the order.
    connect(sizeLimit_, &QComboBox::activated, this,
            [this](int index) { section_.chooseSizeLimit(Section::sizeLimitItems()[static_cast<std::size_t>(index)].choice); });
    rows->addWidget(row(titled(Section::sizeLimitTitle, "", options), sizeLimit_, options));

    rows->addWidget(separator(options));
    neverRecord_ = new QLineEdit(options);
    neverRecord_->setPlaceholderText(GroupedForm::text(Section::neverRecordPlaceholder));
    neverRecord_->setMinimumWidth(160);
    // Sent on each edit, not when the field is left. The setText() in render() does not emit
    // textEdited and so is not taken for typing.
    connect(neverRecord_, &QLineEdit::textEdited, this,
            [this](const QString& text) { section_.editExcludedPrograms(text.toStdString()); });
    rows->addWidget(row(titled(Section::neverRecordTitle, Section::neverRecordDescription, options), neverRecord_,
                            options));
    return options;
}

QWidget* SessionHistorySettingsWidget::makeStoredRow() {
    auto* trailing = new QWidget(this);
    auto* layout = new QHBoxLayout(trailing);
    layout->setContentsMargins(0, 0, 0, 0);
    stored_ = new QLabel(trailing);
    QFont digits = HistoryStyle::font(13);
    digits.setStyleHint(QFont::Monospace); // figures of one width, as far as the font allows
    stored_->setFont(digits);
    QPalette faded = stored_->palette();
    // The faded colour is worked out from the label's own palette before that palette is changed.
    faded.setColor(QPalette::WindowText, HistoryStyle::secondary(faded));
    stored_->setPalette(faded);
    openHistory_ = new QPushButton(GroupedForm::text(Section::openHistoryTitle), trailing);
    connect(openHistory_, &QPushButton::clicked, this, [this] { section_.openHistory(); });
    delete_ = new QPushButton(GroupedForm::text(Section::deleteTitle), trailing);
    auto* menu = new QMenu(delete_);
    for (const auto& item : Section::deleteItems()) {
        // Held by value in the lambda, as the loop's item does not outlive the loop.
        const auto range = item.choice;
        menu->addAction(GroupedForm::text(item.title), this, [this, range] { section_.deleteHistory(range); });
    }
    delete_->setMenu(menu);
    layout->addWidget(stored_);
    layout->addWidget(openHistory_);
    layout->addWidget(delete_);
    return row(titled(Section::storedTitle, "", this), trailing, this);
}

// Copies one snapshot of the section's content into the widgets. It can be called at any time
// after construction and as often as needed, because it reads the state afresh and its writes do
// not reach the handlers above.
void SessionHistorySettingsWidget::render() {
    const Section::Content content = section_.content();
    {
        // setChecked() emits toggled when the state changes. The blocker keeps that signal in, and
        // the braces end the block right after the call.
        const QSignalBlocker block(enable_);
        enable_->setChecked(content.isEnabled);
    }
    // The controls inside are still updated below while hidden, so they are right the moment the
    // options appear.
    options_->setVisible(content.showsOptions);
    warningRow_->setVisible(content.warning.has_value());
    if (content.warning) {
        const QColor color = content.warning->tone == Section::Warning::Tone::orange
                                 ? HistoryStyle::orange()
                                 : HistoryStyle::secondary(palette());
        paintNotice(*warningIcon_, *warningText_, content.warning->symbol, color, content.warning->text);
        fix_->setVisible(content.warning->offersFix);
    }
    {
        const QSignalBlocker block(pause_);
        pause_->setChecked(content.isPaused);
    }
    const auto retentions = Section::retentionItems();
    for (std::size_t i = 0; i < retentions.size(); ++i) {
        // The box moves to the entry whose choice equals the current one: a match at i = 2 selects
        // the third. If nothing matches, it stays where it was.
        if (retentions[i].choice == content.retention) retention_->setCurrentIndex(static_cast<int>(i));
    }
    const auto limits = Section::sizeLimitItems();
    for (std::size_t i = 0; i < limits.size(); ++i) {
        if (limits[i].choice == content.sizeLimit) sizeLimit_->setCurrentIndex(static_cast<int>(i));
    }
    const QString excluded = QString::fromStdString(content.excludedPrograms);
    // An edit can lead back here through the watched programs. Text that already matches is left
    // alone, because setText() would throw the cursor to the end in the middle of typing.
    if (neverRecord_->text() != excluded) neverRecord_->setText(excluded);
    stored_->setText(QString::fromStdString(content.stored));
    unavailableRow_->setVisible(content.unavailable.has_value());
    if (content.unavailable)
        paintNotice(*unavailableIcon_, *unavailableText_, "exclamationmark.triangle", HistoryStyle::orange(),
                    *content.unavailable);
    errorRow_->setVisible(content.error.has_value());
    // With no error only the row is hidden; the old message stays in the label until the next one
    // replaces it.
    if (content.error) paintNotice(*errorIcon_, *errorText_, "exclamationmark.triangle", HistoryStyle::red(), *content.error);
}

void SessionHistorySettingsWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Also called from event() when the window is activated, so appeared() can run several times
    // before disappeared() does.
    section_.appeared();
}

bool SessionHistorySettingsWidget::event(QEvent* event) {
    // Back from a terminal where the history folder was fixed, say.
    if (event->type() == QEvent::WindowActivate && isVisible()) section_.appeared();
    // The base class gets the event in any case; the check above only listens in. A hidden section
    // is not told of the activation.
    return QWidget::event(event);
}

void SessionHistorySettingsWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The counterpart of appeared(), called once the base class has handled the hiding.
    section_.disappeared();
}

} // namespace corvane
