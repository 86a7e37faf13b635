/*
 * Shows the three window groups and keeps them in step with the model and the panel state. A model
 * change or a rename in place goes through refresh, which builds groups_ anew; a change of focus,
 * selection or expansion goes through refocus, which updates groups_ as it stands. Both end in
 * apply, which hands each section its group. The section then matches chip widgets to chips by
 * payload and reveals either the chips or the summary line. Clicks write to the panel state, and
 * its observers bring the change back here.
 */
#include "app/panel/qt/WindowGroupViews.hpp"

#include "app/model/AppModel.hpp"
#include "app/panel/PanelController.hpp"
#include "app/panel/qt/AppIconViews.hpp"
#include "app/panel/qt/ChipFlowLayout.hpp"
#include "app/panel/qt/PanelMotion.hpp"
#include "app/panel/qt/SectionControls.hpp"
#include "app/panel/qt/SymbolIcons.hpp"
#include "app/panel/qt/Theme.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

using Disclosure = WindowGroups::Disclosure;

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QColor tint(Disclosure group) {
    switch (group) {
    case Disclosure::available:
        return SectionTint::available();
    case Disclosure::windows:
        return SectionTint::open();
    case Disclosure::closed:
        return SectionTint::closed();
    case Disclosure::projects:
        return SectionTint::projects();
    case Disclosure::layouts:
        return SectionTint::layouts();
    }
    return SectionTint::open();
}

// The place of a group in sections_, and so in groups_, since apply pairs the two arrays by index.
// Projects and layouts have no section here and would also give 2.
std::size_t indexOf(Disclosure group) {
    switch (group) {
    case Disclosure::available:
        return 0;
    case Disclosure::windows:
        return 1;
    default:
        return 2;
    }
}

constexpr double summaryIconSize = 15;

} // namespace

// ---- GroupSummaryLine ----

GroupSummaryLine::GroupSummaryLine(AppIcons& icons, QWidget* parent) : PanelButton(parent), icons_(icons) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(28);
}

void GroupSummaryLine::setLine(const WindowGroups::SummaryLine& line, const QString& summary) {
    // setGroup calls this on every pass, even when only the pointer moved, so an unchanged line
    // returns before a repaint is asked for.
    if (line == line_ && summary == summary_) return;
    line_ = line;
    summary_ = summary;
    setEnabled(line.isEnabled);
    setAccessibleName(qs(line.accessibilityLabel));
    update();
}

QSize GroupSummaryLine::sizeHint() const {
    return QSize(200, 28);
}

QPainterPath GroupSummaryLine::hitShape() const {
    // Uses the same radius as the fill in paintButton; change both together.
    return Theme::roundedRect(QRectF(rect()), 9);
}

void GroupSummaryLine::paintButton(QPainter& painter) {
    const QRectF bounds(rect());
    painter.fillPath(Theme::roundedRect(bounds, 9), Theme::color(line_.fill));
    double x = 9;
    if (!line_.iconBundleIDs.empty()) {
        for (const auto& bundleID : line_.iconBundleIDs) {
            IconPainting::paint(
                painter, QRectF(x, (bounds.height() - summaryIconSize) / 2, summaryIconSize, summaryIconSize),
                icons_.forBundleID(bundleID));
            // Each icon starts 12 after the one before while being 15 wide, so it covers the last
            // 3 of its neighbour.
            x += summaryIconSize - 3;
        }
        // Takes back the last overlap and adds a gap of 8. Two icons start at 9 and 21, the second
        // ends at 36, and the text begins at 44.
        x += 3 + 8;
    }
    const double chevron = line_.showsChevron ? SymbolIcons::side(8) : 0;
    painter.setFont(Theme::font(12));
    painter.setPen(Theme::color(line_.text));
    const double textRight = bounds.width() - 9 - (chevron > 0 ? chevron + 8 : 0);
    // Measured with the painter's font, so the font must be set before this line for the cut to
    // match what is drawn.
    const QString shown = QFontMetricsF(painter.font()).elidedText(summary_, Qt::ElideRight, textRight - x);
    painter.drawText(QRectF(x, 0, textRight - x, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (line_.showsChevron)
        SymbolIcons::paint(
            painter, "chevron.down",
            QRectF(bounds.width() - 9 - chevron, (bounds.height() - chevron) / 2, chevron, chevron), 8,
            Theme::tertiary());
}

// ---- WindowGroupSection ----

WindowGroupSection::WindowGroupSection(ChipContext context, Disclosure disclosure, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), disclosure_(disclosure) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, static_cast<int>(WindowGroups::topPadding(disclosure)), 0, 0);
    layout_->setSpacing(0);

    chips_ = new QWidget(this);
    flow_ = new ChipFlowLayout(6, 6);
    auto* padded = new QVBoxLayout(chips_);
    padded->setContentsMargins(14, 4, 14, 0); // room for the selection marks above the first row
    padded->addLayout(flow_);
    // The chips and the summary line trade places with a fade on the panel
    // spring when the expansion change is animated.
    chipsReveal_ = new SpringReveal(chips_, this);
    layout_->addWidget(chipsReveal_);

    summaryBox_ = new QWidget(this);
    auto* summaryPadding = new QVBoxLayout(summaryBox_);
    summaryPadding->setContentsMargins(12, 0, 12, 0);
    summary_ = new GroupSummaryLine(context_.icons, summaryBox_);
    // The callbacks read count_ when they run, not when they are made, so they use the count of
    // the latest setGroup.
    summary_->onHover = [this](bool inside) {
        WindowGroups::hoverSummary(context_.controller.state(), disclosure_, count_, inside);
    };
    connect(summary_, &QAbstractButton::clicked, this,
            [this] { WindowGroups::clickSummary(context_.controller.state(), disclosure_, count_); });
    summaryPadding->addWidget(summary_);
    summaryReveal_ = new SpringReveal(summaryBox_, this);
    layout_->addWidget(summaryReveal_);
}

// Does the least that shows the new header: nothing if it is equal, a turn of the chevron if only
// the disclosure differs, otherwise a new widget. The icon and title are read only when a new
// widget is made.
void WindowGroupSection::rebuildHeader(const WindowGroups::Group& group) {
    const auto header = WindowGroups::header(group, context_.controller.state().expanded.get());
    if (header_ && shownHeader_ == header) return;
    if (header_ && shownHeader_ && shownHeader_->trailing == header.trailing && shownHeader_->disclosure &&
        header.disclosure) {
        // Only expanded or collapsed: the chevron turns with the chips.
        shownHeader_ = header;
        // The widget is kept here, as a new one would have no earlier angle to turn from.
        header_->setExpanded(*header.disclosure, context_.controller.state().inSpring());
        return;
    }
    shownHeader_ = header;
    PanelSectionHeader::Fields fields;
    fields.icon = qs(group.icon);
    fields.title = qs(group.title);
    fields.tint = tint(disclosure_);
    if (header.trailing) fields.trailing = qs(*header.trailing);
    fields.disclosure = header.disclosure;
    fields.onToggle = [this] { WindowGroups::toggle(context_.controller.state(), disclosure_); };
    auto* fresh = new PanelSectionHeader(std::move(fields), this);
    if (header_) {
        // replaceWidget hands the old layout item to the caller, hence the delete. The old header
        // itself goes later, because its own toggle may be what led here and its handler may still
        // be running.
        delete layout_->replaceWidget(header_, fresh); // the old header's layout item
        header_->deleteLater();
    } else {
        // The constructor has already added the two reveals, so the first header goes in above
        // them.
        layout_->insertWidget(0, fresh);
    }
    header_ = fresh;
}

// Matches widgets to chips by payload and sets order_. Widgets still wanted move from views to
// kept; what is left in views has no chip any more. With views a and b and chips b, c, b, the
// widget b is reused, c is made, the second b is skipped and a is removed, so order_ is b, c.
template <class View, class Chip, class Make>
void WindowGroupSection::sync(std::map<std::string, View*>& views, const std::vector<Chip>& chips,
                              Make make) {
    std::map<std::string, View*> kept;
    order_.clear();
    for (const Chip& chip : chips) {
        View* view = nullptr;
        if (const auto found = views.find(chip.payload); found != views.end()) {
            view = found->second;
            views.erase(found);
            view->setChip(chip);
        } else if (!kept.contains(chip.payload)) {
            // A reused key has already left views, so only kept can tell a repeat from a new chip.
            view = make(chip);
        }
        if (!view) continue; // a repeated key: one chip
        kept.emplace(chip.payload, view);
        order_.push_back(view);
    }
    for (auto& [key, view] : views) {
        // Hidden at once because deleteLater waits for the event loop. A direct delete could
        // destroy a chip whose own click caused this update.
        view->hide();
        view->deleteLater();
    }
    views = std::move(kept);
}

void WindowGroupSection::setGroup(const WindowGroups::Group& group,
                                  const std::function<WindowChipActions(std::uint32_t)>& windowActions,
                                  const ClosedChipActions& closedActions) {
    count_ = group.count;
    rebuildHeader(group);
    const PanelState& state = context_.controller.state();
    // The count matters too: an empty group shows its summary even while the state calls it
    // expanded.
    const bool expanded = WindowGroups::isExpanded(state.expanded.get(), disclosure_, group.count);
    if (disclosure_ == Disclosure::closed) {
        // The maker runs only for new payloads. A reused chip gets new data through setChip but
        // keeps the actions from its creation, so those must look up changing state when they run.
        sync(closedViews_, group.closed, [&](const WindowChips::ClosedChip& chip) {
            auto* view = new ClosedChipView(context_, chip, closedActions, chips_);
            return view;
        });
    } else {
        sync(windowViews_, group.windows, [&](const WindowChips::WindowChip& chip) {
            auto* view = new WindowChipView(context_, chip, windowActions(chip.window.windowID), chips_);
            return view;
        });
    }
    // Handed over after sync, so the flow takes the new order and lets go of the removed chips.
    std::vector<QWidget*> widgets(order_.begin(), order_.end());
    flow_->setWidgets(widgets);
    for (QWidget* widget : widgets)
        widget->show();
    // The state tells whether this change happens inside a spring; both reveals get the same
    // answer so that they move together.
    const bool animated = state.inSpring();
    chipsReveal_->setRevealed(expanded, animated);
    summaryReveal_->setRevealed(!expanded, animated);
    // Updated even while hidden, so that the line is current when it fades in.
    summary_->setLine(WindowGroups::summaryLine(group, state.focused.get()), qs(group.summary));
}

bool WindowGroupSection::isShowingChips() const {
    return chipsReveal_->isRevealing();
}

bool WindowGroupSection::isAnimating() const {
    return chipsReveal_->isAnimating() || summaryReveal_->isAnimating();
}

std::vector<ChipBase*> WindowGroupSection::chips() const {
    return order_;
}

// Null when this section has no chip for the window, as in the closed group, whose windowViews_
// stays empty.
WindowChipView* WindowGroupSection::windowChip(std::uint32_t number) const {
    const auto found = windowViews_.find(WindowChips::windowPayload(number));
    return found == windowViews_.end() ? nullptr : found->second;
}

ClosedChipView* WindowGroupSection::closedChip(const std::string& id) const {
    const auto found = closedViews_.find(WindowChips::closedPayload(id));
    return found == closedViews_.end() ? nullptr : found->second;
}

// ---- WindowGroupsView ----

WindowGroupsView::WindowGroupsView(ChipContext context, AppModel& model, WindowGroupsSource source,
                                   QWidget* parent)
    : QWidget(parent), context_(std::move(context)), model_(model), source_(std::move(source)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (const auto group : {Disclosure::available, Disclosure::windows, Disclosure::closed}) {
        auto* section = new WindowGroupSection(context_, group, this);
        sections_[indexOf(group)] = section;
        stack->addWidget(section);
    }
    // The sections must all exist by now, since apply uses each of them.
    refresh();
    observe();
}

WindowGroupSection& WindowGroupsView::section(Disclosure group) const {
    return *sections_[indexOf(group)];
}

void WindowGroupsView::observe() {
    const auto any = [this](const auto&) { refresh(); };
    tokens_.push_back(model_.windows().observe(any));
    tokens_.push_back(model_.projectLibrary().observe(any));
    tokens_.push_back(model_.projectBindings().observe(any));
    tokens_.push_back(model_.recentlyClosed().observe(any));
    tokens_.push_back(model_.windowNames().observe(any));
    tokens_.push_back(model_.reopening().observe(any));
    PanelState& state = context_.controller.state();
    // The pointer moving over the chips changes only the focus: the chips
    // are restyled, the model is not read again.
    const auto restyle = [this](const auto&) { refocus(); };
    tokens_.push_back(state.focused.observe(restyle));
    tokens_.push_back(state.selection.observe(restyle));
    // Unlike the other panel state, an edit that starts or ends rebuilds the groups from the
    // model.
    tokens_.push_back(state.inlineEdit.observe(any));
    tokens_.push_back(state.expanded.observe(restyle));
}

void WindowGroupsView::refocus() {
    // Changes the chips' state in groups_ without asking the source for its sections. The
    // expansion needs nothing here, as each section reads it in setGroup.
    WindowGroups::refocus(groups_, context_.controller.state());
    apply();
}

void WindowGroupsView::refresh() {
    const WindowSections sections = source_.sections();
    PanelState& state = context_.controller.state();
    groups_ = WindowGroups::build(
        WindowGroups::Inputs{sections, model_.windows().get(), model_.projectLibrary().get().projects,
                             model_.reopening().get(), state, source_.displayName, source_.customName});
    apply();
}

void WindowGroupsView::apply() {
    // The chips keep the returned actions after this call, so the window number is captured by
    // value, while the state is a reference into the controller, which must outlive the chips.
    const auto windowActions = [this](std::uint32_t number) {
        PanelState& state = context_.controller.state();
        return WindowChipActions{
            .rename = [&state, number] { WindowChips::startRename(state, number); },
            .commit =
                [this, number](const std::string& text) {
                    WindowChips::commitRename(context_.controller.state(), number, text, source_.rename);
                },
            .close =
                [this, number] {
                    if (source_.close) source_.close(number);
                },
        };
    };
    const ClosedChipActions closedActions{source_.forget, source_.clearAll};
    for (std::size_t i = 0; i < groups_.size(); ++i)
        sections_[i]->setGroup(groups_[i], windowActions, closedActions);
}

} // namespace corvane
