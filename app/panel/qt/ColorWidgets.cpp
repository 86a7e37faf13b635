/*
 * Shows project colours as round buttons and small overlapping dots, and passes on the colours a
 * user picks. A click on a preset goes to ColorSwatches::choose, which stores the colour,
 * refreshes the existing buttons and then calls the owner; the custom button hands the same method
 * to the bridge as its callback. Selection lives in ColorSwatches, while a SwatchButton only shows
 * the swatch it was last given. QtColorPanel needs prepare first: until a dialog exists, setting a
 * colour or showing the panel does nothing.
 */
#include "app/panel/qt/ColorWidgets.hpp"

#include "app/panel/qt/PanelMotion.hpp"
#include "app/panel/qt/SymbolIcons.hpp"
#include "app/panel/qt/Theme.hpp"

#include <QColorDialog>
#include <QConicalGradient>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace corvane {

// The result is opaque, as fromRgbF takes alpha as 1 when none is passed.
QColor toQColor(const ProjectColor& color) {
    const auto c = color.rgb();
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                            static_cast<float>(c.blue));
}

namespace {

// Half the width as corner radius gives a circle only for square bounds, which is what the callers
// pass.
QPainterPath circle(const QRectF& bounds) {
    return Theme::roundedRect(bounds, bounds.width() / 2);
}

// The system colours red, orange, yellow, green, teal, blue, purple, pink
// and red again, around the centre from angle 0.
QBrush rainbow(const QRectF& bounds) {
    QConicalGradient gradient(bounds.center(), 0);
    const std::array<QColor, 9> stops{QColor(255, 59, 48),  QColor(255, 149, 0),  QColor(255, 204, 0),
                                      QColor(52, 199, 89),  QColor(48, 176, 199), QColor(0, 122, 255),
                                      QColor(175, 82, 222), QColor(255, 45, 85),  QColor(255, 59, 48)};
    // Nine stops at i/8 put the first colour at 0, the fifth at 0.5 and the last at 1. First and
    // last are equal, so no seam shows where the sweep closes.
    for (std::size_t i = 0; i < stops.size(); ++i)
        gradient.setColorAt(static_cast<double>(i) / static_cast<double>(stops.size() - 1), stops[i]);
    return QBrush(gradient);
}

} // namespace

// The ring starts at the value its swatch asks for, so the moveTo in setSwatch finds it already
// there and returns: a swatch that is selected from the start shows its ring without fading in.
// The ring must exist before setSwatch is called.
SwatchButton::SwatchButton(const ProjectColors::Swatch& swatch, std::function<void()> action, QWidget* parent)
    : PanelButton(parent), ring_(new MotionValue(this, PanelMotion::easeOut(), PanelMotion::easeOutMs(),
                                                 swatch.selected ? 1 : 0, [this](double) { update(); })) {
    setAction(std::move(action));
    setFixedSize(19, 19);
    setSwatch(swatch);
}

void SwatchButton::setSwatch(const ProjectColors::Swatch& swatch) {
    swatch_ = swatch;
    setAccessibleName(QString::fromStdString(swatch.accessibilityLabel));
    setToolTip(QString::fromStdString(swatch.help));
    // Must come before setChecked, which Qt ignores on a button that is not checkable. A click
    // also toggles the button by itself; the setChecked here puts it back in line with the
    // selection.
    setCheckable(true);
    setChecked(swatch.selected);
    // The ring comes and goes with the 0.12 s ease-out, also under Reduce Motion.
    ring_->moveTo(swatch.selected ? 1 : 0, isVisible());
    // Needed even when the ring stays put: moveTo then reports no step, and a new colour would not
    // be painted.
    update();
}

double SwatchButton::ringOpacity() const {
    return ring_->value();
}

QPainterPath SwatchButton::hitShape() const {
    return circle(QRectF(rect()));
}

void SwatchButton::paintButton(QPainter& painter) {
    const QRectF outer(rect());
    // 19 - 2 * 2.5 leaves a disc of 14. The ring takes 1.5 of the 2.5 margin, so a gap of 1 stays
    // between ring and disc.
    const QRectF disc = outer.adjusted(2.5, 2.5, -2.5, -2.5);
    if (swatch_.isRainbow())
        painter.fillPath(circle(disc), rainbow(disc));
    else
        painter.fillPath(circle(disc), toQColor(*swatch_.color));
    Theme::strokeInside(painter, disc, disc.width() / 2, Theme::primary(0.12), 0.5);
    if (swatch_.isRainbow()) SymbolIcons::paint(painter, "eyedropper", disc, 7, Qt::white);
    if (ring_->value() > 0) {
        QColor ring = swatch_.isRainbow() ? Theme::secondary() : toQColor(*swatch_.color);
        // Scales the colour's own alpha instead of replacing it: a colour of alpha 0.5 with the
        // ring half way in is drawn at 0.25.
        ring.setAlphaF(static_cast<float>(ring.alphaF() * ring_->value()));
        Theme::strokeInside(painter, outer, outer.width() / 2, ring, 1.5);
    }
}

// The bridge is held by reference and used on later clicks, so it must outlive this widget.
ColorSwatches::ColorSwatches(ColorPanelBridge& bridge, ProjectColor selection, bool allowsCustom,
                             std::function<void(const ProjectColor&)> onSelect, QWidget* parent)
    : QWidget(parent), bridge_(bridge), selection_(std::move(selection)), allowsCustom_(allowsCustom),
      onSelect_(std::move(onSelect)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* presets = new QHBoxLayout;
    presets->setSpacing(4);
    row->addLayout(presets);
    const auto list = ProjectColors::swatches(selection_, allowsCustom_);
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Presets come first in the list, so a preset's index here is also its index in
        // ProjectColor::presets(), which the click handler relies on.
        const bool custom = i >= ProjectColors::presetCount();
        auto* button = new SwatchButton(
            list[i],
            [this, i, custom] {
                if (!custom) {
                    choose(ProjectColor::presets()[i]);
                    return;
                }
                // Reads the selection at the time of the click, so the panel opens on the current
                // colour and not on the one given at construction.
                bridge_.open(selection_, [this](const ProjectColor& color) { choose(color); });
            },
            this);
        buttons_.push_back(button);
        if (!custom) {
            presets->addWidget(button);
            continue;
        }
        row->addSpacing(8);
        // This stretch and the equal one after the divider share the spare width, which keeps the
        // divider midway between presets and custom swatch, with at least 8 on either side.
        row->addStretch(1);
        auto* divider = new QWidget(this);
        divider->setFixedSize(1, 14);
        // A plain QWidget does not fill itself with its palette's Window colour unless this is on;
        // the divider would be invisible.
        divider->setAutoFillBackground(true);
        QPalette palette = divider->palette();
        palette.setColor(QPalette::Window, Theme::primary(0.12));
        divider->setPalette(palette);
        row->addWidget(divider);
        row->addSpacing(8);
        row->addStretch(1);
        row->addWidget(button);
    }
}

// The selection is stored before the owner is told, so a callback that reads selection() gets the
// new colour. setSelection itself never calls the owner, so the callback may call it without
// looping.
void ColorSwatches::choose(const ProjectColor& color) {
    setSelection(color);
    if (onSelect_) onSelect_(color);
}

// Every button is refreshed, since a change takes the ring from one and gives it to another. The
// buttons are kept, not rebuilt, which lets their rings animate.
void ColorSwatches::setSelection(const ProjectColor& selection) {
    selection_ = selection;
    const auto list = ProjectColors::swatches(selection_, allowsCustom_);
    for (std::size_t i = 0; i < list.size() && i < buttons_.size(); ++i)
        buttons_[i]->setSwatch(list[i]);
}

ProjectDots::ProjectDots(std::vector<ProjectColor> colors, QWidget* parent) : QWidget(parent) {
    setColors(std::move(colors));
}

void ProjectDots::setColors(std::vector<ProjectColor> colors) {
    shown_ = ProjectColors::shownDots(colors);
    // sizeHint counts shown_, so the new colours have to be stored before this.
    setFixedSize(sizeHint());
    update();
}

double ProjectDots::width(std::size_t count) {
    const double n = static_cast<double>(count);
    // Each dot after the first adds 7 - 2 = 5: one dot is 7 wide, four are 28 - 6 = 22. Zero is
    // handled apart because the formula would give 2.
    return count == 0 ? 0 : 7 * n - 2 * (n - 1);
}

void ProjectDots::paint(QPainter& painter, const QPointF& topLeft, const std::vector<ProjectColor>& colors) {
    const auto shown = ProjectColors::shownDots(colors);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The step of 5 matches width(): the fourth dot starts at 15 and ends at 22. Later dots
        // cover the right edge of earlier ones.
        const QRectF dot(topLeft.x() + 5.0 * static_cast<double>(i), topLeft.y(), 7, 7);
        painter.fillPath(circle(dot), toQColor(shown[i]));
        Theme::strokeInside(painter, dot, 3.5, Theme::windowBackground(0.8), 1);
    }
}

QSize ProjectDots::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(width(shown_.size()))), 7);
}

void ProjectDots::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QPointF(0, (height() - 7) / 2.0), shown_);
}

// May be called repeatedly: the dialog is built and connected once, and built again only if it was
// deleted, as the QPointer is then null.
void QtColorPanel::prepare() {
    if (!dialog_) {
        dialog_ = new QColorDialog;
        dialog_->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
        dialog_->setWindowTitle("Colors");
        QObject::connect(dialog_, &QColorDialog::currentColorChanged, dialog_, [this](const QColor& color) {
            // The target is looked up at each signal, so setTarget can swap it without
            // reconnecting, and an empty one turns reporting off.
            if (!changed_) return;
            const QColor srgb = color.toRgb();
            if (!srgb.isValid()) {
                changed_(std::nullopt);
                return;
            }
            changed_(ProjectColor::Components{srgb.redF(), srgb.greenF(), srgb.blueF()});
        });
    }
    dialog_->setOption(QColorDialog::ShowAlphaChannel, false);
    // Changing a window flag hides a visible widget in Qt, so showing the dialog has to come after
    // this.
    dialog_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

// Qt also signals a colour change made from code, so a target that is already set hears of this
// colour too.
void QtColorPanel::setColor(const ProjectColor::Components& srgb) {
    if (dialog_)
        dialog_->setCurrentColor(QColor::fromRgbF(
            static_cast<float>(srgb.red), static_cast<float>(srgb.green), static_cast<float>(srgb.blue)));
}

void QtColorPanel::setTarget(std::function<void(std::optional<ProjectColor::Components>)> changed) {
    changed_ = std::move(changed);
}

void QtColorPanel::orderFront() {
    if (!dialog_) return;
    dialog_->show();
    // show alone does not bring forward a dialog that is already open behind other windows.
    dialog_->raise();
    dialog_->activateWindow();
}

void QtColorPanel::orderOut() {
    if (dialog_) dialog_->hide();
}

QtColorPanel& sharedColorPanel() {
    static QtColorPanel panel;
    return panel;
}

} // namespace corvane
