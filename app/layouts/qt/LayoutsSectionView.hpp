#pragma once

// The panel's Layouts section as widgets: the header with "Add Layout", the
// four-column grid of tiles and the disclosure row, rebuilt from the
// section's logic whenever the model or the panel state changes, and the
// tiles' context menus.

#include "app/layouts/LayoutsSection.hpp"
#include "app/support/Token.hpp"

#include <QWidget>

#include <memory>
#include <vector>

class QGridLayout;
class QMenu;

namespace corvane {

class DisclosureRow;
class LayoutTile;
class PanelSectionHeader;

// Fills the menu with the entries: toggles checkable, submenus nested,
// destructive entries marked.
void addMenuItems(QMenu& menu, const std::vector<LayoutsSection::MenuItem>& items);

class LayoutsSectionView final : public QWidget {
public:
    LayoutsSectionView(AppModel& model, PanelState& state, PanelActions actions, QWidget* parent = nullptr);
    ~LayoutsSectionView() override;

    const std::vector<LayoutTile*>& tiles() const { return tiles_; }
    DisclosureRow* disclosureRow() const { return disclosure_; }
    PanelSectionHeader& header() const { return *header_; }
    // The context menu of a tile, as a right click opens it.
    QMenu* makeMenu(std::size_t tile, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    LayoutsSection section_;
    std::vector<LayoutsSection::Tile> data_;
    PanelSectionHeader* header_;
    QGridLayout* grid_;
    DisclosureRow* disclosure_;
    std::vector<LayoutTile*> tiles_;
    std::vector<Token> tokens_;
};

} // namespace corvane
