#pragma once

// The panel's motion on Qt: its spring as an easing curve, the 0.12 s
// ease-out of press, hover and focus changes, and a box that brings its
// content in or takes it away on the spring (or at once, when the change is
// not animated).

#include <QEasingCurve>
#include <QPixmap>
#include <QWidget>

#include <functional>

class QPropertyAnimation;
class QVariantAnimation;

namespace corvane {

namespace PanelMotion {
// The spring from rest to rest, over springMs.
QEasingCurve spring();
int springMs();
// The ease-out of press, hover and focus changes, over easeOutMs.
QEasingCurve easeOut();
int easeOutMs();
// Draws `widget` and its children at `opacity`; at 1 it draws as usual.
void setOpacity(QWidget& widget, double opacity);
} // namespace PanelMotion

// A value that moves to its targets on a curve over a fixed time, or jumps
// there when the move is not animated; each step is reported.
class MotionValue final : public QObject {
public:
    MotionValue(QObject* parent, const QEasingCurve& curve, int ms, double initial,
                std::function<void(double value)> step);

    double value() const { return value_; }
    double target() const { return target_; }
    bool isMoving() const;
    // A move to the current target goes on as it is.
    void moveTo(double target, bool animated);
    // Told when the value reached its target, animated or not.
    std::function<void()> onArrived;

private:
    void setValue(double value);

    QVariantAnimation* animation_;
    std::function<void(double)> step_;
    double value_;
    double target_;
};

// Shows its one child at the child's natural height times `revealed`,
// clipped at the bottom and faded by the same amount, and hides itself at
// 0. Sliding boxes move the child down from above their top edge instead of
// uncovering it in place. While the content leaves, the box shows a picture
// of it taken when the leaving began (or earlier, by holdPicture(), when
// the content goes away before the box is told), so a child that empties
// itself at once still leaves smoothly.
class SpringReveal final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double revealed READ revealed WRITE setRevealedValue)

public:
    // Takes the child.
    explicit SpringReveal(QWidget* child, QWidget* parent = nullptr, bool slides = false);

    QWidget* child() const { return child_; }
    double revealed() const { return revealed_; }
    // Whether the content is wanted (it may still be on its way out).
    bool isRevealing() const { return target_ > 0; }
    void setRevealed(bool revealed, bool animated);
    bool isAnimating() const;
    // Takes the picture to leave with now, while the content is still there.
    void holdPicture();
    // Told when the content has left (animated or not) and the box hid itself.
    std::function<void()> onGone;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setRevealedValue(double value);
    void contentChanged();
    void placeChild();
    void setChildOpacity(double opacity);
    void finished();
    int naturalHeight(int width) const;
    // Where the child's top goes: above the box's top while a sliding box
    // is part way in.
    int offset(int natural) const;

    QWidget* child_;
    bool slides_;
    QPropertyAnimation* animation_;
    QPixmap picture_;       // the leaving content
    bool hidChild_ = false; // the picture stands in for it
    double revealed_ = 1;
    double target_ = 1;
};

} // namespace corvane
