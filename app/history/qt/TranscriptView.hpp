#pragma once

// The transcript of the selected session: a read-only, selectable text with
// the search words highlighted, its own find bar (Ctrl+F) and a find
// indicator that marks a focused line. What changes on each update, and
// where it scrolls, is decided by the transcript planner; this widget only
// carries it out on the text document.

#include "app/history/HistoryView.hpp"
#include "app/history/TranscriptHighlight.hpp"
#include "app/history/TranscriptPlanner.hpp"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QWidget>

#include <memory>

class QLineEdit;
class QTimer;
class QLabel;
class QVariantAnimation;

namespace corvane {

// Lays the search words' background over the blocks it is given, as the
// blocks' own formats. A block that neither has a match nor had one is left
// alone: a long transcript keeps a layout only for the lines it shows or
// highlights, not one for every line.
class TranscriptHighlighter {
public:
    explicit TranscriptHighlighter(QTextDocument& document);
    // Takes effect for the blocks highlighted from now on.
    void setQuery(const std::string& query);
    bool isEmpty() const { return terms_.isEmpty(); }
    // Replaces the block's highlight by that of the current query.
    void highlight(QTextBlock block);

private:
    QTextDocument& document_;
    TranscriptHighlight terms_{""};
    QTextCharFormat format_;
    std::vector<TranscriptHighlight::Range> matches_;
    std::vector<bool> marked_; // per unit of the block
};

// Briefly marks a range of the text, as a find result is pointed out.
class FindIndicator final : public QWidget {
public:
    explicit FindIndicator(QPlainTextEdit& text);
    void show(int start, int length);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPlainTextEdit& text_;
    QVariantAnimation* fade_;
    int start_ = 0;
    int length_ = 0;
};

class TranscriptView final : public QWidget {
public:
    explicit TranscriptView(QWidget* parent = nullptr);
    ~TranscriptView() override;

    // Shows the values; nothing happens when they are what is shown.
    void update(const HistoryView::Transcript& transcript);

    QPlainTextEdit& text() { return *text_; }
    const TranscriptPlanner& planner() const { return planner_; }
    bool isFindBarVisible() const;
    // The find bar's search: the next (or previous) match after the
    // selection, wrapping around; false when there is none.
    bool findNext(const QString& text, bool backwards = false);

    // Blocks still waiting to be highlighted for a new query.
    bool isRehighlighting() const;

private:
    TranscriptPlanner::Measurements measure() const;
    void setQuery(const std::string& query);
    void rehighlightLazily();
    void rehighlightSome();
    void rebuild(TranscriptPlanner::Update& update);
    void append(const TranscriptPlanner::Update& update);
    void highlightFrom(QTextBlock block);
    void scroll(const TranscriptPlanner::Update& update, int previousPosition);
    void openFindBar();
    void closeFindBar();

    QPlainTextEdit* text_;
    std::unique_ptr<TranscriptHighlighter> highlighter_;
    FindIndicator* indicator_;
    QWidget* findBar_;
    QLineEdit* findField_;
    QLabel* findStatus_;
    QTimer* rehighlighter_;
    int nextBlock_ = -1; // the next block the background pass highlights; -1 when none is running
    TranscriptPlanner planner_;
    std::string query_;
    QTextCharFormat formats_[3];
};

} // namespace corvane
