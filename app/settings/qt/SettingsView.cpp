/*
 * Builds the form once and afterwards updates its controls in place. A user's action goes from a
 * control's signal to form_, and the values come back through render(), which takes one content
 * value from form_ and writes it to the controls outside the history section. The handlers listen
 * to clicked and activated, which setChecked() and setCurrentIndex() do not emit, so drawing a
 * value never calls form_ again. The parts must be built before the first render(), which uses
 * their pointers unchecked.
 */
#include "app/settings/qt/SettingsView.hpp"

#include "app/history/qt/GroupedForm.hpp"
#include "app/history/qt/HistoryStyle.hpp"
#include "app/history/qt/HistorySymbols.hpp"
#include "app/history/qt/SessionHistorySettingsWidget.hpp"
#include "app/model/AppModel.hpp"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace corvane {

namespace {

using GroupedForm::label;
using GroupedForm::row;
using GroupedForm::separator;
using GroupedForm::titled;

// Auto-repeat makes a held button emit clicked again and again, one step each time, until
// display() disables it at the end of the range. The fixed size keeps the two buttons alike
// whatever the width of their signs.
QToolButton* stepButton(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setFixedSize(22, 22);
    button->setAutoRepeat(true);
    return button;
}

} // namespace

SpacingStepper::SpacingStepper(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    value_ = new QLabel(this);
    // Digits of equal width and the minimum of 48 keep the buttons from shifting as the value
    // changes, for example from 9 to 10.
    QFont digits = HistoryStyle::monospaced(13);
    value_->setFont(digits);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value_->setMinimumWidth(48);
    down_ = stepButton(QStringLiteral("\u2212"), this);
    up_ = stepButton(QStringLiteral("+"), this);
    layout->addWidget(value_);
    layout->addSpacing(4);
    layout->addWidget(down_);
    layout->addWidget(up_);
}

// The stepper holds no number of its own: a click reports only a direction, and the label changes
// when the new content is passed in here. The limits also come from that content, so no range is
// checked in this class.
void SpacingStepper::display(const SettingsForm::Spacing& spacing) {
    value_->setText(QString::fromStdString(spacing.label));
    down_->setEnabled(spacing.canStepDown);
    up_->setEnabled(spacing.canStepUp);
}

SettingsView::SettingsView(AppModel& model, AppBundle bundle, HistoryFormats formats, QWidget* parent)
    : QScrollArea(parent), form_(model, std::move(bundle)), section_(model, std::move(formats)) {
    // The content takes the width of the viewport, and with the horizontal bar off anything wider
    // would be out of reach. The minimum width keeps the form from being squeezed that far.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumWidth(static_cast<int>(SettingsForm::width));

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(22);
    column->addWidget(makeAnimation(content));
    column->addWidget(makeSpacing(content));
    history_ = new SessionHistorySettingsWidget(section_, content);
    column->addWidget(history_);
    column->addWidget(makeUpdates(content));
    // The stretch takes up spare height, so the sections stay at the top in a tall window instead
    // of spreading apart.
    column->addStretch(1);
    // The layout has to be on the content before setWidget(), which also hands the content to the
    // scroll area to own. form() relies on this call, since it dereferences widget().
    setWidget(content);

    // The watches come after the parts because their callbacks render. watches_ is the last member
    // declared and so the first destroyed, ahead of the form_ that those callbacks read.
    watches_.push_back(model.settings().observe([this](const AppSettings&) { render(); }));
    watches_.push_back(model.updater().canCheckForUpdates().observe([this](bool) { render(); }));
    watches_.push_back(
        model.updater().preferences().observe([this](const Updater::Preferences&) { render(); }));
    render();
}

SettingsView::~SettingsView() = default;

// Each section maker follows the same pattern: controls are children of parts.group, their rows go
// into parts.rows, and parts.widget is returned for the column. The control pointers are kept in
// members for render().
QWidget* SettingsView::makeAnimation(QWidget* parent) {
    const auto parts = GroupedForm::section(SettingsForm::animationHeader, "", parent);
    animate_ = new ToggleSwitch(parts.group);
    // clicked carries the state after the click, so `on` is the value the user has just chosen and
    // needs no inverting.
    connect(animate_, &QAbstractButton::clicked, this, [this](bool on) { form_.setAnimationEnabled(on); });
    parts.rows->addWidget(row(titled(SettingsForm::animateTitle, "", parts.group), animate_, parts.group));

    parts.rows->addWidget(separator(parts.group));
    speed_ = new QComboBox(parts.group);
    for (const auto& item : SettingsForm::speedItems())
        speed_->addItem(QString::fromStdString(item.label));
    // The picker is filled in the order of speedItems(), so the index chosen is also the index
    // into that list: picking the second entry gives index 1 and the speed of item 1. Sorting or
    // adding entries in the picker alone would break this match.
    connect(speed_, &QComboBox::activated, this, [this](int index) {
        form_.chooseSpeed(SettingsForm::speedItems()[static_cast<std::size_t>(index)].speed);
    });
    parts.rows->addWidget(row(titled(SettingsForm::speedTitle, "", parts.group), speed_, parts.group));

    // The note: an info symbol and the callout text, in the secondary colour.
    reduceMotion_ = new QWidget(parts.group);
    // Symbol and text are children of reduceMotion_, so render() shows or hides the note as a
    // whole. The text has the stretch and takes the remaining width, while the symbol is aligned
    // to the top.
    auto* note = new QHBoxLayout(reduceMotion_);
    note->setContentsMargins(12, 0, 12, 8);
    note->setSpacing(6);
    auto* icon = new QLabel(reduceMotion_);
    icon->setPixmap(HistorySymbols::pixmap(SettingsForm::reduceMotionSymbol,
                                           HistoryStyle::secondary(palette()), 14, devicePixelRatioF()));
    note->addWidget(icon, 0, Qt::AlignTop);
    note->addWidget(label(SettingsForm::reduceMotionNote, reduceMotion_, 12, true), 1);
    parts.rows->addWidget(reduceMotion_);
    return parts.widget;
}

QWidget* SettingsView::makeSpacing(QWidget* parent) {
    const auto parts = GroupedForm::section(SettingsForm::spacingHeader, "", parent);
    gap_ = new SpacingStepper(parts.group);
    // Only the step's direction is sent, -1 or +1; the form works out the resulting gap.
    connect(&gap_->down(), &QToolButton::clicked, this, [this] { form_.stepGap(-1); });
    connect(&gap_->up(), &QToolButton::clicked, this, [this] { form_.stepGap(+1); });
    parts.rows->addWidget(row(titled(SettingsForm::gapTitle, "", parts.group), gap_, parts.group));

    parts.rows->addWidget(separator(parts.group));
    padding_ = new SpacingStepper(parts.group);
    connect(&padding_->down(), &QToolButton::clicked, this, [this] { form_.stepPadding(-1); });
    connect(&padding_->up(), &QToolButton::clicked, this, [this] { form_.stepPadding(+1); });
    parts.rows->addWidget(row(titled(SettingsForm::paddingTitle, "", parts.group), padding_, parts.group));

    parts.rows->addWidget(separator(parts.group));
    gather_ = new ToggleSwitch(parts.group);
    connect(gather_, &QAbstractButton::clicked, this,
            [this](bool on) { form_.setGatherFromAllDisplays(on); });
    parts.rows->addWidget(row(titled(SettingsForm::gatherTitle, "", parts.group), gather_, parts.group));
    return parts.widget;
}

QWidget* SettingsView::makeUpdates(QWidget* parent) {
    const auto parts = GroupedForm::section(SettingsForm::updatesHeader, "", parent);
    automaticChecks_ = new ToggleSwitch(parts.group);
    connect(automaticChecks_, &QAbstractButton::clicked, this,
            [this](bool on) { form_.setAutomaticallyChecksForUpdates(on); });
    parts.rows->addWidget(
        row(titled(SettingsForm::automaticChecksTitle, "", parts.group), automaticChecks_, parts.group));

    parts.rows->addWidget(separator(parts.group));
    share_ = new ToggleSwitch(parts.group);
    connect(share_, &QAbstractButton::clicked, this,
            [this](bool on) { form_.setSharesAnonymousUsageCount(on); });
    parts.rows->addWidget(row(titled(SettingsForm::shareTitle, SettingsForm::shareDescription, parts.group),
                              share_, parts.group));

    parts.rows->addWidget(separator(parts.group));
    // A row takes one widget on its trailing side, so the two buttons share a container. The
    // version label stands on the leading side, where other rows have their title.
    auto* buttons = new QWidget(parts.group);
    auto* layout = new QHBoxLayout(buttons);
    layout->setContentsMargins(0, 0, 0, 0);
    acknowledgements_ = new QPushButton(GroupedForm::text(SettingsForm::acknowledgementsTitle), buttons);
    connect(acknowledgements_, &QPushButton::clicked, this, [this] { form_.openAcknowledgements(); });
    checkNow_ = new QPushButton(GroupedForm::text(SettingsForm::checkNowTitle), buttons);
    connect(checkNow_, &QPushButton::clicked, this, [this] { form_.checkNow(); });
    layout->addWidget(acknowledgements_);
    layout->addWidget(checkNow_);
    version_ = label("", parts.group);
    parts.rows->addWidget(row(version_, buttons, parts.group));
    return parts.widget;
}

void SettingsView::render() {
    // One content value serves the whole pass, so the controls all show the same moment.
    const SettingsForm::Content content = form_.content();
    {
        // The blocker silences toggled as well, so no listener takes this redraw for a change made
        // by the user. It ends with the braces, and the switch signals normally again.
        const QSignalBlocker block(animate_);
        animate_->setChecked(content.animationEnabled);
    }
    const auto speeds = SettingsForm::speedItems();
    // The speed is matched by value to find its index. If no item matches, the picker keeps its
    // current entry.
    for (std::size_t i = 0; i < speeds.size(); ++i)
        if (speeds[i].speed == content.speed) speed_->setCurrentIndex(static_cast<int>(i));
    speed_->setEnabled(content.speedEnabled);
    reduceMotion_->setVisible(content.showsReduceMotionNote);
    gap_->display(content.gap);
    padding_->display(content.padding);
    {
        const QSignalBlocker block(gather_);
        gather_->setChecked(content.gatherFromAllDisplays);
    }
    {
        const QSignalBlocker block(automaticChecks_);
        automaticChecks_->setChecked(content.automaticallyChecksForUpdates);
    }
    {
        const QSignalBlocker block(share_);
        share_->setChecked(content.sharesAnonymousUsageCount);
    }
    version_->setText(QString::fromStdString(content.versionDescription));
    checkNow_->setEnabled(content.canCheckForUpdates);
}

// Rendering at every show also refreshes those values for which the constructor sets no watch.
void SettingsView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    render();
}

} // namespace corvane
