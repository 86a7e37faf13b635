#pragma once

// The drawn pieces of the onboarding window: the key caps of a hotkey and
// the green check mark that bounces once.

#include "app/settings/Onboarding.hpp"

#include <QWidget>

#include <vector>

class QVariantAnimation;

namespace corvane {

// One cap: the text on a raised rounded key, at least 44 points square.
class KeyCapView final : public QWidget {
public:
    KeyCapView(const KeyCaps::Cap& cap, QWidget* parent = nullptr);
    QString text() const { return text_; }
    double horizontalPadding() const { return padding_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    double padding_;
};

// The caps in a row, one accessible element labelled with the whole hotkey.
class KeyCapsRow final : public QWidget {
public:
    explicit KeyCapsRow(QWidget* parent = nullptr);
    void display(const std::vector<KeyCaps::Cap>& caps, const std::string& label);
    std::vector<KeyCapView*> caps() const;

private:
    std::vector<KeyCaps::Cap> shown_;
};

// "checkmark.circle.fill" in green; bounce() scales it up and back once.
class CheckMark final : public QWidget {
public:
    explicit CheckMark(double size, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    void bounce();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    double scale_ = 1;
    QVariantAnimation* bounce_;
};

} // namespace corvane
