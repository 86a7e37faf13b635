/*
 * Keeps a header, a grid of layout tiles and a disclosure row in step with the model and the panel
 * state. Each observed change leads to `refresh`, which reads the tiles again from `section_` and
 * either updates the existing widgets or builds new ones. Clicks, edits, hovers and menus go back
 * to `section_`, so the widgets hold no logic of their own. `data_` and `tiles_` run in parallel:
 * the same index means the same layout in both, and the context menu relies on that.
 */
#include "app/layouts/qt/LayoutsSectionView.hpp"

#include "app/layouts/qt/LayoutViews.hpp"
#include "app/model/AppModel.hpp"
#include "app/panel/qt/SectionControls.hpp"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QMenu>

namespace corvane {

void addMenuItems(QMenu& menu, const std::vector<LayoutsSection::MenuItem>& items) {
    using Kind = LayoutsSection::MenuItem::Kind;
    for (const auto& item : items) {
        switch (item.kind) {
        case Kind::separator:
            menu.addSeparator();
            break;
        case Kind::submenu:
            // A submenu is filled by the same function, so entries may nest to any depth.
            addMenuItems(*menu.addMenu(QString::fromStdString(item.title)), item.children);
            break;
        case Kind::action:
        case Kind::toggle: {
            QAction* action = menu.addAction(QString::fromStdString(item.title));
            if (item.kind == Kind::toggle) {
                action->setCheckable(true);
                action->setChecked(item.checked);
            }
            // `QAction` has no role for this, so the mark travels as a dynamic property.
            if (item.destructive) action->setProperty("destructive", true);
            // The callback is copied into the connection because the menu outlives the list of
            // items, which in `makeMenu` is a local. An entry without a callback can be chosen and
            // does nothing.
            QObject::connect(action, &QAction::triggered, action, [run = item.action] {
                if (run) run();
            });
            break;
        }
        }
    }
}

LayoutsSectionView::LayoutsSectionView(AppModel& model, PanelState& state, PanelActions actions, QWidget* parent)
    : QWidget(parent), section_(model, state, std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new PanelSectionHeader({.icon = LayoutsSection::symbol,
                                      .title = LayoutsSection::title,
                                      .tint = SectionTint::layouts(),
                                      .addLabel = QString(LayoutsSection::addLabel),
                                      .onAdd = [this] { section_.add(); }},
                                     this);
    column->addWidget(header_);
    auto* gridHolder = new QWidget(this);
    grid_ = new QGridLayout(gridHolder);
    grid_->setContentsMargins(10, 0, 10, 0);
    grid_->setHorizontalSpacing(4);
    grid_->setVerticalSpacing(4);
    // Equal stretch gives the columns equal shares of the width, even when the last ones are
    // empty.
    for (int c = 0; c < LayoutsSection::columns; ++c) grid_->setColumnStretch(c, 1);
    column->addWidget(gridHolder);
    disclosure_ = new DisclosureRow("", false, false, [this] { section_.toggleDisclosure(); }, this);
    // The panel state is captured by reference, so it has to outlive this view.
    disclosure_->onHover = [this, &state](bool inside) {
        state.hover(PanelState::Item::disclosure(PanelState::Disclosure::layouts), inside);
    };
    auto* disclosureRow = new QHBoxLayout;
    disclosureRow->setContentsMargins(12, 2, 12, 0);
    disclosureRow->addWidget(disclosure_);
    column->addLayout(disclosureRow);

    // Takes whatever value an observed source passes and ignores it, since `refresh` reads
    // everything anew.
    const auto changed = [this](const auto&) { refresh(); };
    tokens_.push_back(model.library().observe(changed));
    tokens_.push_back(model.settings().observe(changed));
    tokens_.push_back(model.projectLibrary().observe(changed));
    tokens_.push_back(model.windows().observe(changed));
    tokens_.push_back(state.expanded.observe(changed));
    tokens_.push_back(state.focused.observe(changed));
    // Comes last because `refresh` uses the grid and the disclosure row, which have to exist by
    // then.
    refresh();
}

LayoutsSectionView::~LayoutsSectionView() = default;

void LayoutsSectionView::refresh() {
    data_ = section_.tiles();
    const auto fields = [](const LayoutsSection::Tile& tile) {
        return LayoutTile::Fields{QString::fromStdString(tile.title), tile.frames,
                                  tile.hotkey ? std::optional(QString::fromStdString(*tile.hotkey)) : std::nullopt,
                                  tile.focused, QString::fromStdString(tile.dragPayload)};
    };
    // Tiles are kept while the same layouts are shown, so hover survives a
    // change of focus or of a title.
    bool same = tiles_.size() == data_.size();
    for (std::size_t i = 0; same && i < data_.size(); ++i)
        same = tiles_[i]->property("item").toString() == QString::number(data_[i].item.hash());
    if (same) {
        for (std::size_t i = 0; i < data_.size(); ++i) tiles_[i]->set(fields(data_[i]));
    } else {
        // A tile may be running the click that led here.
        for (LayoutTile* tile : tiles_) {
            // Deletion waits for the event loop, so the old tile is hidden and taken out of the
            // grid now. Otherwise it would still show in the cell its successor gets.
            tile->hide();
            grid_->removeWidget(tile);
            tile->deleteLater();
        }
        tiles_.clear();
        for (std::size_t i = 0; i < data_.size(); ++i) {
            const auto& tile = data_[i];
            // The data is copied before acting: acting may refresh it.
            const auto find = [this](const PanelState::Item& item) -> std::optional<LayoutsSection::Tile> {
                for (const auto& t : data_)
                    if (t.item == item) return t;
                return std::nullopt;
            };
            auto* view = new LayoutTile(
                fields(tile),
                [this, find, item = tile.item] {
                    if (const auto t = find(item)) section_.click(*t);
                },
                tile.editable ? std::function<void()>([this, find, item = tile.item] {
                    if (const auto t = find(item)) section_.edit(*t);
                })
                              : std::function<void()>());
            // The next refresh compares this property to decide whether the tile can stay.
            view->setProperty("item", QString::number(tile.item.hash()));
            // The index stays right without updates, since tiles change position only by being
            // built again.
            view->setProperty("index", static_cast<qulonglong>(i));
            // This replaces the callback the tile set for itself, so the pencil's visibility has
            // to be handled here as well.
            view->onHover = [this, view, item = tile.item](bool inside) {
                section_.hover(item, inside);
                if (view->editButton()) view->editButton()->setVisible(view->isHovering());
            };
            view->installEventFilter(this);
            // Fills row by row: with four columns, index 5 lands in row 1, column 1, both counted
            // from 0.
            grid_->addWidget(view, static_cast<int>(i) / LayoutsSection::columns,
                             static_cast<int>(i) % LayoutsSection::columns);
            tiles_.push_back(view);
        }
    }
    const auto disclosure = section_.disclosure();
    disclosure_->setVisible(disclosure.has_value());
    if (disclosure) {
        disclosure_->set(QString::fromStdString(disclosure->title),
                         disclosure->expanded, disclosure->focused);
    }
}

// Gives null for an index past the end or a tile without entries. The menu deletes itself when it
// closes, so a caller that shows it must not delete it afterwards.
QMenu* LayoutsSectionView::makeMenu(std::size_t tile, QWidget* parent) {
    if (tile >= data_.size()) return nullptr;
    const auto items = section_.menu(data_[tile]);
    if (items.empty()) return nullptr;
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    addMenuItems(*menu, items);
    return menu;
}

bool LayoutsSectionView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu) {
        // The filter is installed on tiles only, so the watched object is a widget that carries an
        // index.
        auto* tile = qobject_cast<QWidget*>(watched);
        const auto index = tile->property("index").toULongLong();
        // `popup` returns at once, unlike `exec`, so no event loop runs inside this filter while
        // the menu is open.
        if (QMenu* menu = makeMenu(index, this)) menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        // The event ends here even when there is no menu, so a right click on a tile does not open
        // one belonging to a widget further up.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace corvane
