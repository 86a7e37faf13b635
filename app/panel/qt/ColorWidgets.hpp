#pragma once

// Project colours on Qt: the round swatches of the colour picker, the row
// of up to four project dots on a chip, and the shared colour dialog that
// stands for the system's colour panel.

#include "app/panel/ProjectColors.hpp"
#include "app/panel/qt/PressableStyle.hpp"

#include <QColor>
#include <QColorDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace corvane {

class MotionValue;

QColor toQColor(const ProjectColor& color);

// One 19 pt round swatch: a 14 pt disc, and a ring while selected.
class SwatchButton final : public PanelButton {
public:
    SwatchButton(const ProjectColors::Swatch& swatch, std::function<void()> action,
                 QWidget* parent = nullptr);
    void setSwatch(const ProjectColors::Swatch& swatch);
    const ProjectColors::Swatch& swatch() const { return swatch_; }
    // The selection ring's opacity now, 0 to 1.
    double ringOpacity() const;
    QSize sizeHint() const override { return QSize(19, 19); }

protected:
    QPainterPath hitShape() const override;
    void paintButton(QPainter& painter) override;

private:
    MotionValue* ring_;
    ProjectColors::Swatch swatch_;
};

// The project colour picker: ten presets and, when allowed, the custom
// swatch that opens the colour panel. The selection belongs to the caller:
// `onSelect` is told each colour chosen, and setSelection shows one.
class ColorSwatches final : public QWidget {
public:
    ColorSwatches(ColorPanelBridge& bridge, ProjectColor selection, bool allowsCustom,
                  std::function<void(const ProjectColor&)> onSelect, QWidget* parent = nullptr);
    void setSelection(const ProjectColor& selection);
    const ProjectColor& selection() const { return selection_; }
    SwatchButton& swatch(std::size_t index) const { return *buttons_.at(index); }
    std::size_t swatchCount() const { return buttons_.size(); }

private:
    void choose(const ProjectColor& color);

    ColorPanelBridge& bridge_;
    ProjectColor selection_;
    bool allowsCustom_;
    std::function<void(const ProjectColor&)> onSelect_;
    std::vector<SwatchButton*> buttons_;
};

// Up to four 7 pt dots overlapping by 2 pt, each ringed in the background.
class ProjectDots final : public QWidget {
public:
    explicit ProjectDots(std::vector<ProjectColor> colors, QWidget* parent = nullptr);
    void setColors(std::vector<ProjectColor> colors);
    std::size_t shownCount() const { return shown_.size(); }
    QSize sizeHint() const override;

    // The width of `count` dots, and the first four of `colors` painted
    // from `topLeft`, for views that draw the dots themselves.
    static double width(std::size_t count);
    static void paint(QPainter& painter, const QPointF& topLeft, const std::vector<ProjectColor>& colors);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<ProjectColor> shown_;
};

// The one shared colour dialog: no alpha, no buttons, reporting while the
// user drags, staying on top of the panel.
class QtColorPanel final : public ColorPanel {
public:
    // The dialog lives until the application ends; it is not deleted here,
    // as the shared panel outlives the application object.
    QtColorPanel() = default;
    void prepare() override;
    void setColor(const ProjectColor::Components& srgb) override;
    void setTarget(std::function<void(std::optional<ProjectColor::Components>)> changed) override;
    void orderFront() override;
    bool exists() const override { return dialog_ != nullptr; }
    void orderOut() override;

    QColorDialog* dialog() const { return dialog_; }

private:
    QPointer<QColorDialog> dialog_;
    std::function<void(std::optional<ProjectColor::Components>)> changed_;
};

// The application's one colour panel, made on first use.
QtColorPanel& sharedColorPanel();

} // namespace corvane
