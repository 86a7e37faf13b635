#pragma once

// The bar above the transcript: the session's start and details line, the
// copy button, a spinner while an export runs, and the export menu.

#include "app/history/HistoryView.hpp"
#include "app/history/SessionRows.hpp"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace corvane {

// A small indeterminate spinner: an arc turning while it is shown.
class BusySpinner final : public QWidget {
public:
    explicit BusySpinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* turn_;
};

class SessionHeaderBar final : public QWidget {
public:
    SessionHeaderBar(HistoryView& view, QWidget* parent = nullptr);

    void render(const SessionHeaderContent& content);

    QLabel& dateLabel() { return *date_; }
    QLabel& detailsLabel() { return *details_; }
    QPushButton& copyButton() { return *copy_; }
    QPushButton& exportButton() { return *export_; }
    BusySpinner& spinner() { return *spinner_; }

private:
    HistoryView& view_;
    QLabel* date_;
    QLabel* details_;
    QPushButton* copy_;
    BusySpinner* spinner_;
    QPushButton* export_;
    std::optional<SessionHeaderContent> shown_;
};

} // namespace corvane
