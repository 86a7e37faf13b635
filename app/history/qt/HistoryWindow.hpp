#pragma once

// The content of the session-history window: the toolbar, and a split view
// with the sidebar (search field; the sessions by day, the search hits, or
// the empty state) and the detail (the session header over the transcript,
// or a placeholder). Everything it shows comes from the HistoryView; every
// control calls one of its actions. Changes of the observed state are drawn
// once per turn of the event loop, however many arrive together.

#include "app/history/HistoryView.hpp"
#include "app/support/Token.hpp"

#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;

namespace corvane {

class SessionHeaderBar;
class SidebarModel;
class TranscriptView;

class HistoryWindow final : public QWidget {
public:
    explicit HistoryWindow(HistoryView& view, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // Draws what is pending now rather than on the next turn.
    void renderNow();

    // The parts, for the window's tests.
    QLineEdit& searchField() { return *search_; }
    QListView& sessionList() { return *sessionList_; }
    QListView& searchList() { return *searchList_; }
    SidebarModel& sessionModel() { return *sessionModel_; }
    SidebarModel& searchModel() { return *searchModel_; }
    QStackedWidget& sidebarStack() { return *sidebarStack_; }
    QWidget& emptyState() { return *emptyState_; }
    QLabel& emptyHeadline() { return *emptyHeadline_; }
    QPushButton& turnOnButton() { return *turnOn_; }
    QWidget& emptyError() { return *emptyError_; }
    QLabel& emptyErrorText() { return *emptyErrorText_; }
    QStackedWidget& detailStack() { return *detailStack_; }
    QLabel& placeholder() { return *placeholder_; }
    SessionHeaderBar& header() { return *header_; }
    TranscriptView& transcript() { return *transcript_; }
    QToolButton& pauseButton() { return *pause_; }
    QPushButton& deleteButton() { return *delete_; }
    QSplitter& splitter() { return *splitter_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* makeSidebar();
    QWidget* makeEmptyState();
    QWidget* makeEmptyError(QWidget* parent);
    QWidget* makeDetail();
    void makeToolbar(QToolBar& toolbar);
    void watch();
    void scheduleRender();
    void render();
    void renderToolbar();
    void renderSidebar();
    void renderDetail();
    void sessionSelected();
    void showSessionMenu(const QPoint& position);
    const HistorySession* session(std::int64_t id) const;

    HistoryView& view_;
    QSplitter* splitter_ = nullptr;
    QLineEdit* search_ = nullptr;
    QStackedWidget* sidebarStack_ = nullptr;
    QListView* sessionList_ = nullptr;
    SidebarModel* sessionModel_ = nullptr;
    QListView* searchList_ = nullptr;
    SidebarModel* searchModel_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QLabel* emptySymbol_ = nullptr;
    QLabel* emptyHeadline_ = nullptr;
    QLabel* emptyMessage_ = nullptr;
    QPushButton* turnOn_ = nullptr;
    QWidget* emptyError_ = nullptr;
    QLabel* emptyErrorIcon_ = nullptr;
    QLabel* emptyErrorText_ = nullptr;
    QStackedWidget* detailStack_ = nullptr;
    QLabel* placeholder_ = nullptr;
    SessionHeaderBar* header_ = nullptr;
    TranscriptView* transcript_ = nullptr;
    QToolButton* pause_ = nullptr;
    QPushButton* delete_ = nullptr;
    bool renderPending_ = false;
    bool syncingSelection_ = false;
    std::vector<Token> watches_;
};

} // namespace corvane
