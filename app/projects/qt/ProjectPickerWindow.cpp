/*
 * Shows the project picker in a floating panel: a header naming the window, then either the list
 * of projects or the card for a new one, or only a confirmation line. The content widget holds no
 * picker state of its own. It observes the controller's state and the project library, and clicks,
 * hovering and typing write back to the controller or its state, whose notifications then update
 * the widgets. Changes of structure rebuild the whole body, while changes of selection and colour
 * update what is already there.
 */
#include "app/projects/qt/ProjectPickerWindow.hpp"

#include "app/layouts/qt/EditorCards.hpp"
#include "app/model/AppModel.hpp"
#include "app/panel/qt/AppIconViews.hpp"
#include "app/panel/qt/ColorWidgets.hpp"
#include "app/panel/qt/PanelWindow.hpp"
#include "app/panel/qt/SymbolIcons.hpp"
#include "app/panel/qt/Theme.hpp"
#include "app/support/qt/QtKeys.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The window's title, elided in the middle to the width it gets.
class MiddleElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // Both hints are a fixed 20 wide, so a long window title never widens the header. The label
    // gets its real width from the layout's stretch, and `paintEvent` cuts the text to that.
    QSize minimumSizeHint() const override { return QSize(20, QLabel::minimumSizeHint().height()); }
    QSize sizeHint() const override { return QSize(20, QLabel::sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideMiddle, width()));
    }
};

// The green check and the confirmation text, centred.
QWidget* confirmationLine(const QString& text, QLabel*& textLabel, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(8);
    row->addStretch(1);
    auto* check = new QLabel(line);
    const int side = static_cast<int>(std::ceil(SymbolIcons::side(13)));
    // The pixmap is made for the parent's pixel ratio so that it stays sharp on dense screens;
    // without a parent the ratio is 1.
    check->setPixmap(SymbolIcons::pixmap("checkmark.circle.fill", toQColor(ProjectColor::green()), side,
                                         parent ? parent->devicePixelRatioF() : 1));
    row->addWidget(check);
    textLabel = Theme::label(text, Theme::font(13, QFont::Medium), Theme::primary(), line);
    row->addWidget(textLabel);
    row->addStretch(1);
    return line;
}

} // namespace

PickerRowButton::PickerRowButton(ProjectPickerView::Row row, std::function<void()> action, QWidget* parent)
    : PanelButton(parent, false), row_(std::move(row)) {
    setAction(std::move(action));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(qs(row_.title));
}

// Equal rows return early, so when the selection moves, only the buttons whose values changed
// repaint.
void PickerRowButton::setRow(ProjectPickerView::Row row) {
    if (row == row_) return;
    row_ = std::move(row);
    update();
}

// Paints from both edges inwards: `x` moves right past the mark, `right` moves left past the digit
// and the check, and the title gets what is left. In a row 300 wide with a digit 7 wide and no
// check, `x` ends at 8 + 9 + 8 = 25 and `right` at 292 - 7 - 8 = 277, leaving 252 for the title.
void PickerRowButton::paintButton(QPainter& painter) {
    const QRectF bounds(rect());
    const bool selected = row_.selected;
    if (selected) painter.fillPath(Theme::roundedRect(bounds, 6), Theme::accent());
    const QColor content = selected ? QColor(Qt::white) : row_.project ? Theme::primary() : Theme::secondary();
    const double mid = bounds.height() / 2;
    double x = 8;
    if (row_.project) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(row_.color));
        painter.drawEllipse(QRectF(x, mid - 4.5, 9, 9));
    } else {
        const double side = SymbolIcons::side(11);
        // Centred on x + 4.5, the middle of the 9 wide dot, so the plus lines up with the project
        // colours whatever side the symbol has.
        SymbolIcons::paint(painter, "plus", QRectF(x + 4.5 - side / 2, mid - side / 2, side, side), 11, content);
    }
    x += 9 + 8;
    double right = bounds.width() - 8;
    if (row_.digit) {
        const QString digit = QString::number(*row_.digit);
        const QFont font = Theme::font(11);
        const double width = QFontMetricsF(font).horizontalAdvance(digit);
        painter.setFont(font);
        painter.setPen(selected ? QColor(255, 255, 255, 217) : Theme::secondary());
        painter.drawText(QRectF(right - width, 0, width, bounds.height()), Qt::AlignVCenter, digit);
        right -= width + 8;
    }
    if (row_.containsWindow) {
        const double side = SymbolIcons::side(11);
        SymbolIcons::paint(painter, "checkmark", QRectF(right - side, mid - side / 2, side, side), 11,
                           selected ? QColor(Qt::white) : Theme::secondary());
        right -= side + 8;
    }
    const QFont font = Theme::font(13);
    painter.setFont(font);
    // Has to be set again here: the dot switched the pen off, and in a row without a digit the
    // title would otherwise be drawn with no pen.
    painter.setPen(content);
    // Rectangle and elision use the same width, held at zero or more because a narrow row can
    // bring `right` below `x`.
    painter.drawText(QRectF(x, 0, std::max(0.0, right - x), bounds.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(font).elidedText(qs(row_.title), Qt::ElideRight, std::max(0.0, right - x)));
}

// Only the width is fixed; the height follows the body. The controller is kept by reference, and
// callbacks refer to it and its state directly, so it has to outlive this widget.
ProjectPickerContent::ProjectPickerContent(ProjectPickerController& controller, AppIcons& icons,
                                           ColorPanelBridge& colors, QWidget* parent)
    : QWidget(parent), controller_(controller), icons_(icons), colors_(colors) {
    setFixedWidth(static_cast<int>(ProjectPickerController::width));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    ProjectPickerState& state = controller.state();
    // Generic because the observed values have different types; each of them leads to a full
    // rebuild. `newName` is not observed, so typing a name does not replace the field being typed
    // in.
    const auto changed = [this](const auto&) { rebuild(); };
    tokens_.push_back(state.window.observe(changed));
    tokens_.push_back(state.creating.observe(changed));
    tokens_.push_back(state.confirmation.observe(changed));
    tokens_.push_back(controller.model().projectLibrary().observe(changed));
    tokens_.push_back(state.selection.observe([this](std::size_t) { refreshRows(); }));
    tokens_.push_back(state.newColor.observe([this](const ProjectColor& color) {
        // `card_` is null unless the new project card is showing. The swatches are looked up
        // inside it and updated in place, which keeps the card and the name being typed.
        if (!card_) return;
        if (auto* swatches = card_->findChild<ColorSwatches*>()) swatches->setSelection(color);
    }));
    rebuild();
}

// Gives up the observations before the other members go, so that no notification reaches a widget
// that is half destroyed.
ProjectPickerContent::~ProjectPickerContent() { tokens_.clear(); }

// Needs `body_` to be the new body already, since the header's widgets are made as its children
// and go away with it. The icon appears only when there is a window; the label's text comes from
// the view helper in both cases.
void ProjectPickerContent::addHeader(QVBoxLayout& column) {
    const auto& window = controller_.state().window.get();
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    if (window) header->addWidget(new AppIcon(icons_, window->pid, 18, body_));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(Theme::label(ProjectPickerController::title, Theme::font(13, QFont::DemiBold), Theme::primary(), body_));
    windowLabel_ = new MiddleElidedLabel(qs(ProjectPickerView::windowLabel(controller_.state())), body_);
    windowLabel_->setFont(Theme::font(11));
    QPalette palette = windowLabel_->palette();
    palette.setColor(QPalette::WindowText, Theme::secondary());
    windowLabel_->setPalette(palette);
    texts->addWidget(windowLabel_);
    header->addLayout(texts, 1);
    column.addLayout(header);
}

void ProjectPickerContent::rebuild() {
    if (body_) {
        // A row or the card may be running the click that led here.
        body_->hide();
        layout_->removeWidget(body_);
        body_->deleteLater();
    }
    // These pointers lead into the old body, which is deleted later. Clearing them first means
    // each is non-null afterwards only if this pass builds its widget.
    rows_.clear();
    card_ = nullptr;
    confirmation_ = nullptr;
    windowLabel_ = nullptr;
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(10);
    ProjectPickerState& state = controller_.state();
    // A confirmation takes precedence over list and card. The early return leaves out the header
    // too, so the other pointers stay null.
    if (const auto& confirmation = state.confirmation.get()) {
        column->setContentsMargins(12, 12, 12, 12);
        column->addWidget(confirmationLine(qs(*confirmation), confirmation_, body_));
        layout_->addWidget(body_);
        return;
    }
    auto* padded = new QVBoxLayout;
    padded->setContentsMargins(12, 0, 12, 0);
    padded->setSpacing(10);
    column->addLayout(padded);
    addHeader(*padded);
    if (state.creating.get()) {
        auto* swatches = new ColorSwatches(colors_, state.newColor.get(), false,
                                           [&state](const ProjectColor& color) { state.newColor.set(color); });
        ProjectPickerController& controller = controller_;
        // Starts from the name in the state and writes each edit back there, so a rebuild while
        // creating brings the typed text back. It goes into `column` and not `padded`, so the side
        // margins of 12 do not apply to it.
        card_ = new NameEditorCard(
            "New Project", "Project name", "Create", qs(state.newName.get()),
            [&state](const QString& text) { state.newName.set(text.toStdString()); }, [&controller] { controller.close(); },
            [&controller] { controller.create(); }, swatches, controller.model().platform().loop, body_);
        column->addWidget(card_);
    } else {
        auto* list = new QVBoxLayout;
        list->setSpacing(2);
        const auto rows = ProjectPickerView::rows(state, controller_.model());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ProjectPickerController& controller = controller_;
            // The index is the link between button and controller: clicking chooses row `i` and
            // hovering selects it. The order of the buttons must therefore stay that of
            // `ProjectPickerView::rows`.
            auto* button = new PickerRowButton(rows[i], [&controller, i] { controller.choose(i); }, body_);
            button->onHover = [&state, i](bool inside) {
                // Leaving a row does nothing, so the last selection stays. Setting it notifies
                // `refreshRows`, which keeps the button under the pointer alive.
                if (inside) state.selection.set(i);
            };
            rows_.push_back(button);
            list->addWidget(button);
        }
        padded->addLayout(list);
    }
    layout_->addWidget(body_);
}

// Updates the buttons in place as long as the count matches, because their callbacks are bound to
// indexes. A different count would leave buttons missing or pointing past the end, so it rebuilds
// instead.
void ProjectPickerContent::refreshRows() {
    const auto rows = ProjectPickerView::rows(controller_.state(), controller_.model());
    if (rows.size() != rows_.size()) return rebuild();
    for (std::size_t i = 0; i < rows.size(); ++i) rows_[i]->setRow(rows[i]);
}

QtProjectPickerPlatform::QtProjectPickerPlatform(Workspace& workspace, std::function<QRect(const Rect&)> place)
    : icons_(workspace), colors_(sharedColorPanel()), place_(std::move(place)) {}

QtProjectPickerPlatform::~QtProjectPickerPlatform() = default;

// Builds the panel and passes its ownership to the caller; `content_` and `window_` refer to it
// without owning it. Losing key status and size changes go back to the controller, which has to
// outlive the panel.
std::unique_ptr<FloatingPanel> QtProjectPickerPlatform::makePickerPanel(ProjectPickerController& controller) {
    auto window = std::make_unique<PanelWindow>([&controller] { controller.windowDidResignKey(); },
                                                [&controller](Size size) { controller.resize(size); });
    window->setObjectName("CorvaneProjectPicker");
    // Passed as a copy, so `place_` is still there for the next panel. When it is empty the panel
    // keeps its own placement.
    if (place_) window->setPlacement(place_);
    window->setAccessibleName(ProjectPickerController::title);
    auto* layout = new QVBoxLayout(window->content());
    layout->setContentsMargins(0, 0, 0, 0);
    content_ = new ProjectPickerContent(controller, icons_, colors_, window->content());
    layout->addWidget(content_);
    window_ = window.get();
    return window;
}

Token QtProjectPickerPlatform::addLocalKeyMonitor(std::function<bool(const KeyPress&)> handler) {
    return QtKeys::installMonitor(std::move(handler));
}

// The controller is built with `platform_`. Members are initialised in the order the class
// declares them, not the order written here, so `platform_` has to be declared before
// `controller_`.
QtProjectPicker::QtProjectPicker(AppModel& model, std::function<QRect(const Rect&)> place)
    : platform_(model.platform().workspace, std::move(place)), controller_(model, platform_) {}

QtProjectPicker::~QtProjectPicker() = default;

} // namespace corvane
