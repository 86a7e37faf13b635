/*
 * Shows the layout assigned to a project as a small glyph and opens a searchable popover to change
 * it. The glyph creates the popover on a click and forgets it when it is destroyed; the popover
 * owns a `LayoutPicker`, which holds the query, the hovered row and the choices. Typing sets the
 * query, whose observer rebuilds the rows and refits the popup's height. Hovering goes through the
 * picker as well, and its observer repaints the rows. The same badge painting serves the clickable
 * glyph and the plain, display-only one.
 */
#include "app/layouts/qt/LayoutPickerViews.hpp"

#include "app/layouts/qt/LayoutViews.hpp"
#include "app/model/AppModel.hpp"
#include "app/panel/qt/SymbolIcons.hpp"
#include "app/panel/qt/Theme.hpp"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

namespace corvane {

namespace {

// Saves the painter's state, so the dashed pen does not leak into what the caller draws next. The
// inset of 0.5 keeps the line, 1 wide, within `bounds`.
void paintDashedBox(QPainter& painter, const QRectF& bounds, double opacity) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Theme::primary(opacity), 1);
    pen.setDashPattern({2, 2});
    painter.setPen(pen);
    painter.drawPath(Theme::roundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 3));
    painter.restore();
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

// One row of the popover.
class ChoiceRow final : public PanelButton {
public:
    ChoiceRow(LayoutPicker& picker, LayoutPicker::Choice choice, QWidget* parent)
        : PanelButton(parent, false), picker_(picker), choice_(std::move(choice)) {
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(30);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(qs(choice_.title));
        setAction([this] { picker_.choose(choice_); });
        // The row reports entering and leaving but keeps no hover state. The highlight is painted
        // from `picker_.hovered`, so the picker decides which row shows it.
        onHover = [this](bool inside) { picker_.hover(choice_.id, inside); };
    }
    const LayoutPicker::Choice& choice() const { return choice_; }

protected:
    void paintButton(QPainter& painter) override {
        const QRectF bounds(rect());
        const bool current = picker_.isCurrent(choice_);
        const bool hovered = picker_.hovered.get() == choice_.id;
        // Hover wins over the current choice's fainter fill; the checkmark still tells which row
        // is current.
        if (hovered) {
            painter.fillPath(Theme::roundedRect(bounds, 7), Theme::accent(0.12));
        } else if (current) {
            painter.fillPath(Theme::roundedRect(bounds, 7), Theme::primary(0.05));
        }
        // In a row 30 high the thumbnail starts at y = 5.5. It ends at x = 38, so the title begins
        // at 47.
        const QRectF thumb(8, (bounds.height() - 19) / 2, 30, 19);
        if (choice_.frames) {
            paintLayoutDiagram(painter, thumb, LayoutDiagram(*choice_.frames, current, true));
        } else {
            paintDashedBox(painter, thumb, 0.3);
        }
        const double check = SymbolIcons::side(10);
        double right = bounds.width() - 8 - check;
        // Painted in every row, with an opacity of 0 where the choice isn't current. The space is
        // taken either way, so hotkeys end at the same x in all rows.
        SymbolIcons::paint(painter, "checkmark", QRectF(right, (bounds.height() - check) / 2, check, check), 10,
                           Theme::accent(current ? 1 : 0));
        right -= 9;
        // The hotkey takes its room from the title. With a row 300 wide, a checkmark of 10 and a
        // hotkey of 30, `right` goes from 282 to 273, the hotkey starts at 243 and the title may
        // run from 47 to 237. Without a hotkey it could run to 273.
        if (choice_.hotkey) {
            const QFont font = Theme::font(10.5);
            const double w = QFontMetricsF(font).horizontalAdvance(qs(*choice_.hotkey));
            painter.setFont(font);
            painter.setPen(Theme::tertiary());
            painter.drawText(QRectF(right - w, 0, w, bounds.height()), Qt::AlignVCenter, qs(*choice_.hotkey));
            right -= w + 6;
        }
        const QFont font = Theme::font(12.5);
        const double left = thumb.right() + 9;
        painter.setFont(font);
        painter.setPen(Theme::primary());
        painter.drawText(QRectF(left, 0, std::max(0.0, right - left), bounds.height()), Qt::AlignVCenter,
                         QFontMetricsF(font).elidedText(qs(choice_.title), Qt::ElideRight, std::max(0.0, right - left)));
    }

private:
    LayoutPicker& picker_;
    LayoutPicker::Choice choice_;
};

// The row below the list that starts a new layout. It shares the picker's hover value with the
// choices through the reserved id `addID`, so it lights up by the same rule as they do.
class AddRow final : public PanelButton {
public:
    AddRow(LayoutPicker& picker, QWidget* parent) : PanelButton(parent, false), picker_(picker) {
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(30);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setToolTip("Arrange this project's windows by hand and save the result as its layout");
        setAction([this] { picker_.startNewLayout(); });
        onHover = [this](bool inside) { picker_.hover(LayoutPicker::addID, inside); };
    }

protected:
    void paintButton(QPainter& painter) override {
        const QRectF bounds(rect());
        if (picker_.hovered.get() == LayoutPicker::addID)
            painter.fillPath(Theme::roundedRect(bounds, 7), Theme::accent(0.12));
        const QRectF box(8, (bounds.height() - 19) / 2, 30, 19);
        painter.fillPath(Theme::roundedRect(box, 4), Theme::accent(0.14));
        const double plus = SymbolIcons::side(10);
        SymbolIcons::paint(painter, "plus", QRectF(box.center().x() - plus / 2, box.center().y() - plus / 2, plus, plus),
                           10, Theme::accent());
        const QFont font = Theme::font(12.5);
        painter.setFont(font);
        painter.setPen(Theme::primary());
        const double left = box.right() + 8;
        const double width = bounds.width() - left - 8;
        // The title is asked for at each paint, so a repaint is enough to show a changed one.
        painter.drawText(QRectF(left, 0, width, bounds.height()), Qt::AlignVCenter,
                         QFontMetricsF(font).elidedText(qs(picker_.addTitle()), Qt::ElideRight, width));
    }

private:
    LayoutPicker& picker_;
};

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    QColor color = Theme::separator();
    // Halves the separator's own opacity, so an alpha of 0.2 becomes 0.1. `HexArgb` below carries
    // that alpha into the style sheet.
    color.setAlphaF(color.alphaF() * 0.5f);
    line->setStyleSheet("background: " + color.name(QColor::HexArgb) + ";");
    return line;
}

} // namespace

void paintAssignedLayout(QPainter& painter, const QRectF& bounds, const AssignedLayoutBadge& badge) {
    if (badge.frames) {
        paintLayoutDiagram(painter, bounds, LayoutDiagram(*badge.frames, false, true));
    } else {
        paintDashedBox(painter, bounds, 0.25);
    }
}

AssignedLayoutGlyph::AssignedLayoutGlyph(AssignedLayoutBadge badge, QWidget* parent)
    : QWidget(parent), badge_(std::move(badge)) {
    // Sends a copy of the stored badge through the setter, so the tooltip and accessible name come
    // from the same code as on later changes.
    setBadge(badge_);
}

void AssignedLayoutGlyph::setBadge(AssignedLayoutBadge badge) {
    badge_ = std::move(badge);
    // A badge without frames stands for no layout, so its title is replaced by a text that says
    // what happens to the windows instead.
    setToolTip(badge_.frames ? "Layout: " + qs(badge_.title)
                             : QString("Layout: None (windows are brought forward, not rearranged)"));
    setAccessibleName("Layout " + qs(badge_.title));
    update();
}

void AssignedLayoutGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintAssignedLayout(painter, QRectF(rect()), badge_);
}

// ---- popover ----

LayoutPickerPopover::LayoutPickerPopover(AppModel& model, Uuid project, std::function<void()> dismiss,
                                         std::function<void(const Uuid&)> beginCapture, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint),
      picker_(std::make_unique<LayoutPicker>(model, project, std::move(dismiss), std::move(beginCapture))) {
    // With the width fixed, the later calls to `adjustSize` change only the height.
    setFixedWidth(popoverWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* searchBox = new QWidget(this);
    searchBox->setObjectName("search");
    searchBox->setFixedHeight(26);
    // The selector keeps the fill and the rounded corners on the box itself and off the field and
    // buttons inside it.
    searchBox->setStyleSheet("QWidget#search { background: " + Theme::primary(0.06).name(QColor::HexArgb) +
                             "; border-radius: 7px; }");
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(8, 0, 8, 0);
    searchRow->setSpacing(6);
    auto* glass = new QLabel(searchBox);
    glass->setPixmap(SymbolIcons::pixmap("magnifyingglass", Theme::secondary(), 12, devicePixelRatioF()));
    searchRow->addWidget(glass);
    search_ = new QLineEdit(searchBox);
    search_->setFrame(false);
    search_->setPlaceholderText("Search layouts");
    search_->setFont(Theme::font(12.5));
    search_->setStyleSheet("background: transparent;");
    searchRow->addWidget(search_, 1);
    clear_ = new QToolButton(searchBox);
    clear_->setAutoRaise(true);
    // Clicking the clear button leaves the keyboard focus in the search field, so typing can go
    // on.
    clear_->setFocusPolicy(Qt::NoFocus);
    clear_->setIcon(QIcon(SymbolIcons::pixmap("xmark.circle.fill", Theme::tertiary(), 12, devicePixelRatioF())));
    clear_->hide();
    searchRow->addWidget(clear_);
    auto* searchPad = new QVBoxLayout;
    searchPad->setContentsMargins(10, 10, 10, 10);
    searchPad->addWidget(searchBox);
    column->addLayout(searchPad);
    column->addWidget(divider(this));

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes the list as wide as the viewport, which the expanding rows need to fill the popover.
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    list_ = new QWidget;
    list_->setAutoFillBackground(false);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(6, 6, 6, 6);
    listLayout_->setSpacing(2);
    // Stays in the list for good and is only shown or hidden. `refreshRows` removes just what is
    // in `rows_`.
    noMatch_ = new QLabel(list_);
    noMatch_->setFont(Theme::font(11.5));
    noMatch_->setContentsMargins(0, 14, 0, 14);
    noMatch_->setAlignment(Qt::AlignCenter);
    noMatch_->setStyleSheet("color: " + Theme::secondary().name(QColor::HexArgb) + ";");
    listLayout_->addWidget(noMatch_);
    scroll_->setWidget(list_);
    column->addWidget(scroll_);
    column->addWidget(divider(this));
    add_ = new AddRow(*picker_, this);
    auto* addPad = new QVBoxLayout;
    addPad->setContentsMargins(6, 6, 6, 6);
    addPad->addWidget(add_);
    column->addLayout(addPad);

    // `textChanged` also fires when the clear button empties the field, so that path updates the
    // query too. `textEdited` would miss it.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        picker_->query.set(text.toStdString());
    });
    connect(search_, &QLineEdit::returnPressed, this, [this] { picker_->submit(); });
    connect(clear_, &QToolButton::clicked, this, [this] { search_->clear(); });
    tokens_.push_back(picker_->query.observe([this](const std::string&) { refreshRows(); }));
    // Repaints all rows, since both the one losing the highlight and the one gaining it change.
    // The add row is not in `rows_` and needs its own call.
    tokens_.push_back(picker_->hovered.observe([this](const auto&) {
        for (PanelButton* row : rows_) row->update();
        add_->update();
    }));
    tokens_.push_back(picker_->searchFocused.observe([this](bool focused) {
        // Only a true value acts; false does not take the focus away from the field.
        if (focused) search_->setFocus(Qt::OtherFocusReason);
    }));
    refreshRows();
}

LayoutPickerPopover::~LayoutPickerPopover() = default;

// Replaces all rows with those for the current query. The order matters: `fitList` measures the
// list, so it runs after the rows and the no-match label are in their final state.
void LayoutPickerPopover::refreshRows() {
    for (PanelButton* row : rows_) {
        // The row lives on until the event loop deletes it. Hiding it and removing it from the
        // layout now keeps it out of the new list's height.
        row->hide();
        listLayout_->removeWidget(row);
        row->deleteLater();
    }
    rows_.clear();
    const auto choices = picker_->choices();
    // A hidden label adds no height, so it counts only when there are no rows.
    noMatch_->setVisible(choices.empty());
    noMatch_->setText(qs(picker_->noMatchText()));
    for (const auto& choice : choices) {
        // Each row keeps its own copy of the choice, because `choices` ends with this call.
        auto* row = new ChoiceRow(*picker_, choice, list_);
        listLayout_->addWidget(row);
        row->show(); // now, not on the next turn: the list's height counts it
        rows_.push_back(row);
    }
    clear_->setVisible(picker_->showsClearButton());
    fitList();
}

void LayoutPickerPopover::fitList() {
    // Rows are 30 high with 2 between them and 6 above and below: three rows need 90 + 4 + 12 =
    // 106. Beyond `maxListHeight` the list stops growing and scrolls.
    const int content = list_->sizeHint().height();
    scroll_->setFixedHeight(std::min(maxListHeight, content));
    // Switched off when everything fits, so no scroll bar can take width from the rows.
    scroll_->setVerticalScrollBarPolicy(content > maxListHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Shown under its glyph: the top edge stays, the popup grows or
    // shrinks downwards.
    adjustSize();
}

void LayoutPickerPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Theme::windowBackground());
    painter.setPen(QPen(Theme::separator(), 1));
    // The inset of 0.5 puts the border, 1 wide, on the outermost pixels instead of half outside
    // the widget.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

// Runs however the popup goes away, whether by a choice, a second click on the glyph or a click
// outside, so the picker is told in each case.
void LayoutPickerPopover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    picker_->disappeared();
}

// ---- glyph ----

LayoutPickerGlyph::LayoutPickerGlyph(AppModel& model, Uuid project, std::function<void(const Uuid&)> beginCapture,
                                     QWidget* parent)
    : PanelButton(parent), model_(model), project_(project), beginCapture_(std::move(beginCapture)) {
    setFocusPolicy(Qt::NoFocus);
    setAction([this] { toggle(); });
    // The badge is made from the project and the model's layouts, so a change in either library
    // can alter it.
    const auto changed = [this](const auto&) { refresh(); };
    tokens_.push_back(model_.projectLibrary().observe(changed));
    tokens_.push_back(model_.library().observe(changed));
    refresh();
}

LayoutPickerGlyph::~LayoutPickerGlyph() {
    if (!popover_) return;
    // Needed before the deletion: the `destroyed` handler would otherwise call back into a glyph
    // that is itself being torn down.
    popover_->disconnect(this);
    delete popover_;
}

void LayoutPickerGlyph::refresh() {
    const Project* project = model_.projectLibrary().get().project(project_);
    // If the library no longer has the project, a blank one with the same id stands in, so the
    // glyph still gets a badge instead of following a null pointer.
    const AssignedLayoutBadge badge(project ? *project : Project{.id = project_}, model_);
    setToolTip("Layout: " + qs(badge.title) + " \u2014 click to change, or drop a layout here");
    setAccessibleName("Layout " + qs(badge.title));
    update();
}

// Opens the popover, or closes it if it is already there. `popover_` is non-null exactly from its
// creation until its `destroyed` signal.
void LayoutPickerGlyph::toggle() {
    if (popover_) {
        // Closing does not clear `popover_` here; the `destroyed` handler does that once Qt has
        // deleted the popup.
        popover_->close();
        return;
    }
    // The dismiss callback tests the pointer, as it may be called when the popover is already
    // gone. `beginCapture_` is copied, not moved, because the glyph can open the popover again.
    popover_ = new LayoutPickerPopover(model_, project_, [this] {
        if (popover_) popover_->close();
    }, beginCapture_);
    popover_->setAttribute(Qt::WA_DeleteOnClose);
    connect(popover_, &QObject::destroyed, this, [this] {
        popover_ = nullptr;
        update();
    });
    // The size must be settled before the move, which uses the width to centre the popup. For a
    // glyph centred at x = 500 with its bottom at y = 100, a popup 280 wide goes to x = 360, y =
    // 106.
    popover_->adjustSize();
    const QPoint below = mapToGlobal(QPoint(width() / 2, height()));
    popover_->move(below.x() - popover_->width() / 2, below.y() + 6);
    popover_->show();
    update();
}

void LayoutPickerGlyph::paintButton(QPainter& painter) {
    const QRectF bounds(rect());
    // The fill stays while the popover is open, even when the pointer has left the glyph. That is
    // why `toggle` and the `destroyed` handler both ask for a repaint.
    if (isHovering() || popover_) painter.fillPath(Theme::roundedRect(bounds, 5), Theme::primary(0.1));
    const Project* project = model_.projectLibrary().get().project(project_);
    // Built afresh for each paint, so the drawing needs no cached badge that could fall behind the
    // libraries.
    const AssignedLayoutBadge badge(project ? *project : Project{.id = project_}, model_);
    paintAssignedLayout(painter, QRectF(bounds.center().x() - 11, bounds.center().y() - 7, 22, 14), badge);
}

} // namespace corvane
