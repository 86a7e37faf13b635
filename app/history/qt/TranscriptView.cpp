#include "app/history/qt/TranscriptView.hpp"

#include "app/history/qt/HistoryStyle.hpp"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QToolButton>
#include <QVariantAnimation>

namespace corvane {

namespace {

using Style = TranscriptText::Style;

constexpr double textPixels = 12;
constexpr double markerPixels = 11;
constexpr int insetHorizontal = 14;
constexpr int insetVertical = 12;
constexpr int indicatorMilliseconds = 1200;

QString qstring(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// ---- Highlighter ----

TranscriptHighlighter::TranscriptHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    format_.setBackground(HistoryStyle::findHighlight());
}

void TranscriptHighlighter::setQuery(const std::string& query) {
    terms_ = TranscriptHighlight(query);
}

void TranscriptHighlighter::highlightBlock(const QString& text) {
    if (terms_.isEmpty()) return;
    matches_.clear();
    terms_.find(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())),
                matches_);
    for (const auto& match : matches_) {
        setFormat(static_cast<int>(match.start), static_cast<int>(match.length), format_);
    }
}

// ---- Find indicator ----

FindIndicator::FindIndicator(QPlainTextEdit& text)
    : QWidget(text.viewport()), text_(text), fade_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    fade_->setDuration(indicatorMilliseconds);
    fade_->setStartValue(1.0);
    fade_->setEndValue(0.0);
    fade_->setEasingCurve(QEasingCurve::InQuad);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(fade_, &QVariantAnimation::finished, this, &QWidget::hide);
}

void FindIndicator::show(int start, int length) {
    start_ = start;
    length_ = length;
    setGeometry(text_.viewport()->rect());
    raise();
    QWidget::show();
    fade_->stop();
    fade_->start();
}

void FindIndicator::paintEvent(QPaintEvent*) {
    QTextCursor cursor(text_.document());
    cursor.setPosition(start_);
    const QRect first = text_.cursorRect(cursor);
    cursor.setPosition(start_ + length_);
    const QRect last = text_.cursorRect(cursor);
    QRectF area = first.united(last);
    if (last.top() > first.top()) area = QRectF(0, first.top(), width(), last.bottom() - first.top()); // wrapped
    area.adjust(-3, -1, 3, 1);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(fade_->currentValue().toDouble());
    QPainterPath path;
    path.addRoundedRect(area, 4, 4);
    // Translucent, so the text under the mark stays readable.
    painter.fillPath(path, QColor(255, 214, 0, 150));
    painter.setPen(QPen(QColor(200, 150, 0, 200), 1.5));
    painter.drawPath(path);
}

// ---- Transcript ----

TranscriptView::TranscriptView(QWidget* parent)
    : QWidget(parent), text_(new QPlainTextEdit(this)), findBar_(new QWidget(this)),
      findField_(new QLineEdit(findBar_)), findStatus_(new QLabel(findBar_)) {
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setUndoRedoEnabled(false);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setFont(HistoryStyle::monospaced(textPixels));
    text_->document()->setDocumentMargin(0);
    text_->setViewportMargins(insetHorizontal, insetVertical, insetHorizontal, insetVertical);
    text_->setStyleSheet("QPlainTextEdit { background: palette(base); }");
    highlighter_ = new TranscriptHighlighter(text_->document());
    indicator_ = new FindIndicator(*text_);

    formats_[static_cast<int>(Style::normal)].setFont(HistoryStyle::monospaced(textPixels));
    formats_[static_cast<int>(Style::normal)].setForeground(palette().color(QPalette::Text));
    formats_[static_cast<int>(Style::marker)].setFont(HistoryStyle::font(markerPixels, QFont::Medium));
    formats_[static_cast<int>(Style::marker)].setForeground(HistoryStyle::secondary(palette()));
    formats_[static_cast<int>(Style::live)].setFont(HistoryStyle::monospaced(textPixels));
    formats_[static_cast<int>(Style::live)].setForeground(HistoryStyle::secondary(palette()));

    auto* findRow = new QHBoxLayout(findBar_);
    findRow->setContentsMargins(8, 4, 8, 4);
    findField_->setPlaceholderText("Find");
    findField_->setClearButtonEnabled(true);
    auto* previous = new QToolButton(findBar_);
    previous->setText("\u2039");
    previous->setToolTip("Find previous");
    auto* next = new QToolButton(findBar_);
    next->setText("\u203A");
    next->setToolTip("Find next");
    auto* done = new QToolButton(findBar_);
    done->setText("Done");
    findRow->addWidget(findField_, 1);
    findRow->addWidget(findStatus_);
    findRow->addWidget(previous);
    findRow->addWidget(next);
    findRow->addWidget(done);
    findBar_->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(findBar_);
    column->addWidget(text_, 1);

    const auto search = [this](bool backwards) {
        findStatus_->setText(findNext(findField_->text(), backwards) || findField_->text().isEmpty() ? QString()
                                                                                                    : "Not found");
    };
    // Typing refines the match where it is, as an incremental search does.
    connect(findField_, &QLineEdit::textEdited, this, [this] {
        QTextCursor from = text_->textCursor();
        from.setPosition(from.selectionStart());
        text_->setTextCursor(from);
        findStatus_->setText(findNext(findField_->text()) || findField_->text().isEmpty() ? QString() : "Not found");
    });
    connect(findField_, &QLineEdit::returnPressed, this, [search] { search(false); });
    connect(next, &QToolButton::clicked, this, [search] { search(false); });
    connect(previous, &QToolButton::clicked, this, [search] { search(true); });
    connect(done, &QToolButton::clicked, this, [this] { closeFindBar(); });

    const auto shortcut = [this](const QKeySequence& keys, auto action) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { openFindBar(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_G), [search] { search(false); });
    shortcut(QKeySequence(Qt::Key_F3), [search] { search(false); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), [search] { search(true); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), [search] { search(true); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_Return), [search] { search(true); });
    shortcut(QKeySequence(Qt::Key_Escape), [this] { closeFindBar(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_E), [this] {
        // Use the selection for the find bar.
        openFindBar();
        findField_->setText(text_->textCursor().selectedText());
    });
}

TranscriptView::~TranscriptView() = default;

bool TranscriptView::isFindBarVisible() const {
    return findBar_->isVisible();
}

void TranscriptView::openFindBar() {
    findBar_->show();
    findField_->setFocus();
    findField_->selectAll();
}

void TranscriptView::closeFindBar() {
    findBar_->hide();
    findStatus_->clear();
    text_->setFocus();
}

bool TranscriptView::findNext(const QString& needle, bool backwards) {
    if (needle.isEmpty()) return false;
    QTextDocument* document = text_->document();
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextCursor found = document->find(needle, text_->textCursor(), flags);
    if (found.isNull()) {
        QTextCursor wrap(document);
        wrap.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
        found = document->find(needle, wrap, flags);
    }
    if (found.isNull()) return false;
    text_->setTextCursor(found);
    text_->ensureCursorVisible();
    indicator_->show(found.selectionStart(), found.selectionEnd() - found.selectionStart());
    return true;
}

TranscriptPlanner::Measurements TranscriptView::measure() const {
    // The text scrolls by lines: convert its lines to points.
    const QScrollBar* bar = text_->verticalScrollBar();
    const double line = QFontMetricsF(text_->font()).lineSpacing();
    TranscriptPlanner::Measurements measured;
    measured.visibleBottom = (bar->value() + bar->pageStep()) * line;
    measured.documentHeight = (bar->maximum() + bar->pageStep()) * line;
    measured.textLength = static_cast<std::size_t>(std::max(0, text_->document()->characterCount() - 1));
    return measured;
}

void TranscriptView::update(const HistoryView::Transcript& transcript) {
    static const std::vector<HistoryLine> noLines;
    const TranscriptPlanner::Values values{transcript.lines ? *transcript.lines : noLines, transcript.tail,
                                           transcript.highlight, transcript.focusSeq};
    const int position = text_->verticalScrollBar()->value();
    const TranscriptPlanner::Update update = planner_.update(values, measure());
    if (update.kind == TranscriptPlanner::Update::Kind::none) return;
    if (update.kind == TranscriptPlanner::Update::Kind::rebuild && query_ != transcript.highlight) {
        query_ = transcript.highlight;
        highlighter_->setQuery(query_); // the whole text is replaced next, and highlighted with it
    }
    apply(update);
    scroll(update, position);
}

void TranscriptView::apply(const TranscriptPlanner::Update& update) {
    QTextCursor cursor(text_->document());
    cursor.beginEditBlock();
    if (update.kind == TranscriptPlanner::Update::Kind::rebuild) {
        cursor.select(QTextCursor::Document);
    } else {
        cursor.setPosition(static_cast<int>(update.replaceFrom));
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
    for (const TranscriptText::Segment& segment : update.text.segments) {
        cursor.insertText(qstring(segment.text), formats_[static_cast<int>(segment.style)]);
    }
    cursor.endEditBlock();
}

void TranscriptView::scroll(const TranscriptPlanner::Update& update, int previousPosition) {
    QScrollBar* bar = text_->verticalScrollBar();
    switch (update.scroll) {
    case TranscriptPlanner::Scroll::keep: bar->setValue(previousPosition); break;
    case TranscriptPlanner::Scroll::toBeginning: bar->setValue(0); break;
    case TranscriptPlanner::Scroll::toEnd: bar->setValue(bar->maximum()); break;
    case TranscriptPlanner::Scroll::toFocus: {
        const int start = static_cast<int>(update.focus->start);
        QTextCursor cursor(text_->document());
        cursor.setPosition(start);
        text_->setTextCursor(cursor);
        text_->centerCursor();
        indicator_->show(start, static_cast<int>(update.focus->length));
        break;
    }
    }
}

} // namespace corvane
