#pragma once

// The projects interface's moving parts on Qt, each driven by the values of
// `ProjectsMotion`: a value on the change's curve, a card entering the list
// (fading in while moving down into place), and pictures of content that
// left, fading out where it was or folding away inside a layout.

#include "app/panel/qt/PanelMotion.hpp"
#include "app/projects/ProjectsMotion.hpp"

#include <QEasingCurve>
#include <QPixmap>
#include <QWidget>

#include <functional>

namespace corvane {

class SpringReveal;

namespace SectionMotion {

QEasingCurve curve(ProjectsMotion::Curve curve);
// A value moving on the transition's curve over its duration.
MotionValue* value(QObject* parent, const ProjectsMotion::Transition& transition, double initial,
                   std::function<void(double)> step);
// Draws `widget` and its children fading in while moving from the
// transition's offset into place; the widget's layout place does not move.
void enter(QWidget& widget, const ProjectsMotion::Transition& transition);
// Whether `widget` is entering now.
bool isEntering(const QWidget& widget);
// A picture of what `widget` shows now, at its size.
QPixmap picture(QWidget& widget);
// Fades `picture` out over `area` of `parent` (above its children), then
// removes it.
QWidget* fadeOut(QWidget& parent, const QRect& area, const QPixmap& picture,
                 const ProjectsMotion::Transition& transition);
// A box in a layout that folds `picture` away (height and opacity) on the
// spring and then removes itself.
SpringReveal* foldAway(const QPixmap& picture, QWidget* parent);

} // namespace SectionMotion

} // namespace corvane
