/*
 * Computes the panel's spring curve, builds and compares the items that the views and the keyboard
 * share, and changes focus, selection and expansion. An item's kind decides which payload is read,
 * so the factories set both together. Selection and expansion changes made by the methods here run
 * inside one wrapper that raises a flag while observers are told. Keyboard movement reads
 * `sections`, which has to be filled beforehand, and leaves its result in `focused`.
 */
#include "app/panel/PanelState.hpp"

#include "app/panel/MotionRules.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane {

namespace {

// The seed keeps equal payloads of different kinds apart, such as window 7 and available window 7.
// Unsigned arithmetic wraps, so overflow is well defined.
std::size_t combined(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

} // namespace

double PanelSpring::progress(double seconds) {
    if (seconds <= 0) return 0;
    // At 0.35 s the formula gives about 1.0009, so the step to exactly 1 is too small to notice.
    if (seconds >= settleDuration) return 1;
    // An underdamped oscillator released from rest at 0 towards 1.
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = dampingFraction;
    // The damping fraction must stay below 1: at 1 this becomes 0 and is divided by below, and
    // above 1 the root is not a number.
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    const double decay = std::exp(-zeta * omega * seconds);
    // The sine term makes the starting speed zero, so the motion begins from rest.
    return 1 - decay * (std::cos(damped * seconds) + zeta * omega / damped * std::sin(damped * seconds));
}

std::optional<LayoutPreset> PanelState::LayoutRef::preset() const {
    // A saved layout carries a placeholder preset, which must not reach callers as a real choice.
    if (saved_) return std::nullopt;
    return preset_;
}

std::size_t PanelState::LayoutRef::hash() const {
    if (saved_) return combined(1, std::hash<Uuid>{}(*saved_));
    return combined(0, std::hash<std::string_view>{}(preset_.rawValue()));
}

// Fields of other kinds keep their defaults in every factory, so the defaulted equality in effect
// compares kind and payload.
PanelState::Item PanelState::Item::badge(Badge badge) {
    Item item(Kind::badge);
    item.badge_ = badge;
    return item;
}

PanelState::Item PanelState::Item::disclosure(Disclosure group) {
    Item item(Kind::disclosure);
    item.disclosure_ = group;
    return item;
}

PanelState::Item PanelState::Item::project(const Uuid& id) {
    Item item(Kind::project);
    item.id_ = id;
    return item;
}

PanelState::Item PanelState::Item::layout(const LayoutRef& layout) {
    Item item(Kind::layout);
    item.layout_ = layout;
    return item;
}

PanelState::Item PanelState::Item::window(std::uint32_t number) {
    Item item(Kind::window);
    item.number_ = number;
    return item;
}

PanelState::Item PanelState::Item::availableWindow(std::uint32_t number) {
    Item item(Kind::availableWindow);
    item.number_ = number;
    return item;
}

PanelState::Item PanelState::Item::closedWindow(std::string id) {
    Item item(Kind::closedWindow);
    item.text_ = std::move(id);
    return item;
}

std::optional<PanelState::Badge> PanelState::Item::badgeValue() const {
    // Without the kind test, any other item would report the default badge, undo.
    if (kind_ == Kind::badge) return badge_;
    return std::nullopt;
}

std::optional<PanelState::Disclosure> PanelState::Item::disclosureValue() const {
    if (kind_ == Kind::disclosure) return disclosure_;
    return std::nullopt;
}

std::optional<Uuid> PanelState::Item::projectID() const {
    if (kind_ == Kind::project) return id_;
    return std::nullopt;
}

std::optional<PanelState::LayoutRef> PanelState::Item::layoutValue() const {
    // Needs no kind test, because only the layout factory fills this field.
    return layout_;
}

std::optional<std::uint32_t> PanelState::Item::windowNumber() const {
    if (kind_ == Kind::window || kind_ == Kind::availableWindow) return number_;
    return std::nullopt;
}

std::optional<std::string> PanelState::Item::closedID() const {
    if (kind_ == Kind::closedWindow) return text_;
    return std::nullopt;
}

// Hashing the kind and its one payload agrees with equality, since the unused fields are the same
// in all items of a kind.
std::size_t PanelState::Item::hash() const {
    const std::size_t seed = static_cast<std::size_t>(kind_);
    switch (kind_) {
    case Kind::badge: return combined(seed, static_cast<std::size_t>(badge_));
    case Kind::disclosure: return combined(seed, static_cast<std::size_t>(disclosure_));
    case Kind::project: return combined(seed, std::hash<Uuid>{}(id_));
    case Kind::layout: return combined(seed, layout_->hash());
    case Kind::window:
    case Kind::availableWindow: return combined(seed, number_);
    case Kind::closedWindow: return combined(seed, std::hash<std::string>{}(text_));
    case Kind::quit: break;
    }
    return seed;
}

std::optional<Uuid> PanelState::InlineEdit::id() const {
    // A window rename holds only a default id, so none is reported.
    if (kind_ == Kind::window) return std::nullopt;
    return id_;
}

std::optional<std::uint32_t> PanelState::InlineEdit::windowNumber() const {
    if (kind_ == Kind::window) return number_;
    return std::nullopt;
}

PanelState::PanelState(std::function<bool()> reduceMotion) : reduceMotion_(std::move(reduceMotion)) {}

void PanelState::hover(const Item& item, bool inside) {
    if (inside) {
        focused.set(item);
        keyboardActive.set(false);
    } else if (!keyboardActive.get() && focused.get() == item) {
        focused.set(std::nullopt);
    }
}

// The flag is up only while the change runs, so observers must read inSpring() during the
// announcement. Reduce Motion is asked anew for each change. Calls must not nest, as the inner one
// would lower the flag for the outer.
template <class Change>
void PanelState::spring(Change&& change) {
    inSpring_ = MotionRules::runs(MotionRules::Motion::spring, reduceMotion_());
    std::forward<Change>(change)();
    inSpring_ = false;
}

void PanelState::toggleSelection(const std::string& payload) {
    spring([&] {
        // Adding only when absent keeps payloads unique, and appending keeps the order that
        // dragPayload() writes out.
        selection.modify([&](std::vector<std::string>& list) {
            if (auto it = std::find(list.begin(), list.end(), payload); it != list.end())
                list.erase(it);
            else
                list.push_back(payload);
        });
    });
}

std::string PanelState::dragPayload(const std::string& payload) const {
    const auto& list = selection.get();
    if (list.size() < 2 || std::find(list.begin(), list.end(), payload) == list.end()) return payload;
    // Selection order counts, not the dragged chip: with a then b selected, dragging b still gives
    // a first.
    std::string text = list.front();
    for (std::size_t i = 1; i < list.size(); ++i) text += "\n" + list[i];
    return text;
}

void PanelState::setExpanded(Disclosure group, bool on) {
    // Changing the set in place announces even when nothing differs, so an unchanged group has to
    // stop here.
    if (expanded.get().contains(group) == on) return;
    spring([&] {
        expanded.modify([&](std::set<Disclosure>& groups) {
            if (on)
                groups.insert(group);
            else
                groups.erase(group);
        });
    });
}

void PanelState::clearSelection() {
    spring([&] { selection.modify([](std::vector<std::string>& list) { list.clear(); }); });
}

std::optional<std::pair<std::size_t, std::size_t>> PanelState::locate(const Item& item,
                                                                      const std::vector<Section>& sections) {
    for (std::size_t s = 0; s < sections.size(); ++s)
        for (std::size_t i = 0; i < sections[s].items.size(); ++i)
            if (sections[s].items[i] == item) return std::pair{s, i};
    return std::nullopt;
}

void PanelState::move(Direction direction) {
    keyboardActive.set(true);
    // Empty sections are dropped first, so neighbours are adjacent indexes and the size-minus-one
    // sums below cannot wrap.
    std::vector<Section> grid;
    for (const auto& section : sections)
        if (!section.items.empty()) grid.push_back(section);
    if (grid.empty()) return;
    const auto found = focused.get() ? locate(*focused.get(), grid) : std::nullopt;
    // With no focus, or a focused item no longer in the grid, any direction starts at the first
    // item.
    if (!found) {
        focused.set(grid.front().items.front());
        return;
    }
    const auto [s, i] = *found;
    const std::size_t c = std::max<std::size_t>(grid[s].columns, 1);
    const std::size_t n = grid[s].items.size();
    const std::size_t row = i / c;
    const std::size_t col = i % c;
    std::optional<std::pair<std::size_t, std::size_t>> target;
    switch (direction) {
    case Direction::right:
    case Direction::next:
        if (i + 1 < n)
            target = std::pair{s, i + 1};
        else if (s + 1 < grid.size())
            target = std::pair{s + 1, std::size_t{0}};
        break;
    case Direction::left:
    case Direction::previous:
        if (i > 0)
            target = std::pair{s, i - 1};
        else if (s > 0)
            target = std::pair{s - 1, grid[s - 1].items.size() - 1};
        break;
    case Direction::up:
        if (i >= c) {
            target = std::pair{s, i - c};
        } else if (s > 0) {
            // Enters the previous section on its last row, at the same column if there is one.
            // With 6 items in 4 columns that row starts at 4, so column 1 gives 5 and column 3 is
            // cut from 7 to 5.
            const std::size_t m = grid[s - 1].items.size();
            const std::size_t d = std::max<std::size_t>(grid[s - 1].columns, 1);
            target = std::pair{s - 1, std::min(m - 1, d * ((m - 1) / d) + col)};
        }
        break;
    case Direction::down:
        // With 6 items in 4 columns, item 1 goes to 5. Item 3 has nothing below it but is not on
        // the last row, so it also goes to 5. Items 4 and 5 go on to the next section.
        if (i + c < n) {
            target = std::pair{s, i + c};
        } else if (row < (n - 1) / c) {
            target = std::pair{s, n - 1}; // a shorter last row follows
        } else if (s + 1 < grid.size()) {
            target = std::pair{s + 1, std::min(grid[s + 1].items.size() - 1, col)};
        }
        break;
    }
    // At either end of the grid there is no target and the focus stays where it is.
    if (target) focused.set(grid[target->first].items[target->second]);
}

} // namespace corvane
