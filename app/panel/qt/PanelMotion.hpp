#pragma once

// The panel's motion on Qt: its spring as an easing curve, and a box that
// grows its content in or shrinks it away on that spring (or at once, when
// the change is not animated).

#include <QEasingCurve>
#include <QWidget>

class QPropertyAnimation;

namespace corvane {

namespace PanelMotion {
// The spring from rest to rest, over springMs.
QEasingCurve spring();
int springMs();
} // namespace PanelMotion

// Shows its one child at the child's natural height times `revealed`,
// clipped at the bottom, and hides itself at 0.
class SpringReveal final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double revealed READ revealed WRITE setRevealedValue)

public:
    // Takes the child.
    explicit SpringReveal(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    double revealed() const { return revealed_; }
    // Whether the content is wanted (it may still be on its way out).
    bool isRevealing() const { return target_ > 0; }
    void setRevealed(bool revealed, bool animated);
    bool isAnimating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setRevealedValue(double value);
    void contentChanged();
    int naturalHeight(int width) const;

    QWidget* child_;
    QPropertyAnimation* animation_;
    double revealed_ = 1;
    double target_ = 1;
};

} // namespace corvane
