#include "app/panel/PanelState.hpp"

#include <algorithm>

namespace corvane {

namespace {

std::size_t combined(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

} // namespace

std::optional<LayoutPreset> PanelState::LayoutRef::preset() const {
    if (const auto* p = std::get_if<0>(&value_)) return *p;
    return std::nullopt;
}

std::optional<Uuid> PanelState::LayoutRef::saved() const {
    if (const auto* id = std::get_if<1>(&value_)) return *id;
    return std::nullopt;
}

std::size_t PanelState::LayoutRef::hash() const {
    if (const auto p = preset()) return combined(0, std::hash<std::string_view>{}(p->rawValue()));
    return combined(1, std::hash<Uuid>{}(*saved()));
}

std::optional<PanelState::Badge> PanelState::Item::badgeValue() const {
    if (const auto* v = std::get_if<0>(&value_)) return *v;
    return std::nullopt;
}

std::optional<PanelState::Disclosure> PanelState::Item::disclosureValue() const {
    if (const auto* v = std::get_if<1>(&value_)) return *v;
    return std::nullopt;
}

std::optional<Uuid> PanelState::Item::projectID() const {
    if (const auto* v = std::get_if<2>(&value_)) return *v;
    return std::nullopt;
}

std::optional<PanelState::LayoutRef> PanelState::Item::layoutValue() const {
    if (const auto* v = std::get_if<3>(&value_)) return *v;
    return std::nullopt;
}

std::optional<std::uint32_t> PanelState::Item::windowNumber() const {
    if (const auto* v = std::get_if<4>(&value_)) return *v;
    if (const auto* v = std::get_if<5>(&value_)) return *v;
    return std::nullopt;
}

std::optional<std::string> PanelState::Item::closedID() const {
    if (const auto* v = std::get_if<6>(&value_)) return *v;
    return std::nullopt;
}

std::size_t PanelState::Item::hash() const {
    const std::size_t seed = value_.index();
    switch (kind()) {
    case Kind::badge: return combined(seed, static_cast<std::size_t>(*badgeValue()));
    case Kind::disclosure: return combined(seed, static_cast<std::size_t>(*disclosureValue()));
    case Kind::project: return combined(seed, std::hash<Uuid>{}(*projectID()));
    case Kind::layout: return combined(seed, layoutValue()->hash());
    case Kind::window:
    case Kind::availableWindow: return combined(seed, *windowNumber());
    case Kind::closedWindow: return combined(seed, std::hash<std::string>{}(*closedID()));
    case Kind::quit: break;
    }
    return seed;
}

std::optional<Uuid> PanelState::InlineEdit::id() const {
    if (const auto* v = std::get_if<Uuid>(&value_)) return *v;
    return std::nullopt;
}

std::optional<std::uint32_t> PanelState::InlineEdit::windowNumber() const {
    if (const auto* v = std::get_if<std::uint32_t>(&value_)) return *v;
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

template <class Change>
void PanelState::spring(Change&& change) {
    const bool animates = !reduceMotion_();
    inSpring_ = animates;
    std::forward<Change>(change)();
    inSpring_ = false;
}

void PanelState::toggleSelection(const std::string& payload) {
    spring([&] {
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
    std::string text = list.front();
    for (std::size_t i = 1; i < list.size(); ++i) text += "\n" + list[i];
    return text;
}

void PanelState::setExpanded(Disclosure group, bool on) {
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

} // namespace corvane
