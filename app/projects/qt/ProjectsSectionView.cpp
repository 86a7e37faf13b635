/*
 * Shows the projects section as a column of header, editor, reopen switch and content, and keeps
 * it in step with the model and the panel state. Model changes, expanding and inline edits lead to
 * refresh(), which compares text signatures of what is shown and replaces the header or the
 * content when theirs differ; focus and editor changes take shorter paths. A content rebuild has a
 * fixed order: picture what leaves, retire the old widgets, make the new ones, then animate.
 * Clicks, hovers, drops and menus are handed to section_.
 */
#include "app/projects/qt/ProjectsSectionView.hpp"

#include "app/layouts/qt/EditorCards.hpp"
#include "app/layouts/qt/LayoutsSectionView.hpp"
#include "app/panel/qt/PanelMotion.hpp"
#include "app/panel/qt/SectionControls.hpp"
#include "app/panel/qt/SymbolIcons.hpp"
#include "app/panel/qt/Theme.hpp"
#include "app/projects/qt/ProjectStackViews.hpp"
#include "app/projects/qt/SectionMotion.hpp"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <sstream>

namespace corvane {

namespace {

using Content = ProjectsSection::Content;

// The dashed invitation shown while there is no project; the whole
// rectangle is one button.
class EmptyStateButton final : public PanelButton {
public:
    explicit EmptyStateButton(std::function<void()> action, QWidget* parent) : PanelButton(parent) {
        setAction(std::move(action));
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName("Group windows into projects");
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return QSize(300, 56); }

protected:
    void paintButton(QPainter& painter) override {
        // Half a unit in on each side, so the outline, centred on its path, stays inside the
        // widget.
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPen dash(Theme::primary(0.12), 1);
        dash.setDashPattern({4, 3});
        painter.setPen(dash);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(Theme::roundedRect(bounds, 10));
        const double side = SymbolIcons::side(16);
        const double mid = bounds.height() / 2;
        SymbolIcons::paint(painter, "folder.badge.plus", QRectF(10, mid - side / 2, side, side), 16, Theme::secondary());
        const double x = 10 + side + 10;
        painter.setPen(Theme::primary());
        painter.setFont(Theme::font(12, QFont::Medium));
        // The two lines meet near the middle: at a height of 56 mid is 27.5, so the title sits on
        // 26.5 and the hint hangs from 28.5.
        painter.drawText(QRectF(x, 10, bounds.width() - x - 10, mid - 11), Qt::AlignLeft | Qt::AlignBottom,
                         "Group windows into projects");
        painter.setPen(Theme::secondary());
        painter.setFont(Theme::font(11));
        painter.drawText(QRectF(x, mid + 1, bounds.width() - x - 10, mid - 11), Qt::AlignLeft | Qt::AlignTop,
                         "Create one, then drag windows onto it.");
    }
};

// A scroll area exactly as tall as its content up to `cap`, then scrolling.
class CappedScrollArea final : public QScrollArea {
public:
    CappedScrollArea(double cap, QWidget* parent) : QScrollArea(parent), cap_(cap) {
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
    }
    void setContent(QWidget* content) {
        content->setAutoFillBackground(false);
        setWidget(content);
        content->installEventFilter(this);
    }
    // With a cap of 200, content 120 high gives 120, and content 350 high gives 200 and scrolls.
    // Before setContent() the height is 0.
    QSize sizeHint() const override {
        const int content = widget() ? widget()->sizeHint().height() : 0;
        return QSize(300, std::min(content, static_cast<int>(cap_)));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // A layout request means something in the content changed size. updateGeometry() passes that
    // outward so the parent layout reads sizeHint() again; otherwise the area would keep its old
    // height. The event still goes on to QScrollArea, which filters its widget too.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    double cap_;
};

// Writes what a card shows as text for signature(). A value left out here can change without a
// rebuild, so a newly shown field has to be added. The separators keep texts of varying length
// apart, and a row without a window writes 0 for both ids.
void describe(std::ostream& out, const ProjectCard& card) {
    const auto& f = card.fields();
    out << f.project.id.uuidString() << '|' << f.project.name << '|' << f.project.color.hex() << '|' << f.isActive
        << '|' << f.hotkey.value_or("") << '|' << card.note().value_or("") << '|' << card.isRenaming() << '|'
        << card.moreLine().value_or("") << '|' << card.hasDelete();
    for (const auto& row : card.rows())
        out << '[' << row.member.uuidString() << row.name << '|' << row.help << '|' << row.isEditing << row.isOpening
            << row.minimized << row.busy << '|' << (row.window ? row.window->windowID : 0) << '|'
            << (row.window ? row.window->pid : 0) << ']';
    out << ';';
}

// The projects the content shows: its cards, or the stack's top and those
// behind it.
std::vector<Uuid> contentIDs(const ProjectsSection& section) {
    // The order is the one on screen, top first. Positions found by comparing two such lists are
    // used as indices into cards_, so the two must agree.
    std::vector<Uuid> ids;
    if (const auto stack = section.content() == Content::stack ? section.stack() : std::nullopt) {
        ids.push_back(stack->fields().top.id);
        for (const Project& project : stack->fields().behind) ids.push_back(project.id);
    }
    for (const ProjectCard& card : section.cards()) ids.push_back(card.fields().project.id);
    return ids;
}

} // namespace

ProjectsSectionView::ProjectsSectionView(ProjectViewContext context, PanelActions actions, PanelEditorSession& editors,
                                         QWidget* parent)
    : QWidget(parent), context_(std::move(context)), section_(context_.model, context_.state, std::move(actions)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    rebuildHeader();

    editor_ = new EditorView(editors, context_.model, context_.state, ProjectsSection::hostsEditor);
    auto* editorBox = new QWidget;
    // The gap of 8 belongs to the revealed box, so it goes away together with the editor.
    auto* editorPadding = new QVBoxLayout(editorBox);
    editorPadding->setContentsMargins(0, 0, 0, 8);
    editorPadding->addWidget(editor_);
    // The editors come in and go with a fade and a move from the top edge.
    editorReveal_ = new SpringReveal(editorBox, this, true);
    layout_->addWidget(editorReveal_);
    // Remembered so that refreshEditor() can tell a new editor from a repeat; the first state is
    // set without motion.
    shownEditor_ = context_.state.editor.get();
    editorReveal_->setRevealed(section_.showsEditor(), false);

    toggleRow_ = new QWidget(this);
    auto* togglePadding = new QVBoxLayout(toggleRow_);
    togglePadding->setContentsMargins(12, 0, 12, 4);
    toggle_ = new ReopenToggleView(context_.model, context_.reduceMotion, toggleRow_);
    togglePadding->addWidget(toggle_);
    layout_->addWidget(toggleRow_);

    contentLayout_ = new QVBoxLayout;
    contentLayout_->setContentsMargins(12, 0, 12, 0);
    contentLayout_->setSpacing(0);
    layout_->addLayout(contentLayout_);

    AppModel& model = context_.model;
    PanelState& state = context_.state;
    // Generic, since the observed values differ in type and none is read: refresh() asks section_
    // for the current state.
    const auto changed = [this](const auto&) { refresh(); };
    tokens_.push_back(model.projectLibrary().observe(changed));
    tokens_.push_back(model.windows().observe(changed));
    // refresh() sets just the visibility of the switch's row, so the knob and texts are brought up
    // to date here.
    tokens_.push_back(model.settings().observe([this](const AppSettings&) {
        toggle_->refresh();
        refresh();
    }));
    tokens_.push_back(model.reopening().observe(changed));
    tokens_.push_back(model.library().observe(changed));
    tokens_.push_back(model.windowNames().observe(changed));
    tokens_.push_back(state.expanded.observe(changed));
    tokens_.push_back(state.inlineEdit.observe(changed));
    // Focus isn't part of signature(), so it changes the looks without a rebuild.
    tokens_.push_back(state.focused.observe([this](const auto&) { refreshFocus(); }));
    tokens_.push_back(state.editor.observe([this](const auto&) { refreshEditor(); }));
    refresh();
}

ProjectsSectionView::~ProjectsSectionView() {
    // Observing ends first, so no change can call into a view that is being taken apart.
    tokens_.clear();
    delete editor_; // before the editor session it shows
}

void ProjectsSectionView::holdEditorPicture() {
    editorReveal_->holdPicture();
}

// Motion runs when the editor itself changed; a repeat notice for the same one sets the state at
// once. An unset reduceMotion counts as motion allowed.
void ProjectsSectionView::refreshEditor() {
    const auto& editor = context_.state.editor.get();
    const bool changed = editor != shownEditor_;
    shownEditor_ = editor;
    const bool reduceMotion = context_.reduceMotion && context_.reduceMotion();
    editorReveal_->setRevealed(section_.showsEditor(),
                               changed && ProjectsMotion::runs(ProjectsMotion::Change::editor, reduceMotion));
}

void ProjectsSectionView::refresh() {
    rebuildHeader();
    toggleRow_->setVisible(section_.showsReopenToggle());
    // Equal signatures mean the content would show the same, so the widgets stay, which spares a
    // card in the middle of a rename. Then the focus look alone is updated.
    const std::string now = signature();
    if (now == signature_) return refreshFocus();
    // Stored before the rebuild, so a refresh set off by it finds nothing left to do.
    signature_ = now;
    rebuildContent();
}

void ProjectsSectionView::rebuildHeader() {
    const auto trailing = section_.headerTrailing();
    const auto disclosure = section_.disclosure();
    // With the trailing text 3 this is "3|1" when open and "3|0" when closed; with neither text
    // nor disclosure it is "|-".
    const std::string now = trailing.value_or("") + "|" + (disclosure ? (*disclosure ? "1" : "0") : "-");
    if (header_ && now == headerSignature_) return;
    headerSignature_ = now;
    PanelSectionHeader::Fields fields{.icon = ProjectsSection::symbol,
                                      .title = ProjectsSection::title,
                                      .tint = SectionTint::projects(),
                                      .trailing = trailing ? std::optional(QString::fromStdString(*trailing))
                                                           : std::nullopt,
                                      .addLabel = QString(ProjectsSection::addLabel),
                                      .onAdd = [this] { section_.add(); },
                                      .disclosure = disclosure,
                                      .onToggle = [this] { section_.toggleDisclosure(); }};
    auto* header = new PanelSectionHeader(std::move(fields), this);
    if (header_) {
        // replaceWidget() hands back the old layout item, which is ours to delete; the old header
        // widget itself lives on and is retired below.
        delete layout_->replaceWidget(header_, header);
        header_->hide();
        header_->deleteLater(); // it may be running the toggle that led here
    } else {
        layout_->insertWidget(0, header);
    }
    header_ = header;
}

std::string ProjectsSectionView::signature() const {
    std::ostringstream out;
    const Content content = section_.content();
    out << static_cast<int>(content) << ';';
    for (const auto& card : section_.cards()) describe(out, card);
    if (content == Content::stack) {
        const auto stack = section_.stack();
        const auto& f = stack->fields();
        out << f.top.id.uuidString() << f.top.name << f.top.color.hex() << f.isActive << f.count << '|'
            << (f.assigned && f.assigned->note ? *f.assigned->note : "");
        // Cards behind the top one show as coloured edges, so their colours count but not their
        // names: renaming one leaves this part unchanged.
        for (const auto& project : f.behind) out << project.color.hex();
        if (const auto line = stack->windowsLine()) {
            out << line->text << line->busy;
            for (const auto& window : line->icons) out << window.pid << ',';
        }
    }
    return out.str();
}

// Works on the widgets in place. A card is focused through its project's id, the deck through the
// projects disclosure.
void ProjectsSectionView::refreshFocus() {
    const auto& focused = context_.state.focused.get();
    for (ProjectCardView* card : cards_)
        card->setFocusedLook(focused == PanelState::Item::project(card->card().fields().project.id));
    if (stack_) stack_->setFocusedLook(focused == PanelState::Item::disclosure(PanelState::Disclosure::projects));
}

void ProjectsSectionView::clearContent() {
    // A card may be running the click, drop or menu entry that led here.
    for (QWidget* widget : content_) {
        // Hidden first, since deletion waits for the event loop and the old widget would stay on
        // screen until then. Cards in a list go with their scroll area, so content_ holds the
        // outer widget alone.
        widget->hide();
        contentLayout_->removeWidget(widget);
        widget->deleteLater();
    }
    content_.clear();
    cards_.clear();
    empty_ = nullptr;
    stack_ = nullptr;
    list_ = nullptr;
}

// Must run before clearContent(), while content_ and cards_ still hold the old widgets. Each
// card's position is kept with its picture so that animate() knows where to put it.
ProjectsSectionView::Leaving ProjectsSectionView::picturesOfLeaving(const ProjectsMotion::ContentChange& change) {
    Leaving leaving;
    if (change.oldFadesOut && !content_.empty()) {
        QWidget& old = *content_.front();
        leaving.content = SectionMotion::picture(old);
        leaving.area = old.geometry();
    }
    for (std::size_t i : change.leavingCards)
        if (i < cards_.size()) leaving.cards.emplace_back(i, SectionMotion::picture(*cards_[i]));
    return leaving;
}

void ProjectsSectionView::animate(const ProjectsMotion::ContentChange& change, const Leaving& leaving) {
    using ProjectsMotion::Change;
    using ProjectsMotion::transition;
    QWidget& shown = *content_.front();
    // A widget added to a visible parent's layout is otherwise shown later, from the event loop,
    // after the motions below have begun.
    shown.show();
    if (!leaving.content.isNull())
        SectionMotion::fadeOut(*this, leaving.area, leaving.content, transition(Change::formChange));
    if (change.newFadesIn) SectionMotion::enter(shown, transition(Change::formChange));
    for (std::size_t i : change.enteringCards)
        if (i < cards_.size()) SectionMotion::enter(*cards_[i], transition(Change::cardInsertion, i));
    // Folding needs a column, so a change to a single card, the deck or the empty state ends here.
    if (!list_) return;
    auto* column = static_cast<QVBoxLayout*>(list_->widget()->layout());
    for (const auto& [position, picture] : leaving.cards) {
        SpringReveal* box = SectionMotion::foldAway(picture, list_->widget());
        // When B leaves A, B, C, its picture goes in at 1, between A and C. Taken in ascending
        // order this works for several, as the boxes already placed make up for the missing cards.
        // A position past the end, say 3 in a column of 2, is brought down to 2.
        column->insertWidget(std::min(static_cast<int>(position), column->count()), box);
        box->show();
        box->setRevealed(false, true);
    }
}

void ProjectsSectionView::rebuildContent() {
    const Content after = section_.content();
    std::vector<Uuid> afterIDs = contentIDs(section_);
    // The first build has nothing to move from and a hidden view shows no motion, so neither is
    // animated.
    const bool animated = section_.inSpring() && isVisible() && !content_.empty();
    ProjectsMotion::ContentChange change;
    Leaving leaving;
    if (animated) {
        // Compares with shownContent_ and shownIDs_, so it has to come before they are overwritten
        // below.
        change = ProjectsMotion::contentChange(shownContent_, shownIDs_, after, afterIDs);
        leaving = picturesOfLeaving(change);
    }
    clearContent();
    shownContent_ = after;
    shownIDs_ = std::move(afterIDs);
    QWidget* shown = nullptr;
    switch (section_.content()) {
    case Content::empty:
        empty_ = new EmptyStateButton([this] { section_.add(); }, this);
        shown = empty_;
        break;
    case Content::single:
        // Relies on section_: single means that cards() isn't empty, and stack, below, that
        // stack() has a value.
        shown = makeCard(std::move(section_.cards().front()), this);
        break;
    case Content::list:
        shown = makeList(section_.cards());
        break;
    case Content::stack: {
        // Filled by position: click, drag over, delete, drop. The first three share a type, so
        // reordering the fields of Actions would swap them without a compile error.
        ProjectStackView::Actions actions{[this] { section_.expand(); }, [this] { section_.expand(); },
                                          [this] { section_.deleteTop(); },
                                          [this](const std::vector<std::string>& texts) {
                                              return section_.dropOnTop(texts);
                                          }};
        stack_ = new ProjectStackView(context_, *section_.stack(), std::move(actions), this);
        stack_->onHover = [this](bool inside) { section_.hoverStack(inside); };
        stack_->installEventFilter(this);
        shown = stack_;
        break;
    }
    }
    content_.push_back(shown);
    contentLayout_->addWidget(shown);
    if (animated) animate(change, leaving);
}

ProjectCardView* ProjectsSectionView::makeCard(ProjectCard card, QWidget* parent) {
    auto* view = new ProjectCardView(context_, std::move(card), parent);
    // Read from the view, as card has been moved away. The hover callback keeps the id and needs
    // no card.
    const Uuid id = view->card().fields().project.id;
    view->onHover = [this, id](bool inside) { section_.hoverCard(id, inside); };
    view->installEventFilter(this);
    // The order of calls becomes the order of cards_, whose positions the animation uses.
    cards_.push_back(view);
    return view;
}

QWidget* ProjectsSectionView::makeList(std::vector<ProjectCard> cards) {
    auto* area = new CappedScrollArea(ProjectsSection::maxListHeight, this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    for (ProjectCard& card : cards) column->addWidget(makeCard(std::move(card), content));
    // The layout is in place before this call, as QScrollArea::setWidget requires; the area then
    // owns the content and the cards in it.
    area->setContent(content);
    list_ = area;
    return area;
}

QMenu* ProjectsSectionView::makeMenu(const Project& project, QWidget* parent) {
    auto* menu = new QMenu(parent);
    // The menu frees itself once closed, so the caller opens it and keeps no pointer.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    addMenuItems(*menu, section_.menu(project));
    return menu;
}

bool ProjectsSectionView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu) {
        std::optional<Project> project;
        if (watched == stack_)
            project = stack_->stack().fields().top;
        // A retired card may still send events, but it is no longer in cards_ and so opens no
        // menu.
        for (ProjectCardView* card : cards_)
            if (watched == card) project = card->card().fields().project;
        if (project) {
            // popup() returns at once, so the filter isn't held up while the menu is open, and
            // project is a copy that doesn't depend on the card staying alive.
            makeMenu(*project, this)->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace corvane
