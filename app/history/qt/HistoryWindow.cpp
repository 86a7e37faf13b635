/*
 * Builds the session-history window and redraws it from the HistoryView. The widgets are made once
 * in the constructor; after that a change of the watched state queues a render(), which reads the
 * view again and fills the toolbar, the sidebar page in use and the detail pane. Input goes the
 * other way: clicks, typing and selection call actions of the view, and their effect shows when
 * the watched state changes. renderPending_ merges redraws that arrive together, and
 * syncingSelection_ keeps a selection made by a redraw from being taken for the user's.
 */
#include "app/history/qt/HistoryWindow.hpp"

#include "app/history/qt/HistoryStyle.hpp"
#include "app/history/qt/HistorySymbols.hpp"
#include "app/history/qt/SessionHeaderBar.hpp"
#include "app/history/qt/SidebarList.hpp"
#include "app/history/qt/TranscriptView.hpp"

#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace corvane {

namespace {

QString qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Sets up what the session list and the result list have in common. The model comes back through
// the reference and is a child of the list, so it lives exactly as long as the list does.
QListView* makeList(QWidget* parent, SidebarModel*& model) {
    auto* list = new QListView(parent);
    model = new SidebarModel(list);
    list->setModel(model);
    list->setItemDelegate(new SidebarDelegate(*list));
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setResizeMode(QListView::Adjust);
    list->setMouseTracking(true);
    list->setAttribute(Qt::WA_Hover);
    list->setStyleSheet("QListView { background: transparent; }");
    return list;
}

} // namespace

HistoryWindow::HistoryWindow(HistoryView& view, QWidget* parent) : QWidget(parent), view_(view) {
    auto* toolbar = new QToolBar(this);
    makeToolbar(*toolbar);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->addWidget(makeSidebar());
    splitter_->addWidget(makeDetail());
    // Neither pane can be dragged shut, and with the stretch on pane 1 alone, extra width of the
    // window goes to the detail.
    splitter_->setCollapsible(0, false);
    splitter_->setCollapsible(1, false);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({static_cast<int>(HistoryView::sidebarIdealWidth), 680});

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(toolbar);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    rule->setStyleSheet("color: palette(mid);");
    column->addWidget(rule);
    column->addWidget(splitter_, 1);

    // render() touches widgets from all the make functions, so it has to come after them. The
    // observers only queue a redraw; the direct call fills the window before it is first shown.
    watch();
    render();
}

// The members go before the QWidget base deletes the child widgets, so the tokens in watches_ are
// destroyed while the widgets still exist.
HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::makeToolbar(QToolBar& toolbar) {
    toolbar.setMovable(false);
    toolbar.setFloatable(false);
    toolbar.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The empty widget takes up the free width and so pushes the buttons to the far end of the
    // toolbar.
    auto* spacer = new QWidget(&toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar.addWidget(spacer);

    pause_ = new QToolButton(&toolbar);
    pause_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(pause_, &QToolButton::clicked, this, [this] { view_.togglePause(); });
    // addWidget() returns the action that wraps the button, so the object name belongs to that
    // action and not to the button.
    toolbar.addWidget(pause_)->setObjectName("pauseAction");

    // A push button draws its menu arrow beside the label, where a tool
    // button squeezes it into a corner.
    delete_ = new QPushButton(&toolbar);
    delete_->setFlat(true);
    delete_->setText(qstring(HistoryView::deleteMenu.title));
    delete_->setToolTip(qstring(HistoryView::deleteMenu.help));
    delete_->setIcon(HistorySymbols::icon(HistoryView::deleteMenu.symbol, palette().color(QPalette::ButtonText)));
    auto* menu = new QMenu(delete_);
    for (const auto& item : HistoryView::deleteItems()) {
        // Copied into the lambda by value, because the item is gone when the loop ends and the
        // menu entry is used much later.
        const auto range = item.range;
        menu->addAction(qstring(item.title), this, [this, range] { view_.deleteHistory(range); });
    }
    delete_->setMenu(menu);
    toolbar.addWidget(delete_);
}

QWidget* HistoryWindow::makeSidebar() {
    auto* sidebar = new QWidget(this);
    sidebar->setMinimumWidth(static_cast<int>(HistoryView::sidebarMinimumWidth));
    sidebar->setMaximumWidth(static_cast<int>(HistoryView::sidebarMaximumWidth));
    // Without the filled background the tinted Window colour set below would not be painted.
    sidebar->setAutoFillBackground(true);
    QPalette tinted = sidebar->palette();
    // A factor of 104 divides the brightness by 1.04, just enough to set the sidebar off from the
    // detail.
    tinted.setColor(QPalette::Window, tinted.color(QPalette::Window).darker(104));
    sidebar->setPalette(tinted);

    search_ = new QLineEdit(sidebar);
    search_->setPlaceholderText(qstring(HistoryView::searchPrompt));
    search_->setClearButtonEnabled(true);
    search_->addAction(HistorySymbols::icon("magnifyingglass", HistoryStyle::secondary(palette()), 14),
                       QLineEdit::LeadingPosition);
    // textEdited is not emitted by setText(), so writing the query into the field in
    // renderSidebar() does not send it back to the view.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { view_.setQuery(text.toStdString()); });

    sessionList_ = makeList(sidebar, sessionModel_);
    sessionList_->setSelectionMode(QAbstractItemView::SingleSelection);
    sessionList_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Key presses go to the focused list, not to this window, so the Delete key has to be caught
    // by a filter on the list.
    sessionList_->installEventFilter(this);
    // The selection model belongs to the model set in makeList(). Setting another model on the
    // list would create a new one, and this connection would not follow.
    connect(sessionList_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { sessionSelected(); });
    connect(sessionList_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { showSessionMenu(position); });

    searchList_ = makeList(sidebar, searchModel_);
    searchList_->setSelectionMode(QAbstractItemView::NoSelection);
    // Results are acted on by click and never stay selected, so a click on the same hit picks it
    // again. A row that carries no hit does nothing.
    connect(searchList_, &QListView::clicked, this, [this](const QModelIndex& index) {
        const SidebarRow* row = searchModel_->row(index.row());
        if (row != nullptr && row->hit) view_.pickHit(*row->hit);
    });

    sidebarStack_ = new QStackedWidget(sidebar);
    sidebarStack_->addWidget(sessionList_);
    sidebarStack_->addWidget(searchList_);
    sidebarStack_->addWidget(makeEmptyState());

    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(6);
    auto* field = new QHBoxLayout;
    field->setContentsMargins(10, 0, 10, 0);
    field->addWidget(search_);
    column->addLayout(field);
    column->addWidget(sidebarStack_, 1);
    return sidebar;
}

// Builds the page with its texts still blank; renderSidebar() fills it in and decides whether the
// button and the error line are shown.
QWidget* HistoryWindow::makeEmptyState() {
    emptyState_ = new QWidget(this);
    emptySymbol_ = new QLabel(emptyState_);
    emptySymbol_->setAlignment(Qt::AlignCenter);
    emptyHeadline_ = new QLabel(emptyState_);
    emptyHeadline_->setFont(HistoryStyle::font(13, QFont::DemiBold));
    emptyHeadline_->setAlignment(Qt::AlignCenter);
    emptyMessage_ = new QLabel(emptyState_);
    emptyMessage_->setWordWrap(true);
    emptyMessage_->setAlignment(Qt::AlignCenter);
    QPalette faded = emptyMessage_->palette();
    faded.setColor(QPalette::WindowText, HistoryStyle::secondary(palette()));
    emptyMessage_->setPalette(faded);
    turnOn_ = new QPushButton(qstring(HistoryView::turnOnTitle), emptyState_);
    turnOn_->setMinimumHeight(30);
    connect(turnOn_, &QPushButton::clicked, this, [this] { view_.turnOn(); });

    auto* column = new QVBoxLayout(emptyState_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    // The stretches at both ends keep the block centred vertically, whichever of its optional
    // parts are hidden.
    column->addStretch(1);
    column->addWidget(emptySymbol_);
    column->addWidget(emptyHeadline_);
    column->addWidget(emptyMessage_);
    column->addWidget(turnOn_, 0, Qt::AlignHCenter);
    column->addWidget(makeEmptyError(emptyState_));
    column->addStretch(1);
    return emptyState_;
}

// The symbol and the red text of the settings section's error line; the text
// wraps beside the symbol, which stays at its first line.
QWidget* HistoryWindow::makeEmptyError(QWidget* parent) {
    // The whole line sits in one widget, so a single setVisible() takes away the symbol, the text
    // and their margin together.
    emptyError_ = new QWidget(parent);
    emptyErrorIcon_ = new QLabel(emptyError_);
    emptyErrorText_ = new QLabel(emptyError_);
    emptyErrorText_->setFont(HistoryStyle::font(12));
    emptyErrorText_->setWordWrap(true);
    emptyErrorText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette red = emptyErrorText_->palette();
    red.setColor(QPalette::WindowText, HistoryStyle::red());
    emptyErrorText_->setPalette(red);
    auto* row = new QHBoxLayout(emptyError_);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(6);
    row->addWidget(emptyErrorIcon_, 0, Qt::AlignTop);
    row->addWidget(emptyErrorText_, 1);
    return emptyError_;
}

QWidget* HistoryWindow::makeDetail() {
    detailStack_ = new QStackedWidget(this);
    placeholder_ = new QLabel(detailStack_);
    placeholder_->setAlignment(Qt::AlignCenter);
    QPalette faded = placeholder_->palette();
    faded.setColor(QPalette::WindowText, HistoryStyle::secondary(palette()));
    placeholder_->setPalette(faded);
    placeholder_->setAutoFillBackground(true);
    QPalette base = placeholder_->palette();
    // The panes paint their Window role, so it is given the Base colour, the one that item views
    // and text fields have behind their text.
    base.setColor(QPalette::Window, base.color(QPalette::Base));
    placeholder_->setPalette(base);

    auto* content = new QWidget(detailStack_);
    content->setAutoFillBackground(true);
    content->setPalette(base);
    header_ = new SessionHeaderBar(view_, content);
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet("color: palette(midlight);");
    transcript_ = new TranscriptView(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(divider);
    column->addWidget(transcript_, 1);

    detailStack_->addWidget(placeholder_);
    // This has to stay the second page: content is not kept in a member, and renderDetail()
    // reaches it by index 1.
    detailStack_->addWidget(content);
    return detailStack_;
}

// One generic callback serves all these values. It ignores what it is passed, since render() reads
// the current state from the view anyway. State that a render function comes to depend on needs a
// line here, or its changes are not drawn until something else changes.
void HistoryWindow::watch() {
    HistoryViewModel& vm = view_.viewModel();
    const auto later = [this](const auto&) { scheduleRender(); };
    watches_.push_back(vm.sessions().observe(later));
    watches_.push_back(vm.query().observe(later));
    watches_.push_back(vm.hits().observe(later));
    watches_.push_back(vm.searchGaveUp().observe(later));
    watches_.push_back(vm.selection().observe(later));
    watches_.push_back(vm.selected().observe(later));
    watches_.push_back(vm.lines().observe(later));
    watches_.push_back(vm.focusSeq().observe(later));
    watches_.push_back(vm.isExporting().observe(later));
    watches_.push_back(view_.history().isEnabled().observe(later));
    watches_.push_back(view_.history().isPaused().observe(later));
    watches_.push_back(view_.history().lastError().observe(later));
    watches_.push_back(view_.history().unavailable().observe(later));
}

// Queues a redraw for the next turn of the event loop unless one is waiting. If the sessions, the
// selection and the lines change in one handler, the first change starts the timer and the other
// two return here.
void HistoryWindow::scheduleRender() {
    if (renderPending_) return;
    renderPending_ = true;
    // Passing this as the context drops the call if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // The flag is down if renderNow() has drawn in the meantime, and then there is nothing
        // left to do. If another change came after that, it raised the flag again; this timer
        // draws it and the later timer finds the flag down.
        if (renderPending_) render();
    });
}

void HistoryWindow::renderNow() {
    render();
}

void HistoryWindow::render() {
    // Lowered before drawing, so that a change made while drawing queues a further redraw instead
    // of being lost.
    renderPending_ = false;
    renderToolbar();
    renderSidebar();
    renderDetail();
}

void HistoryWindow::renderToolbar() {
    const auto pause = view_.pauseButton();
    pause_->setVisible(pause.has_value());
    if (!pause) return;
    pause_->setText(qstring(pause->title));
    pause_->setToolTip(qstring(pause->help));
    pause_->setIcon(HistorySymbols::icon(pause->symbol, palette().color(QPalette::ButtonText)));
}

void HistoryWindow::renderSidebar() {
    const std::string& query = view_.viewModel().query().get();
    // The field is written only when it differs, because setText() moves the cursor to the end and
    // would disturb someone typing in the middle of the query.
    if (search_->text().toStdString() != query) search_->setText(QString::fromStdString(query));

    // Only the page about to be shown is filled. The other two keep their earlier content until
    // the view asks for them again.
    switch (view_.sidebar()) {
    case HistoryView::Sidebar::sessionList: {
        std::vector<SidebarRow> rows;
        for (const auto& group : view_.groupedByDay()) {
            rows.push_back(SidebarRow::header(group.title));
            for (const HistorySession& session : group.sessions) rows.push_back(SidebarRow::of(view_.row(session)));
        }
        // Filling the list and setting its selection can emit selectionChanged. While the flag is
        // up sessionSelected() ignores it; otherwise a redraw would call select() on the view as
        // if the user had clicked.
        syncingSelection_ = true;
        sessionModel_->setRows(std::move(rows));
        const auto selection = view_.viewModel().selection().get();
        // A row of -1 stands for no selection, and a negative row clears the highlight in the
        // list.
        const int row = selection ? sessionModel_->rowOfSession(*selection) : -1;
        if (row < 0) {
            sessionList_->clearSelection();
        } else if (!sessionList_->selectionModel()->isRowSelected(row, {})) {
            // Reached only when the row is not selected yet. A redraw that finds it selected
            // leaves the scroll position where the user put it.
            sessionList_->setCurrentIndex(sessionModel_->index(row));
            sessionList_->scrollTo(sessionModel_->index(row));
        }
        syncingSelection_ = false;
        sidebarStack_->setCurrentWidget(sessionList_);
        break;
    }
    case HistoryView::Sidebar::searchResults: {
        std::vector<SidebarRow> rows;
        // The note, if there is one, becomes the first row, above the groups of hits.
        if (auto note = view_.searchNote()) rows.push_back(SidebarRow::note(std::move(*note)));
        for (const auto& group : view_.hitsBySession()) {
            rows.push_back(SidebarRow::header(view_.hitGroupTitle(group.session)));
            for (const SearchHit& hit : group.hits) rows.push_back(SidebarRow::of(hit));
        }
        searchModel_->setRows(std::move(rows));
        sidebarStack_->setCurrentWidget(searchList_);
        break;
    }
    case HistoryView::Sidebar::emptyState: {
        const HistoryView::EmptyState empty = view_.emptyState();
        emptySymbol_->setPixmap(
            HistorySymbols::pixmap(empty.symbol, HistoryStyle::secondary(palette()), 30, devicePixelRatioF()));
        emptyHeadline_->setText(qstring(empty.headline));
        emptyMessage_->setText(qstring(empty.message));
        turnOn_->setVisible(empty.offersTurnOn);
        emptyError_->setVisible(empty.error.has_value());
        // The symbol and text are set only when there is an error. Without one they keep their old
        // content, out of sight in the hidden line.
        if (empty.error) {
            emptyErrorIcon_->setPixmap(HistorySymbols::pixmap(HistoryView::errorSymbol, HistoryStyle::red(),
                                                              14, devicePixelRatioF()));
            emptyErrorText_->setText(qstring(*empty.error));
        }
        sidebarStack_->setCurrentWidget(emptyState_);
        break;
    }
    }
}

void HistoryWindow::renderDetail() {
    // A placeholder takes the place of the whole detail. The header and transcript behind it are
    // not updated until it goes away.
    if (const auto placeholder = view_.detailPlaceholder()) {
        placeholder_->setText(qstring(*placeholder));
        detailStack_->setCurrentWidget(placeholder_);
        return;
    }
    detailStack_->setCurrentIndex(1);
    // If the view gives no header, the bar goes on showing what it was last given.
    if (const auto header = view_.header()) header_->render(*header);
    transcript_->update(view_.transcript());
}

void HistoryWindow::sessionSelected() {
    // Only a selection made by the user goes on to the view; one made by renderSidebar() came from
    // there.
    if (syncingSelection_) return;
    const QModelIndexList chosen = sessionList_->selectionModel()->selectedRows();
    // An emptied selection is not passed on, so the view keeps the session it has.
    if (chosen.isEmpty()) return;
    const SidebarRow* row = sessionModel_->row(chosen.front().row());
    if (row != nullptr && row->session) view_.select(row->session->id);
}

// Searches the current sessions one by one and gives null if the id is not among them. The pointer
// leads into the list held by the view model, so use it at once and do not keep it across a change
// of the sessions.
const HistorySession* HistoryWindow::session(std::int64_t id) const {
    for (const HistorySession& session : view_.viewModel().sessions().get()) {
        if (session.id == id) return &session;
    }
    return nullptr;
}

void HistoryWindow::showSessionMenu(const QPoint& position) {
    // The position is in viewport coordinates, as indexAt() expects. Over empty space the index is
    // invalid and its row is -1.
    const SidebarRow* row = sessionModel_->row(sessionList_->indexAt(position).row());
    if (row == nullptr || !row->session) return;
    // The id is kept instead of the row or the session, because a redraw can replace the rows
    // while the menu is open. The session is looked up again when the entry is chosen, and if it
    // has gone by then nothing happens.
    const std::int64_t id = row->session->id;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(qstring(HistoryView::deleteSessionTitle), this, [this, id] {
        if (const HistorySession* found = session(id)) view_.confirmDelete(*found);
    });
    // popup() returns at once, so the menu has to outlive this function; it deletes itself when it
    // closes.
    menu->popup(sessionList_->viewport()->mapToGlobal(position));
}

bool HistoryWindow::event(QEvent* event) {
    // Back from a terminal where the history folder was fixed, say.
    if (event->type() == QEvent::WindowActivate && isVisible()) view_.cameForward();
    // The activation is only observed here, and the base class still handles the event.
    return QWidget::event(event);
}

bool HistoryWindow::eventFilter(QObject* watched, QEvent* event) {
    // The Delete command of the list: Delete or Backspace on the focused list.
    if (watched == sessionList_ && event->type() == QEvent::KeyPress) {
        // Modifiers are not looked at, so Shift+Delete counts as well.
        const auto key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            view_.deleteCommand();
            // Returning true ends the key press here, and the list does not handle it too.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace corvane
