#pragma once

// The panel's three window groups on Qt. A WindowGroupSection is one
// collapsible group: its header with the count, then either its chips in a
// wrapping flow or its one-line summary with application icons. The
// WindowGroupsView stacks the three groups, follows the model and the
// panel state, and refreshes the chips by their keys (window number or
// closed entry id) so that a chip under the pointer keeps its hover.

#include "app/panel/WindowGroups.hpp"
#include "app/panel/qt/ChipViews.hpp"
#include "app/panel/qt/PressableStyle.hpp"
#include "app/support/Token.hpp"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace corvane {

class AppModel;
class ChipFlowLayout;
class PanelSectionHeader;
class SpringReveal;

// The collapsed group's summary: up to six icons, the text and a chevron.
class GroupSummaryLine final : public PanelButton {
public:
    GroupSummaryLine(AppIcons& icons, QWidget* parent = nullptr);
    void setLine(const WindowGroups::SummaryLine& line, const QString& summary);
    const WindowGroups::SummaryLine& line() const { return line_; }
    QSize sizeHint() const override;

protected:
    QPainterPath hitShape() const override;
    void paintButton(QPainter& painter) override;

private:
    AppIcons& icons_;
    WindowGroups::SummaryLine line_;
    QString summary_;
};

class WindowGroupSection final : public QWidget {
public:
    WindowGroupSection(ChipContext context, WindowGroups::Disclosure disclosure, QWidget* parent = nullptr);

    // The group as built now, and the chips' own actions.
    void setGroup(const WindowGroups::Group& group,
                  const std::function<WindowChipActions(std::uint32_t)>& windowActions,
                  const ClosedChipActions& closedActions);

    // Whether the chips are wanted (the summary may still be fading out).
    bool isShowingChips() const;
    // The chips and the summary are trading places.
    bool isAnimating() const;
    PanelSectionHeader& header() const { return *header_; }
    GroupSummaryLine& summaryLine() const { return *summary_; }
    QWidget& chipsArea() const { return *chips_; }
    // The chips in order.
    std::vector<ChipBase*> chips() const;
    WindowChipView* windowChip(std::uint32_t number) const;
    ClosedChipView* closedChip(const std::string& id) const;

private:
    void rebuildHeader(const WindowGroups::Group& group);
    template <class View, class Chip, class Make>
    void sync(std::map<std::string, View*>& views, const std::vector<Chip>& chips, Make make);

    ChipContext context_;
    WindowGroups::Disclosure disclosure_;
    QVBoxLayout* layout_;
    PanelSectionHeader* header_ = nullptr;
    std::optional<WindowGroups::Header> shownHeader_;
    std::size_t count_ = 0;
    QWidget* chips_;
    SpringReveal* chipsReveal_;
    ChipFlowLayout* flow_;
    QWidget* summaryBox_;
    SpringReveal* summaryReveal_;
    GroupSummaryLine* summary_;
    std::map<std::string, WindowChipView*> windowViews_;
    std::map<std::string, ClosedChipView*> closedViews_;
    std::vector<ChipBase*> order_;
};

using WindowGroupsSource = WindowGroups::Source;

class WindowGroupsView final : public QWidget {
public:
    WindowGroupsView(ChipContext context, AppModel& model, WindowGroupsSource source,
                     QWidget* parent = nullptr);

    WindowGroupSection& section(WindowGroups::Disclosure group) const;
    const std::array<WindowGroups::Group, 3>& groups() const { return groups_; }
    // Builds the groups from the model and the panel state and updates the
    // chips.
    void refresh();

private:
    void observe();
    // Only the focus, the selection or the expanded groups changed.
    void refocus();
    // Shows groups_.
    void apply();

    ChipContext context_;
    AppModel& model_;
    WindowGroupsSource source_;
    std::array<WindowGroups::Group, 3> groups_;
    std::array<WindowGroupSection*, 3> sections_{};
    std::vector<Token> tokens_;
};

} // namespace corvane
