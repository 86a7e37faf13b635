/*
 * Builds the inline editor cards and swaps them as the panel's open editor changes. `EditorView`
 * rebuilds whenever the session's revision changes: it drops the old card, asks the session for
 * its current editor and, if its own filter accepts that editor, makes either a name card or a
 * plain card with a body. Input goes straight into the editor's observable values, and observers
 * on those values push the result back into the swatches and the layout strip. The observers point
 * at widgets inside the card, so their tokens are cleared before the card is let go.
 */
#include "app/layouts/qt/EditorCards.hpp"

#include "app/layouts/qt/LayoutViews.hpp"
#include "app/model/AppModel.hpp"
#include "app/panel/qt/ColorWidgets.hpp"
#include "app/panel/qt/SymbolIcons.hpp"
#include "app/panel/qt/Theme.hpp"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

namespace corvane {

namespace {

using Theme::label;

// A null parent is allowed: the layout that takes the button later gives it one. The button is
// also the connection's context object, so the action goes away together with it. The action is
// called without a check and must not be empty.
QPushButton* smallButton(const QString& title, std::function<void()> action, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFont(Theme::font(11));
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus); // Return belongs to the field, Esc to the panel
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

// `fromRgbF` expects components from 0 to 1 and leaves the alpha at 1, so the result is opaque.
QColor rgb(const ProjectColor& color) {
    const auto c = color.rgb();
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue));
}

// One choice of the layout strip.
class ChoiceButton final : public PanelButton {
public:
    ChoiceButton(LayoutChoice choice, bool selected, std::function<void()> action, QWidget* parent)
        : PanelButton(parent), choice_(std::move(choice)), selected_(selected) {
        setAction(std::move(action));
        setFocusPolicy(Qt::NoFocus);
        // Reads the member, because the constructor's parameter has already been moved from.
        setToolTip(QString::fromStdString(PanelEditor::help(choice_)));
        setAccessibleName(QString::fromStdString(choice_.title));
    }
    const LayoutChoice& choice() const { return choice_; }
    bool isSelected() const { return selected_; }
    // Only repaints and never runs the action, so an observer can call it without setting the
    // layout a second time.
    void setSelected(bool selected) {
        selected_ = selected;
        update();
    }
    // The height of 55 is the 30 high diagram, a gap of 3, 14 for the title and 8 for the margins.
    // The diagram starts at 4, so the title ends at 4 + 30 + 3 + 14 = 51 and 4 remain below it.
    QSize sizeHint() const override { return QSize(60, 30 + 3 + 14 + 8); }

protected:
    void paintButton(QPainter& painter) override {
        const QRectF bounds(rect());
        const auto shape = Theme::roundedRect(bounds, 7);
        if (selected_) {
            painter.fillPath(shape, Theme::accent(0.12));
            Theme::strokeInside(painter, bounds, 7, Theme::accent(0.7), 1.5);
        }
        // Centres a 48 by 30 area: in a button 60 wide it starts at x = 6.
        const QRectF area((bounds.width() - 48) / 2, 4, 48, 30);
        // A choice without frames has no diagram to draw and gets a dashed box with a symbol in
        // the same area, so its title stays in line with the others.
        if (choice_.frames) {
            paintLayoutDiagram(painter, area, LayoutDiagram(*choice_.frames, selected_, false));
        } else {
            // Saving and restoring keeps the dashed pen away from the symbol painted next.
            painter.save();
            QPen pen(Theme::primary(0.25), 1);
            pen.setDashPattern({3, 2});
            painter.setPen(pen);
            // A pen 1 wide is centred on its path, so the inset of 0.5 keeps the whole line inside
            // the area.
            painter.drawPath(Theme::roundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 5));
            painter.restore();
            SymbolIcons::paint(painter, "nosign", area, 10, Theme::tertiary());
        }
        const QFont font = Theme::font(10);
        painter.setFont(font);
        painter.setPen(selected_ ? Theme::primary() : Theme::secondary());
        const QRectF text((bounds.width() - 52) / 2, area.bottom() + 3, 52, QFontMetricsF(font).height());
        painter.drawText(text, Qt::AlignCenter,
                         QFontMetricsF(font).elidedText(QString::fromStdString(choice_.title), Qt::ElideRight, 52));
    }

private:
    LayoutChoice choice_;
    bool selected_;
};

} // namespace

// ---- frames ----

EditorCardFrame::EditorCardFrame(QWidget* parent) : QWidget(parent) {
    content_ = new QVBoxLayout(this);
    // The 24 at left and right must match `paintEvent`, which insets the card by 12: that leaves
    // 12 outside the card and 12 inside. At top and bottom the card reaches the widget's edge, so
    // all 12 lie inside.
    content_->setContentsMargins(24, 12, 24, 12);
    content_->setSpacing(10);
}

void EditorCardFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(12, 0, -12, 0);
    painter.fillPath(Theme::roundedRect(card, 10), Theme::primary(0.05));
    Theme::strokeInside(painter, card, 10, Theme::primary(0.08), 1);
}

NameEditorCard::NameEditorCard(const QString& title, const QString& placeholder, const QString& confirmTitle,
                               const QString& name, std::function<void(const QString&)> nameChanged,
                               std::function<void()> onCancel, std::function<void()> onConfirm, QWidget* accessory,
                               MainLoop& loop, QWidget* parent)
    : EditorCardFrame(parent) {
    content().addWidget(label(title, Theme::font(12, QFont::DemiBold), Theme::primary(), this));
    field_ = new QLineEdit(name, this);
    field_->setPlaceholderText(placeholder);
    field_->setFont(Theme::font(12));
    // `textEdited` fires for typing but not for `setText`, so filling the field from code doesn't
    // report a new name.
    connect(field_, &QLineEdit::textEdited, this, [nameChanged = std::move(nameChanged)](const QString& text) {
        nameChanged(text);
    });
    // Copies `onConfirm` on purpose. The confirm button below takes the original by move, so this
    // connection has to come first.
    connect(field_, &QLineEdit::returnPressed, this, [onConfirm] { onConfirm(); });
    content().addWidget(field_);
    // The accessory may be null. Otherwise the layout makes it a child of this card, which then
    // owns it.
    if (accessory) content().addWidget(accessory);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = smallButton("Cancel", std::move(onCancel), this);
    confirm_ = smallButton(confirmTitle, std::move(onConfirm), this);
    confirm_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    content().addLayout(buttons);
    // The callback uses `field_`, so the token is held in the card itself.
    focus_ = loop.after(focusDelay, [this] { field_->setFocus(Qt::OtherFocusReason); });
}

// `body` may be null and is then left out, while `buttons` is added without a check and must be a
// real widget. Both may arrive without a parent, since the layouts give them this card as their
// parent.
EditorCard::EditorCard(const QString& title, const std::optional<QString>& subtitle, QWidget* body,
                       QWidget* buttons, QWidget* parent)
    : EditorCardFrame(parent) {
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(title, Theme::font(12, QFont::DemiBold), Theme::primary(), this));
    if (subtitle) {
        QLabel* text = label(*subtitle, Theme::font(11), Theme::secondary(), this);
        text->setWordWrap(true);
        texts->addWidget(text);
    }
    content().addLayout(texts);
    if (body) content().addWidget(body);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(buttons);
    content().addLayout(row);
}

// ---- rows ----

PickRow::PickRow(std::optional<QColor> color, const QString& title, const QString& detail, bool enabled,
                 std::function<void()> action, QWidget* parent)
    : PanelButton(parent, false), color_(color), title_(title), detail_(detail) {
    setAction(std::move(action));
    // A disabled row stays in the list but takes no clicks. It is drawn without the hover fill and
    // at the reduced opacity the class returns for it.
    setEnabled(enabled);
    setFocusPolicy(Qt::NoFocus);
    // The row stretches to the width of the card, while its height stays at the 26 of the size
    // hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
}

QSize PickRow::sizeHint() const { return QSize(200, 26); }

// Works inwards from both ends: the marker at the left, the chevron and the detail at the right,
// and the title in what remains. In a row 300 wide with a chevron of 10 and a detail of 50,
// `right` is 300 - 8 - 10 - 8 = 274 and the detail starts at 224. The title then runs from 25 to
// 216, a width of 191.
void PickRow::paintButton(QPainter& painter) {
    const QRectF bounds(rect());
    if (isHovering() && isEnabled()) painter.fillPath(Theme::roundedRect(bounds, 6), Theme::primary(0.07));
    double x = 8;
    const double mid = bounds.height() / 2;
    // Both markers fill the same 9 by 9 slot, so titles line up with and without a colour.
    if (color_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*color_);
        painter.drawEllipse(QRectF(x, mid - 4.5, 9, 9));
    } else {
        SymbolIcons::paint(painter, "macwindow.on.rectangle", QRectF(x, mid - 4.5, 9, 9), 10, Theme::secondary());
    }
    x += 9 + 8;
    const QFont detailFont = Theme::font(11);
    const double detailWidth = QFontMetricsF(detailFont).horizontalAdvance(detail_);
    const double chevron = SymbolIcons::side(9);
    const double right = bounds.width() - 8 - chevron - 8;
    painter.setFont(detailFont);
    painter.setPen(Theme::secondary());
    painter.drawText(QRectF(right - detailWidth, 0, detailWidth, bounds.height()), Qt::AlignVCenter, detail_);
    const QFont titleFont = Theme::font(12);
    painter.setFont(titleFont);
    painter.setPen(Theme::primary());
    // The detail is never shortened, so in a narrow row it can use up the space. The clamp then
    // gives the title a width of 0 instead of a negative one.
    const double titleWidth = std::max(0.0, right - detailWidth - 8 - x);
    painter.drawText(QRectF(x, 0, titleWidth, bounds.height()), Qt::AlignVCenter,
                     QFontMetricsF(titleFont).elidedText(title_, Qt::ElideRight, titleWidth));
    SymbolIcons::paint(painter, "chevron.right", QRectF(bounds.width() - 8 - chevron, mid - chevron / 2, chevron, chevron),
                       9, Theme::tertiary());
}

LayoutChoiceRow::LayoutChoiceRow(std::vector<LayoutChoice> choices, std::optional<ProjectLayout> selection,
                                 std::function<void(const std::optional<ProjectLayout>&)> choose, QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    // Created without a parent, because `setWidget` below hands it to the scroll area.
    auto* strip = new QWidget;
    strip->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(6);
    for (auto& choice : choices) {
        // Copied before `choice` is moved into the button, since both the comparison and the click
        // handler still need it.
        const auto layout = choice.layout;
        auto* button = new ChoiceButton(std::move(choice), layout == selection, [choose, layout] { choose(layout); },
                                        strip);
        row->addWidget(button);
        buttons_.push_back(button);
    }
    // Has to come after the buttons are added: the scroll area doesn't resize its widget, so the
    // strip takes the size its layout asks for at this moment.
    scroll->setWidget(strip);
    // With buttons 55 high and margins of 2 above and below, the strip and the scroll area are 59
    // high, so nothing is cut off vertically.
    scroll->setFixedHeight(strip->sizeHint().height());
    outer->addWidget(scroll);
}

// Compares by value, so an empty selection marks a choice whose layout is empty too, and a layout
// that is not in the strip leaves every button unselected.
void LayoutChoiceRow::setSelection(const std::optional<ProjectLayout>& selection) {
    for (PanelButton* button : buttons_) {
        // The cast holds because the constructor puts nothing but `ChoiceButton` objects into
        // `buttons_`.
        auto* choice = static_cast<ChoiceButton*>(button);
        choice->setSelected(choice->choice().layout == selection);
    }
}

// ---- the open editor ----

EditorView::EditorView(PanelEditorSession& session, AppModel& model, PanelState& state,
                       std::function<bool(const PanelState::Editor&)> shows, QWidget* parent,
                       ColorPanelBridge* colors)
    : QWidget(parent), session_(session), model_(model), state_(state), shows_(std::move(shows)),
      colors_(colors) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // This token lasts as long as the view, unlike those in `cardTokens_`, which are replaced with
    // each card. The direct call to `rebuild` below covers an editor that is already open.
    tokens_.push_back(session_.revision().observe([this](std::uint64_t) { rebuild(); }));
    rebuild();
}

EditorView::~EditorView() = default;

void EditorView::rebuild() {
    // Must come first: these observers hold raw pointers to the swatches and the strip inside the
    // card that is about to go.
    cardTokens_.clear();
    if (card_) {
        // The card may be running the click that closed it.
        card_->hide();
        layout_->removeWidget(card_);
        card_->deleteLater();
        card_ = nullptr;
    }
    PanelEditor* editor = session_.current();
    if (editor && shows_(editor->editor())) {
        card_ = makeCard(*editor);
        layout_->addWidget(card_);
    }
    // Without a card the view hides itself, so it takes no room in the surrounding layout.
    setVisible(card_ != nullptr);
    updateGeometry();
}

// The callbacks hold the editor by reference, so a card's buttons and fields are usable only while
// that editor exists.
QWidget* EditorView::makeCard(PanelEditor& editor) {
    // The name card does not observe the libraries, so a change there alone leaves the field, its
    // cursor and its focus untouched. Typed text is stored in `editor.name`, from which a newly
    // built card starts again.
    if (editor.card() == PanelEditor::Card::name) {
        return new NameEditorCard(
            QString::fromStdString(editor.title()), QString::fromStdString(editor.placeholder()),
            QString::fromStdString(editor.confirmTitle()), QString::fromStdString(editor.name.get()),
            [&editor](const QString& text) { editor.name.set(text.toStdString()); }, [&editor] { editor.cancel(); },
            [&editor] { editor.confirm(); }, accessory(editor), model_.platform().loop, this);
    }
    auto* buttons = smallButton("Cancel", [&editor] { editor.cancel(); }, nullptr);
    // The body follows what it shows: the stored hotkey and the recorder's
    // message, or the projects and their windows.
    const auto rebuildLater = [this](const auto&) {
        // Queued because `rebuild` clears `cardTokens_`, which holds the very observer that is
        // calling. The call waits until that callback has returned, and Qt drops it if the view is
        // destroyed first.
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    };
    cardTokens_.push_back(model_.library().observe(rebuildLater));
    cardTokens_.push_back(model_.projectLibrary().observe(rebuildLater));
    cardTokens_.push_back(state_.hotkeyMessage.observe(rebuildLater));
    // Only the Add Layout body is rebuilt when windows change; the other kinds skip this observer.
    if (editor.editor().kind() == PanelState::Editor::Kind::addLayout)
        cardTokens_.push_back(model_.windows().observe(rebuildLater));
    return new EditorCard(QString::fromStdString(editor.title()),
                          editor.subtitle() ? std::optional(QString::fromStdString(*editor.subtitle())) : std::nullopt,
                          body(editor), buttons, this);
}

// Returns the note alone, the swatches, the strip, both in one column, or null when there is
// nothing to add. The widgets have no parent yet; the name card's layout adopts them.
QWidget* EditorView::accessory(PanelEditor& editor) {
    if (editor.showsNoWindowsNote()) {
        return label(PanelEditor::noWindowsNote, Theme::font(11), Theme::secondary(), nullptr);
    }
    QWidget* colors = editor.showsColorSwatches() ? swatches(editor) : nullptr;
    QWidget* layout = editor.showsLayoutChoice() ? layoutChoice(editor) : nullptr;
    if (!colors || !layout) return colors ? colors : layout;
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(colors, 0, Qt::AlignLeft);
    column->addWidget(layout);
    return box;
}

// With the custom swatch; a choice only changes the editor's colour.
QWidget* EditorView::swatches(PanelEditor& editor) {
    // A null result is valid here: `accessory` then shows the layout strip alone, or nothing.
    if (!colors_) return nullptr;
    auto* row = new ColorSwatches(*colors_, editor.color.get(), true,
                                  [&editor](const ProjectColor& color) { editor.color.set(color); });
    row->setObjectName("colorSwatches");
    // Closes the loop: a click sets `editor.color`, and this observer marks the new colour in the
    // row. A colour set from elsewhere reaches the row the same way.
    cardTokens_.push_back(
        editor.color.observe([row](const ProjectColor& color) { row->setSelection(color); }));
    return row;
}

QWidget* EditorView::layoutChoice(PanelEditor& editor) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addWidget(label("Layout", Theme::font(11, QFont::DemiBold), Theme::secondary(), box));
    auto* row = new LayoutChoiceRow(editor.layoutChoices(), editor.layout.get(),
                                    [&editor](const std::optional<ProjectLayout>& l) { editor.layout.set(l); }, box);
    // The strip's selection follows the editor's value, not the click itself, so a layout set
    // elsewhere is marked too.
    cardTokens_.push_back(editor.layout.observe([row](const auto& l) { row->setSelection(l); }));
    column->addWidget(row);
    return box;
}

// Builds a snapshot of the editor's state. Nothing in it updates itself; the observers set up in
// `makeCard` replace the whole card instead.
QWidget* EditorView::body(PanelEditor& editor) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    if (editor.editor().kind() == PanelState::Editor::Kind::layoutHotkey) {
        const auto cap = editor.keyCap();
        auto* keyCap = label(QString::fromStdString(cap.text), Theme::font(15, QFont::Medium),
                             cap.placeholder ? Theme::tertiary() : Theme::primary(), box);
        keyCap->setObjectName("keyCap");
        keyCap->setContentsMargins(14, 6, 14, 6);
        // The selector relies on the object name set above and limits the border to this label.
        // `HexArgb` keeps the accent's opacity of 0.6, which the default colour name would drop.
        keyCap->setStyleSheet("QLabel#keyCap { border: 1.5px solid " + Theme::accent(0.6).name(QColor::HexArgb) +
                              "; border-radius: 7px; }");
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(keyCap);
        row->addStretch(1);
        column->addLayout(row);
        if (const auto message = editor.hotkeyMessage()) {
            auto* text = label(QString::fromStdString(*message), Theme::font(10), Theme::red(), box);
            text->setAlignment(Qt::AlignCenter);
            column->addWidget(text);
        }
        return box;
    }
    const auto rows = editor.projectRows();
    // With no project to pick, the card offers to start one instead of showing an empty list.
    if (rows.empty()) {
        auto* button = smallButton("New Project\u2026", [&editor] { editor.startNewProject(); }, box);
        column->addWidget(button, 0, Qt::AlignLeft);
        return box;
    }
    for (const auto& row : rows) {
        column->addWidget(new PickRow(rgb(row.color), QString::fromStdString(row.title),
                                      QString::fromStdString(row.detail), row.enabled,
                                      [&editor, id = row.project] { editor.pickProject(id); }, box));
    }
    return box;
}

} // namespace corvane
