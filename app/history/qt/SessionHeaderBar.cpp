/*
 * Lays out the bar over the transcript and draws its busy spinner. Button clicks and export
 * choices go straight to the HistoryView, while the texts, the spinner and the state of the export
 * button change only through render(). Showing or hiding the spinner is enough to control it, as
 * its show and hide events start and stop the animation.
 */
#include "app/history/qt/SessionHeaderBar.hpp"

#include "app/history/qt/HistoryStyle.hpp"
#include "app/history/qt/HistorySymbols.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>

namespace corvane {

namespace {

QString qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Push buttons: one with a menu draws its arrow beside the label.
QPushButton* labeledButton(const LabeledControl& control, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setText(qstring(control.title));
    // The symbol is tinted with the parent's palette as it is now; a later palette change does not
    // recolour it.
    button->setIcon(HistorySymbols::icon(control.symbol, parent->palette().color(QPalette::ButtonText), 15));
    if (!control.help.empty()) button->setToolTip(qstring(control.help));
    return button;
}

} // namespace

// One turn takes 900 ms, and a loop count of -1 repeats it without end. Each new value only asks
// for a repaint; paintEvent() reads the angle itself.
BusySpinner::BusySpinner(QWidget* parent) : QWidget(parent), turn_(new QVariantAnimation(this)) {
    setFixedSize(16, 16);
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(900);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void BusySpinner::showEvent(QShowEvent*) {
    turn_->start();
}

void BusySpinner::hideEvent(QHideEvent*) {
    // Stopped while hidden, so an idle bar causes no timer ticks or repaints.
    turn_->stop();
}

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(HistoryStyle::secondary(palette()), 2, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // The inset leaves a ring of 12 x 12 in the 16 x 16 widget, so the pen, 2 wide, is not cut off
    // at the edge.
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    // drawArc() counts in sixteenths of a degree, anticlockwise. The minus sign makes the arc turn
    // clockwise: at 90 degrees it starts at -1440.
    const int start = static_cast<int>(-turn_->currentValue().toDouble() * 16);
    painter.drawArc(ring, start, 270 * 16);
}

SessionHeaderBar::SessionHeaderBar(HistoryView& view, QWidget* parent)
    : QWidget(parent), view_(view), date_(new QLabel(this)), details_(new QLabel(this)),
      copy_(labeledButton(SessionHeaderContent::copyButton, this)), spinner_(new BusySpinner(this)),
      export_(labeledButton(SessionHeaderContent::exportMenu, this)) {
    date_->setFont(HistoryStyle::font(13, QFont::DemiBold));
    details_->setFont(HistoryStyle::font(11.5));
    QPalette faded = details_->palette();
    faded.setColor(QPalette::WindowText, HistoryStyle::secondary(palette()));
    details_->setPalette(faded);
    details_->setWordWrap(true);
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details_->setMaximumHeight(QFontMetrics(details_->font()).lineSpacing() * 2 + 2); // two lines at most
    spinner_->setToolTip(qstring(SessionHeaderContent::progressHelp));
    // Hidden until render() is given content that shows progress.
    spinner_->hide();

    auto* menu = new QMenu(export_);
    for (const auto& item : SessionHeaderContent::exportItems()) {
        const auto format = item.format;
        menu->addAction(qstring(item.title), this, [this, format] { view_.exportTranscript(format); });
    }
    export_->setMenu(menu);
    connect(copy_, &QPushButton::clicked, this, [this] { view_.copyTranscript(); });

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(date_);
    texts->addWidget(details_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    row->addLayout(texts, 1);
    row->addWidget(copy_);
    row->addWidget(spinner_);
    row->addWidget(export_);
}

void SessionHeaderBar::render(const SessionHeaderContent& content) {
    // The window calls this on redraws that may have nothing to do with the header, so equal
    // content ends here. shown_ starts out empty, which lets the first content through.
    if (shown_ == content) return;
    shown_ = content;
    date_->setText(qstring(content.date));
    details_->setText(qstring(content.details));
    spinner_->setVisible(content.showsProgress);
    export_->setEnabled(content.exportEnabled);
}

} // namespace corvane
