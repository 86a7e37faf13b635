#pragma once

// The small controls that give the panel's sections one look: the section
// tint colours, the header row of every section, the row that expands or
// collapses a long section, the round plus button and the round icon
// button. None of them changes anything itself: every action is the
// caller's closure.

#include "app/panel/qt/PressableStyle.hpp"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace corvane {

namespace SectionTint {
QColor projects();
QColor layouts(); // the system indigo
QColor available();
QColor open();
QColor closed();
QColor destructive();
} // namespace SectionTint

// An 18 pt circle with a help text; the circle takes the clicks.
class RoundButton : public PanelButton {
public:
    RoundButton(const QString& help, std::function<void()> action, QWidget* parent);
    QSize sizeHint() const override { return QSize(18, 18); }

protected:
    QPainterPath hitShape() const override;
};

// A round plus: accent while hovered.
class SmallPlusButton final : public RoundButton {
public:
    SmallPlusButton(const QString& label, std::function<void()> action, QWidget* parent = nullptr);

protected:
    void paintButton(QPainter& painter) override;
};

// A round symbol button that shows its circle only while hovered.
class HoverIconButton final : public RoundButton {
public:
    HoverIconButton(const QString& systemName, const QString& help, std::function<void()> action,
                    QWidget* parent = nullptr);

protected:
    void paintButton(QPainter& painter) override;

private:
    QString systemName_;
};

// The expand or collapse row: a capsule with a title and a chevron, centred
// across the full width; only the capsule takes clicks.
class DisclosureRow final : public PanelButton {
public:
    DisclosureRow(const QString& title, bool expanded, bool isFocused, std::function<void()> action,
                  QWidget* parent = nullptr);

    void set(const QString& title, bool expanded, bool isFocused);
    bool isExpanded() const { return expanded_; }

    QSize sizeHint() const override;

protected:
    QPainterPath hitShape() const override;
    void paintButton(QPainter& painter) override;

private:
    QRectF capsule() const;

    bool expanded_;
    bool isFocused_;
};

// The header row of a panel section: a tinted icon, the upper-cased title
// and, for a collapsible section, a chevron (the title part then toggles);
// at the right end an optional small text and an optional plus button.
class PanelSectionHeader final : public QWidget {
public:
    struct Fields {
        QString icon{};
        QString title{};
        QColor tint{};
        std::optional<QString> trailing{};
        // The plus button's help text; "Add" when absent.
        std::optional<QString> addLabel{};
        std::function<void()> onAdd{};
        // Absent: not collapsible; true: expanded.
        std::optional<bool> disclosure{};
        std::function<void()> onToggle{};
    };

    explicit PanelSectionHeader(Fields fields, QWidget* parent = nullptr);

    // A collapsible header's chevron turns to the new state, on the panel
    // spring when animated; a header that does not collapse ignores it.
    void setExpanded(bool expanded, bool animated);
    // 0 pointing right (collapsed) ... 90 pointing down (expanded).
    double chevronDegrees() const;

    // The title part (a button only while the header is collapsible).
    QAbstractButton* titleButton() const { return title_; }
    // The plus button, when there is one.
    SmallPlusButton* plusButton() const { return plus_; }
    QLabel* trailingLabel() const { return trailing_; }

private:
    QAbstractButton* title_;
    QLabel* trailing_ = nullptr;
    SmallPlusButton* plus_ = nullptr;
};

} // namespace corvane
