#pragma once

// The fixed parts of the panel: the badge row at the top, the footer with
// its More menu and Quit at the bottom, and the card that stands in for
// everything else while Accessibility access is missing, with the
// application's icon.

#include "app/panel/PanelViewData.hpp"
#include "app/panel/qt/PressableStyle.hpp"

#include <QWidget>

#include <array>

class QLabel;
class QMenu;
class QToolButton;

namespace corvane {

class PanelController;

// One round 38 pt badge, centred in its share of the row.
class BadgeButton final : public PanelButton {
public:
    static constexpr double diameter = 38;

    explicit BadgeButton(QWidget* parent = nullptr);

    void setBadge(const PanelViewData::Badge& badge);
    const PanelViewData::Badge& badge() const { return badge_; }
    QRectF circle() const;

    QSize sizeHint() const override;

protected:
    QPainterPath hitShape() const override;
    void paintButton(QPainter& painter) override;
    double opacity() const override;

private:
    PanelViewData::Badge badge_;
};

class BadgeRowView final : public QWidget {
public:
    explicit BadgeRowView(PanelController& controller, QWidget* parent = nullptr);

    void setRow(const PanelViewData::BadgeRow& row);
    BadgeButton& button(PanelState::Badge badge) const;
    QLabel& caption() const { return *caption_; }

private:
    std::array<BadgeButton*, 5> buttons_{};
    QLabel* caption_;
};

// The footer's Quit: a capsule tinted while focused.
class QuitButton final : public PanelButton {
public:
    explicit QuitButton(QWidget* parent = nullptr);
    void setFocused(bool focused);
    bool isFocused() const { return focused_; }
    QSize sizeHint() const override;

protected:
    QPainterPath hitShape() const override;
    void paintButton(QPainter& painter) override;

private:
    bool focused_ = false;
};

class PanelFooter final : public QWidget {
public:
    explicit PanelFooter(PanelController& controller, QWidget* parent = nullptr);

    void setFooter(const PanelViewData::Footer& footer);
    QToolButton& moreButton() const { return *more_; }
    // The More menu as it is about to show.
    QMenu& moreMenu();
    QuitButton& quitButton() const { return *quit_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildMenu();

    PanelController& controller_;
    PanelViewData::Footer footer_;
    QToolButton* more_;
    QMenu* menu_;
    QuitButton* quit_;
};

// The application's glyph in white on a dark rounded square.
class AppGlyph final : public QWidget {
public:
    explicit AppGlyph(double size, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
};

class PermissionCard final : public QWidget {
public:
    explicit PermissionCard(PanelController& controller, QWidget* parent = nullptr);
    QAbstractButton& setUpButton() const { return *setUp_; }

private:
    QAbstractButton* setUp_;
};

} // namespace corvane
