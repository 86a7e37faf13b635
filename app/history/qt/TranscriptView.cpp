/*
 * Shows a recorded transcript in a read-only text edit and keeps it current with as little work as
 * the change allows. update() asks the planner how the new values differ from the last ones, then
 * rebuilds, appends or only restyles, scrolls, and highlights last. Highlights are laid over the
 * text in each block's layout, the visible blocks first and the rest from a timer whose progress
 * is held in nextBlock_. The find bar is separate from that query: it searches the document
 * itself, moves the text cursor and has a fading mark drawn over the match.
 */
#include "app/history/qt/TranscriptView.hpp"

#include "app/history/qt/HistoryStyle.hpp"
#include "core/base/FreedMemory.hpp"

#include <QBoxLayout>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTimer>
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
// How long one turn of the background highlighting may take. Short: every
// hop of a search (the wait, the store's answer, the list) waits for the
// turn in progress, a few of them per query.
constexpr qint64 rehighlightSliceNanoseconds = 2'000'000;
// A rebuild that drops or makes a text this long (in UTF-16 units) hands the
// memory that the old text and the new one's copies took back to the system.
constexpr std::size_t largeText = 1'000'000;

// The text with room around it, as the transcript is inset from its edges.
class InsetTextEdit final : public QPlainTextEdit {
public:
    // setViewportMargins() is protected in Qt, so setting the inset takes a subclass.
    explicit InsetTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
        setViewportMargins(insetHorizontal, insetVertical, insetHorizontal, insetVertical);
    }
};

QString qstring(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// ---- Highlighter ----

namespace {

// The user state of a block that carries a highlight.
constexpr int highlightedState = 1;

} // namespace

TranscriptHighlighter::TranscriptHighlighter(QTextDocument& document) : document_(document) {
    format_.setBackground(HistoryStyle::findHighlight());
}

// Replaces the terms only. Blocks keep their old highlight until highlight() visits them.
void TranscriptHighlighter::setQuery(const std::string& query) {
    terms_ = TranscriptHighlight(query);
}

// Works out one block's highlight from scratch, so it can be called again on the same block at any
// time. A block without matches now or before costs only the search.
void TranscriptHighlighter::highlight(QTextBlock block) {
    if (!block.isValid()) return;
    matches_.clear();
    if (!terms_.isEmpty()) {
        // Held in a local because the view passed to find() points into it.
        const QString text = block.text();
        terms_.find(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                        static_cast<std::size_t>(text.size())),
                    matches_);
    }
    // A block that was highlighted has to go on even without matches, as its old ranges must be
    // cleared.
    const bool had = block.userState() == highlightedState;
    if (matches_.empty() && !had) return;
    // Overlapping matches make one run, as one format over each unit.
    marked_.assign(static_cast<std::size_t>(std::max(0, block.length() - 1)), false);
    for (const auto& match : matches_) {
        // Cut to the block's text, which is one shorter than its length because that counts the
        // separator. Matches at 2 with length 4 and at 4 with length 5 mark units 2 to 8, which
        // gives one range with start 2 and length 7.
        const std::size_t end = std::min(marked_.size(), match.start + match.length);
        for (std::size_t unit = match.start; unit < end; ++unit)
            marked_[unit] = true;
    }
    QList<QTextLayout::FormatRange> ranges;
    for (std::size_t unit = 0; unit < marked_.size();) {
        if (!marked_[unit]) {
            ++unit;
            continue;
        }
        const std::size_t start = unit;
        while (unit < marked_.size() && marked_[unit])
            ++unit;
        ranges.push_back({static_cast<int>(start), static_cast<int>(unit - start), format_});
    }
    // Layout formats lie over the document's own character formats, so marker and live styles
    // survive, and an empty list removes the highlight.
    block.layout()->setFormats(ranges);
    block.setUserState(ranges.empty() ? -1 : highlightedState);
    // The document does not notice a change made in a layout, so it must be told to lay out and
    // repaint the block.
    document_.markContentsDirty(block.position(), block.length());
}

// ---- Find indicator ----

FindIndicator::FindIndicator(QPlainTextEdit& text)
    : QWidget(text.viewport()), text_(text), fade_(new QVariantAnimation(this)) {
    // The mark covers the whole viewport, so without this it would take the clicks and drags meant
    // for the text.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    fade_->setDuration(indicatorMilliseconds);
    fade_->setStartValue(1.0);
    fade_->setEndValue(0.0);
    fade_->setEasingCurve(QEasingCurve::InQuad);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(fade_, &QVariantAnimation::finished, this, &QWidget::hide);
}

// Keeps document positions, not pixels, and takes the viewport's size anew, as it may have been
// resized since the last time.
void FindIndicator::show(int start, int length) {
    start_ = start;
    length_ = length;
    setGeometry(text_.viewport()->rect());
    raise();
    QWidget::show();
    // Starting a running animation does nothing, so it is stopped first; a second find then begins
    // at full strength.
    fade_->stop();
    fade_->start();
}

// The positions are turned into pixels at each paint, so the mark follows the text when it scrolls
// during the fade.
void FindIndicator::paintEvent(QPaintEvent*) {
    QTextCursor cursor(text_.document());
    cursor.setPosition(start_);
    const QRect first = text_.cursorRect(cursor);
    cursor.setPosition(start_ + length_);
    const QRect last = text_.cursorRect(cursor);
    QRectF area = first.united(last);
    // A wrapped match may end further left than it starts, so the band takes the full width from
    // the first line's top to the last line's bottom.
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
    : QWidget(parent), text_(new InsetTextEdit(this)), findBar_(new QWidget(this)),
      findField_(new QLineEdit(findBar_)), findStatus_(new QLabel(findBar_)) {
    text_->setReadOnly(true);
    // Comes after setReadOnly(), which sets interaction flags of its own and would replace these.
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Rebuilds and appends edit the document; with undo on, it would keep a record of those edits.
    text_->setUndoRedoEnabled(false);
    // Wrapped as the terminal wrapped it, at any character: this also keeps
    // laying out a long line without spaces linear in its length.
    text_->setWordWrapMode(QTextOption::WrapAnywhere);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setFont(HistoryStyle::monospaced(textPixels));
    // The viewport margins give the inset, so the document adds none.
    text_->document()->setDocumentMargin(0);
    text_->setStyleSheet("QPlainTextEdit { background: palette(base); }");
    highlighter_ = std::make_unique<TranscriptHighlighter>(*text_->document());
    indicator_ = new FindIndicator(*text_);
    rehighlighter_ = new QTimer(this);
    // With an interval of zero the timer fires once per turn of the event loop, which lets input
    // and painting in between slices.
    rehighlighter_->setInterval(0);
    connect(rehighlighter_, &QTimer::timeout, this, [this] { rehighlightSome(); });

    // Indexed by the style's numeric value, so a new style needs an entry here. The colours are
    // read from the palette once, at construction.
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

    // An empty field makes findNext() fail too, but then the status is cleared instead of
    // reporting a miss.
    const auto search = [this](bool backwards) {
        findStatus_->setText(findNext(findField_->text(), backwards) || findField_->text().isEmpty() ? QString()
                                                                                                    : "Not found");
    };
    // Typing refines the match where it is, as an incremental search does.
    connect(findField_, &QLineEdit::textEdited, this, [this] {
        // A search starts behind the selection. With "err" selected at 100, typing "o" has to look
        // for "erro" from 100; from 103 it would skip the place being refined.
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
        // The keys work while the focus is on the view or inside it, the find field included, and
        // leave the rest of the window alone.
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
        // setText() does not emit textEdited, so this fills the field without starting a search.
        // Without a selection the field ends up empty.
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
    // Selects the previous search text, so typing replaces it.
    findField_->selectAll();
}

void TranscriptView::closeFindBar() {
    findBar_->hide();
    findStatus_->clear();
    text_->setFocus();
}

// Searches from the text cursor and, failing that, once more from the far end. The match becomes
// the selection, which is what makes the next call move on. Case is ignored, as no flag asks for
// it. A miss leaves cursor and scroll position alone.
bool TranscriptView::findNext(const QString& needle, bool backwards) {
    if (needle.isEmpty()) return false;
    QTextDocument* document = text_->document();
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextCursor found = document->find(needle, text_->textCursor(), flags);
    // With a single match already selected, the first search finds nothing behind it and the
    // wrapped one returns the same match, so the call still succeeds.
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
    // With a line of 15, a value of 100, a page of 40 and a maximum of 200, the visible bottom is
    // 140 * 15 = 2100 and the height 240 * 15 = 3600.
    measured.visibleBottom = (bar->value() + bar->pageStep()) * line;
    measured.documentHeight = (bar->maximum() + bar->pageStep()) * line;
    // Qt counts a final separator even in an empty document, so one is taken off.
    measured.textLength = static_cast<std::size_t>(std::max(0, text_->document()->characterCount() - 1));
    return measured;
}

void TranscriptView::update(const HistoryView::Transcript& transcript) {
    // Stands in when the transcript has no lines, so the planner sees an empty text instead of a
    // null pointer.
    static const TranscriptLines none;
    const TranscriptPlanner::Values values{transcript.lines ? *transcript.lines : none, transcript.tail,
                                           transcript.highlight, transcript.focusSeq};
    // Read before any edit, as replacing the text moves the scroll bar; scroll() needs it to keep
    // the place.
    const int position = text_->verticalScrollBar()->value();
    TranscriptPlanner::Update update = planner_.update(values, measure());
    using Kind = TranscriptPlanner::Update::Kind;
    switch (update.kind) {
    // Leaves before scrolling, so the reader's position is not touched.
    case Kind::none: return;
    case Kind::rebuild:
        // Set directly, without setQuery(), because rebuild() hands the query to the highlighter
        // itself.
        query_ = transcript.highlight;
        rebuild(update);
        break;
    case Kind::append: append(update); break;
    case Kind::restyle:
        if (update.rehighlight) setQuery(transcript.highlight);
        break;
    }
    scroll(update, position);
    // After scrolling, so that what comes into view is highlighted first.
    const bool rebuilt = update.kind == Kind::rebuild && !highlighter_->isEmpty();
    if (rebuilt || (update.kind == Kind::restyle && update.rehighlight)) rehighlightLazily();
}

// Changes the terms only; update() starts the pass over the blocks after scrolling.
void TranscriptView::setQuery(const std::string& query) {
    if (query_ == query) return;
    query_ = query;
    highlighter_->setQuery(query_);
}

bool TranscriptView::isRehighlighting() const {
    return nextBlock_ >= 0;
}

// A new query or a new text: the visible blocks at once, the rest a slice per
// turn of the event loop, so neither typing into the search field nor
// opening a long transcript waits for the highlight of lines out of sight.
void TranscriptView::rehighlightLazily() {
    const QTextBlock last = text_->cursorForPosition(QPoint(0, text_->viewport()->height())).block();
    for (QTextBlock block = text_->cursorForPosition(QPoint(0, 0)).block(); block.isValid(); block = block.next()) {
        highlighter_->highlight(block);
        if (block == last) break;
    }
    // Starts again from the first block, which also abandons a pass still running for an earlier
    // query. The visible blocks are visited a second time on the way.
    nextBlock_ = 0;
    rehighlighter_->start();
}

// The time is checked between blocks, so a slice can overrun its 2 milliseconds by the block in
// hand.
void TranscriptView::rehighlightSome() {
    QElapsedTimer slice;
    slice.start();
    // The place is kept as a number and looked up each turn. If the text has become shorter than
    // that, the block is invalid and the pass ends.
    QTextBlock block = text_->document()->findBlockByNumber(nextBlock_);
    while (block.isValid() && slice.nsecsElapsed() < rehighlightSliceNanoseconds) {
        highlighter_->highlight(block);
        block = block.next();
    }
    if (block.isValid()) {
        nextBlock_ = block.blockNumber();
    } else {
        nextBlock_ = -1;
        rehighlighter_->stop();
    }
}

// The whole text at once, the fastest way in; then the styles of the
// segments that are not plain, and the highlight: the visible part at once,
// the rest in the background. The update's text is released as it is copied,
// so that a long transcript is not held three times over on the way in.
void TranscriptView::rebuild(TranscriptPlanner::Update& update) {
    // The number refers to a block of the old text, so a pass in progress must end before the text
    // is replaced.
    nextBlock_ = -1;
    rehighlighter_->stop();
    const auto shown = static_cast<std::size_t>(text_->document()->characterCount());
    // The larger of the old and new lengths decides: replacing 3,000,000 units by 500 counts as
    // large, since the old text is what frees the memory.
    const bool large = std::max(update.text.length, shown) >= largeText;
    struct Styled {
        int start;
        int length;
        Style style;
    };
    std::vector<Styled> styled;
    QString text;
    // The full length is reserved at once, so appending does not copy the text again as it grows.
    text.reserve(static_cast<qsizetype>(update.text.length));
    for (TranscriptText::Segment& segment : update.text.segments) {
        const auto length = static_cast<qsizetype>(segment.text.size());
        if (segment.style != Style::normal)
            styled.push_back({static_cast<int>(text.size()), static_cast<int>(length), segment.style});
        text.append(QStringView(segment.text.data(), length));
        // Swapping with an empty string frees the buffer; clear() could keep its capacity.
        std::u16string().swap(segment.text);
    }
    text_->setPlainText(text);
    // Lets go of this copy before the styles are applied.
    text = QString();
    QTextCursor cursor(text_->document());
    // One edit block joins the format changes, so the document is updated once and not for each
    // run.
    cursor.beginEditBlock();
    for (const Styled& run : styled) {
        cursor.setPosition(run.start);
        cursor.setPosition(run.start + run.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(formats_[static_cast<int>(run.style)]);
    }
    cursor.endEditBlock();
    // The new blocks hold no highlight yet; update() starts the pass after scrolling.
    highlighter_->setQuery(query_);
    if (large) FreedMemory::returnNow();
}

// Replaces everything from replaceFrom to the end. With 500 units shown and replaceFrom at 480,
// the last 20 go and the new segments follow; at 500 nothing is removed. The edit uses a cursor of
// its own, so a selection in the earlier text stays.
void TranscriptView::append(const TranscriptPlanner::Update& update) {
    QTextCursor cursor(text_->document());
    cursor.beginEditBlock();
    cursor.setPosition(static_cast<int>(update.replaceFrom));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    for (const TranscriptText::Segment& segment : update.text.segments) {
        cursor.insertText(qstring(segment.text), formats_[static_cast<int>(segment.style)]);
    }
    cursor.endEditBlock();
    // The new part only, as a grown transcript costs only its growth.
    if (!highlighter_->isEmpty())
        highlightFrom(text_->document()->findBlock(static_cast<int>(update.replaceFrom)));
}

// Starts with the whole block that holds the position, because added text may complete a match
// begun earlier on the same line. It runs to the end at once, not in slices.
void TranscriptView::highlightFrom(QTextBlock block) {
    for (; block.isValid(); block = block.next())
        highlighter_->highlight(block);
}

void TranscriptView::scroll(const TranscriptPlanner::Update& update, int previousPosition) {
    QScrollBar* bar = text_->verticalScrollBar();
    switch (update.scroll) {
    // The scroll bar limits the value to its range, so a text that became shorter ends at its last
    // line.
    case TranscriptPlanner::Scroll::keep: bar->setValue(previousPosition); break;
    case TranscriptPlanner::Scroll::toBeginning: bar->setValue(0); break;
    case TranscriptPlanner::Scroll::toEnd: bar->setValue(bar->maximum()); break;
    case TranscriptPlanner::Scroll::toFocus: {
        // The focus is read unchecked, so the planner has to supply it whenever it asks for this
        // scroll.
        const int start = static_cast<int>(update.focus->start);
        QTextCursor cursor(text_->document());
        cursor.setPosition(start);
        // Moving the cursor drops the selection and makes the next find start from here;
        // centerCursor() needs the cursor in place first.
        text_->setTextCursor(cursor);
        text_->centerCursor();
        indicator_->show(start, static_cast<int>(update.focus->length));
        break;
    }
    }
}

} // namespace corvane
