#pragma once

// The panel's three input controls on Qt: the framed text field of editors
// and banners, the in-place rename field that reports its text once, and
// the two-click delete button. Their rules live in FieldControls; these
// widgets paint and forward events.

#include "app/panel/FieldControls.hpp"
#include "app/panel/qt/PressableStyle.hpp"

#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QVariantAnimation;

namespace corvane {

class PanelTextField final : public QWidget {
public:
    struct Fields {
        QString placeholder{};
        std::optional<QString> icon{};
        std::optional<double> width{};
        bool monospaced = false;
        double height = 30;
        bool autofocus = false;
        std::function<void()> onSubmit{};
        // Told of every edit; the text itself belongs to the caller.
        std::function<void(const QString&)> onTextChanged{};
    };

    explicit PanelTextField(Fields fields, QWidget* parent = nullptr);

    QLineEdit& lineEdit() const { return *edit_; }
    void setText(const QString& text);
    bool isFocused() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Fields fields_;
    QLineEdit* edit_;
    QVariantAnimation* focusAnimation_;
    double focusProgress_ = 0; // 0 unfocused ... 1 focused, eased
};

class InlineNameField final : public QLineEdit {
public:
    InlineNameField(const QString& initial, const QString& placeholder, double fontSize, QFont::Weight weight,
                    std::function<void(const std::string&)> onCommit, QWidget* parent = nullptr);

    bool hasCommitted() const { return commit_.committed(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    InlineNameCommit commit_;
    bool focusAsked_ = false;
};

class ConfirmTrashButton final : public PanelButton {
public:
    ConfirmTrashButton(MainLoop& loop, std::function<bool()> reduceMotion, QString confirmTitle, QString help,
                       QString confirmHelp, std::function<void()> action, QWidget* parent = nullptr);

    bool isArmed() const { return trash_.armed(); }
    // 0 idle ... 1 armed: how far the widening and the word have come.
    double armedProgress() const;
    QSize sizeHint() const override;

protected:
    QPainterPath hitShape() const override;
    void paintButton(QPainter& painter) override;

private:
    void armedChanged(bool animated);
    ConfirmTrashLook look() const;
    // The button's width that far into the arming.
    double widthAt(double progress) const;

    QString confirmTitle_;
    std::string help_;
    std::string confirmHelp_;
    QVariantAnimation* titleFade_;
    double titleOpacity_ = 0;
    ConfirmTrash trash_; // last: its pending disarms end first
};

} // namespace corvane
