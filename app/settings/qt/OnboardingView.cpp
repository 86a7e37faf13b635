/*
 * Builds both onboarding steps once as pages of a stacked layout and afterwards only shows, hides
 * and refills their widgets. Clicks go to the Onboarding object held here, and its observable
 * values, together with the model's settings, call back into render(), which reads everything
 * afresh. A change of step goes through switchStep() instead, which renders first and then adds
 * the fade and the bounce. Show and hide events tell the Onboarding object whether its content is
 * on screen, so the view keeps no onboarding state of its own.
 */
#include "app/settings/qt/OnboardingView.hpp"

#include "app/history/qt/GroupedForm.hpp"
#include "app/history/qt/HistoryStyle.hpp"
#include "app/history/qt/SessionHeaderBar.hpp"
#include "app/model/AppModel.hpp"
#include "app/model/WindowPresenter.hpp"
#include "app/model/qt/BrandPainter.hpp"
#include "app/panel/qt/PanelParts.hpp"
#include "app/settings/qt/OnboardingParts.hpp"
#include "app/settings/qt/ToggleIllustrationView.hpp"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedLayout>

namespace corvane {

namespace {

using Texts = Onboarding;

// The font is set again after GroupedForm::label because the weight is chosen only here.
QLabel* text(std::string_view content, QWidget* parent, double pixels, bool secondary,
             QFont::Weight weight = QFont::Normal) {
    QLabel* label = GroupedForm::label(content, parent, pixels, secondary);
    label->setFont(HistoryStyle::font(pixels, weight));
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

// The text format turns the ** marks in the onboarding texts into bold type; a plain label made
// with text() is not given that format.
QLabel* markdown(std::string_view content, QWidget* parent, double pixels) {
    QLabel* label = text(content, parent, pixels, true);
    label->setTextFormat(Qt::MarkdownText);
    return label;
}

QPushButton* largeButton(std::string_view title, int minimumWidth, QWidget* parent) {
    auto* button = new QPushButton(GroupedForm::text(title), parent);
    button->setDefault(true);
    button->setAutoDefault(true);
    button->setMinimumSize(minimumWidth, 30);
    return button;
}

// Fades the step in over 0.25 s, as the switch of steps does.
void fadeIn(QWidget& step) {
    // The widget takes ownership of the effect and deletes any effect it had before, so a step has
    // at most one.
    auto* effect = new QGraphicsOpacityEffect(&step);
    step.setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", &step);
    fade->setDuration(250);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Dropping the effect at the end deletes it and lets the step paint directly again. The
    // animation belongs to the step, not to the effect, so it survives this call and is then freed
    // by DeleteWhenStopped.
    QObject::connect(fade, &QPropertyAnimation::finished, &step,
                     [&step] { step.setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

OnboardingView::OnboardingView(AppModel& model, AppBundle bundle, std::function<void()> close,
                               QWidget* parent)
    : QWidget(parent), onboarding_(model, std::move(bundle), std::move(close)) {
    // Both pages must exist before the first render(), which touches widgets of each whichever
    // step is current. The onboarding object is already built by then, as the permission page
    // takes a reference to its illustration.
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    permission_ = makePermissionStep();
    allSet_ = makeAllSetStep();
    stack_->addWidget(permission_);
    stack_->addWidget(allSet_);

    const auto later = [this](const auto&) { render(); };
    // Only this observer leads to the fade and the bounce; the others redraw in place, so a new
    // status line or hotkey does not restart them.
    watches_.push_back(onboarding_.step().observe([this](const Onboarding::Step&) { switchStep(); }));
    watches_.push_back(onboarding_.status().observe(later));
    watches_.push_back(onboarding_.showsHistoryChoice().observe(later));
    watches_.push_back(model.settings().observe(later));
    // Draws the starting state with a plain render, without the effects of a switch.
    render();
}

OnboardingView::~OnboardingView() = default;

QSize OnboardingView::sizeHint() const {
    return {static_cast<int>(WindowPresenter::onboardingSize.width),
            static_cast<int>(WindowPresenter::onboardingSize.height)};
}

QWidget* OnboardingView::makePermissionStep() {
    auto* step = new QWidget(this);
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(36, 36, 36, 16);
    column->setSpacing(0);
    column->addWidget(new AppGlyph(56, step), 0, Qt::AlignHCenter);
    column->addSpacing(14);
    column->addWidget(text(Texts::permissionTitle, step, 17, false, QFont::DemiBold));
    column->addSpacing(6);
    column->addWidget(text(Texts::permissionText, step, 13, true));
    column->addSpacing(22);
    // The view is given the illustration owned by onboarding_, so the timeline is started and
    // stopped there and not by this page.
    illustration_ = new ToggleIllustrationView(onboarding_.illustration(), step);
    column->addWidget(illustration_, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    column->addWidget(markdown(Texts::instruction, step, 12));
    column->addSpacing(16);
    // Takes up the spare height, which keeps the button and the status line at the bottom of the
    // page.
    column->addStretch(1);
    openSettings_ = largeButton(Texts::openSettingsTitle, 220, step);
    connect(openSettings_, &QPushButton::clicked, this, [this] { onboarding_.openSettings(); });
    column->addWidget(openSettings_, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    column->addWidget(makeStatusLine(step));
    return step;
}

QWidget* OnboardingView::makeStatusLine(QWidget* parent) {
    status_ = new QWidget(parent);
    // The height is fixed, so the button above does not move when the spinner or the hint appears.
    status_->setFixedHeight(36);
    auto* lines = new QVBoxLayout(status_);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    // Hidden rows take no space in the layout, and what is visible gathers at the top of the fixed
    // height.
    lines->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    waiting_ = new QWidget(status_);
    auto* waiting = new QHBoxLayout(waiting_);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(6);
    waiting->addWidget(new BusySpinner(waiting_));
    waiting->addWidget(GroupedForm::label(Texts::waitingText, waiting_, 13, true));
    lines->addWidget(waiting_, 0, Qt::AlignHCenter);

    hint_ = new QWidget(status_);
    auto* hint = new QHBoxLayout(hint_);
    hint->setContentsMargins(0, 0, 0, 0);
    hint->setSpacing(4);
    QLabel* words = markdown(Texts::hintText, hint_, 11);
    // Kept on one line, so that the button follows directly after the sentence.
    words->setWordWrap(false);
    hint->addWidget(words);
    showInFinder_ = new QPushButton(GroupedForm::text(Texts::showInFinderTitle), hint_);
    showInFinder_->setFlat(true);
    showInFinder_->setCursor(Qt::PointingHandCursor);
    showInFinder_->setFont(HistoryStyle::font(11));
    showInFinder_->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }")
                                     .arg(HistoryStyle::accent().name()));
    connect(showInFinder_, &QPushButton::clicked, this, [this] { onboarding_.showInFinder(); });
    hint->addWidget(showInFinder_);
    lines->addWidget(hint_, 0, Qt::AlignHCenter);
    return status_;
}

QWidget* OnboardingView::makeAllSetStep() {
    auto* step = new QWidget(this);
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(36, 0, 36, 28);
    column->setSpacing(0);
    // This stretch and the one before the button share the spare height, which centres the content
    // between the top and "Done".
    column->addStretch(1);
    checkMark_ = new CheckMark(56, step);
    column->addWidget(checkMark_, 0, Qt::AlignHCenter);
    // The widget is larger than its disc to leave room for the bounce. For a disc of 56 the side
    // is 68, so 6 blank points lie below it, and a spacing of 10 keeps the visible gap at 16.
    column->addSpacing(16 - (checkMark_->height() - 56) / 2);
    column->addWidget(text(Texts::allSetTitle, step, 22, false, QFont::DemiBold));

    hotkey_ = new QWidget(step);
    auto* hotkey = new QVBoxLayout(hotkey_);
    // The gap above belongs to the block itself, so hiding the block without a hotkey removes the
    // gap too. The history block below does the same with its 22.
    hotkey->setContentsMargins(0, 18, 0, 0);
    hotkey->setSpacing(0);
    hotkey->addWidget(text(Texts::tryItText, hotkey_, 13, true));
    hotkey->addSpacing(10);
    keyCaps_ = new KeyCapsRow(hotkey_);
    hotkey->addWidget(keyCaps_, 0, Qt::AlignHCenter);
    hotkey->addSpacing(12);
    hotkey->addWidget(text(Texts::arrangesText, hotkey_, 13, true));
    column->addWidget(hotkey_);

    column->addSpacing(28);
    auto* menuBar = new QWidget(step);
    auto* line = new QHBoxLayout(menuBar);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* leading = GroupedForm::label(Texts::menuBarText, menuBar, 12, true);
    leading->setWordWrap(false);
    auto* trailing = GroupedForm::label(Texts::menuBarTrailer, menuBar, 12, true);
    trailing->setWordWrap(false);
    auto* glyph = new BrandGlyphView(15, menuBar);
    // Edited as a copy and set back, which gives this one glyph the secondary colour and leaves
    // other widgets alone.
    QPalette faded = glyph->palette();
    faded.setColor(QPalette::WindowText, HistoryStyle::secondary(faded));
    glyph->setPalette(faded);
    line->addWidget(leading);
    line->addWidget(glyph);
    line->addWidget(trailing);
    column->addWidget(menuBar, 0, Qt::AlignHCenter);

    historyChoice_ = new QWidget(step);
    historyChoice_->setFixedWidth(360); // at most 360, and the description wraps within it
    auto* choice = new QVBoxLayout(historyChoice_);
    choice->setContentsMargins(0, 22, 0, 0);
    choice->setSpacing(2);
    historyCheckbox_ = new QCheckBox(GroupedForm::text(Texts::historyTitle), historyChoice_);
    historyCheckbox_->setFont(HistoryStyle::font(13));
    // toggled also fires when code changes the box, which is why render() blocks its signals.
    connect(historyCheckbox_, &QCheckBox::toggled, this, [this](bool on) { onboarding_.setSaveHistory(on); });
    choice->addWidget(historyCheckbox_);
    QLabel* description = GroupedForm::label(Texts::historyDescription, historyChoice_, 11, true);
    // Indents the description past the box, so that it lines up under the checkbox's title.
    description->setContentsMargins(22, 0, 0, 0);
    choice->addWidget(description);
    column->addWidget(historyChoice_, 0, Qt::AlignHCenter);

    column->addStretch(1);
    done_ = largeButton(Texts::doneTitle, 120, step);
    connect(done_, &QPushButton::clicked, this, [this] { onboarding_.done(); });
    column->addWidget(done_, 0, Qt::AlignHCenter);
    return step;
}

// Brings every widget of both pages in line with onboarding_. It may run at any time and any
// number of times, and the page out of view is updated as well, so it is current when the step
// switches.
void OnboardingView::render() {
    const bool allSet = onboarding_.step().get() == Onboarding::Step::allSet;
    stack_->setCurrentWidget(allSet ? allSet_ : permission_);

    const Onboarding::Status status = onboarding_.status().get();
    waiting_->setVisible(status.waiting);
    hint_->setVisible(status.showsHint);

    const auto hotkey = onboarding_.hotkey();
    hotkey_->setVisible(hotkey.has_value());
    // Called even without a hotkey; the surrounding block is hidden in that case, so whatever the
    // row holds does not show.
    keyCaps_->display(onboarding_.keyCaps(), onboarding_.keyCapsLabel());
    historyChoice_->setVisible(onboarding_.showsHistoryChoice().get());
    {
        // Without the blocker, setChecked() would send the value back through setSaveHistory() as
        // if the user had clicked. The block ends with this scope, so real clicks get through
        // again.
        const QSignalBlocker block(historyCheckbox_);
        historyCheckbox_->setChecked(onboarding_.saveHistory());
    }
}

void OnboardingView::switchStep() {
    // Rendering comes first, so the new page is current and filled before it fades in.
    render();
    const bool allSet = onboarding_.step().get() == Onboarding::Step::allSet;
    fadeIn(allSet ? *allSet_ : *permission_);
    if (allSet) checkMark_->bounce();
}

void OnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Told before rendering, so that whatever appeared() changes is drawn in the same pass. Qt
    // also sends show and hide events when the window system restores or minimises a window, so
    // these calls can come more than once in the view's life.
    onboarding_.appeared();
    render();
}

void OnboardingView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nothing is rendered here, as the next show event does it.
    onboarding_.disappeared();
}

} // namespace corvane
