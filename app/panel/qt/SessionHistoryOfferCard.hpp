#pragma once

// The card that invites the user, once, to turn session history on: a
// clock icon, the title with a "NEW" tag, what it does, an optional error
// line, and "Not now" and "Turn on". The card only reports the answer; its
// owner decides what the answers do and when the card shows.

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;

namespace corvane {

class PillButton;

class SessionHistoryOfferCard final : public QWidget {
public:
    SessionHistoryOfferCard(const std::optional<std::string>& error, std::function<void()> onEnable,
                            std::function<void()> onDecline, QWidget* parent = nullptr);

    void setError(const std::optional<std::string>& error);
    // The error line, hidden while there is no error.
    QWidget& errorLine() const { return *errorLine_; }
    PillButton& turnOnButton() const { return *turnOn_; }
    PillButton& notNowButton() const { return *notNow_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* errorLine_;
    QLabel* errorText_;
    PillButton* turnOn_;
    PillButton* notNow_;
};

// The card's rounded-square clock icon on the accent colour.
class HistoryBadgeIcon final : public QWidget {
public:
    // The square's corner radius.
    explicit HistoryBadgeIcon(double cornerRadius, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double cornerRadius_;
};

// A small "NEW" capsule.
class NewTag final : public QWidget {
public:
    explicit NewTag(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace corvane
