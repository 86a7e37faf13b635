#pragma once

// Everything the menu-bar panel remembers between redraws that is not a
// document: the focused item and whether the keyboard moved it there, the
// inline editor, the multi-selected windows, the row being renamed in place,
// the badge under the pointer, the hotkey recorder's problem text, the
// expanded groups, and the navigation grid last built for the arrow keys.
// The panel controller makes one for the life of the program; every panel
// view reads and writes the same object. Plain state and a few small
// operations: no timers, files or model.
//
// Every field but `sections` is observed. Assigning announces a change only
// when the value differs (absent and present differ; present values compare
// by equality); changing `selection` or `expanded` in place always announces.
//
// Selection and expansion changes are "spring" changes: views animate them
// with the panel spring unless Reduce Motion is on. While such a change is
// announced, inSpring() tells the views to animate it.

#include "app/support/Observable.hpp"
#include "core/arrange/LayoutPreset.hpp"
#include "core/base/Uuid.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

// The panel's one spring: response 0.25 s, damping fraction 0.88, started
// at rest. It overshoots its target by a fraction of a percent and is
// within 0.1 % of it after `settleDuration`, where animations of it end.
struct PanelSpring {
    static constexpr double response = 0.25;
    static constexpr double dampingFraction = 0.88;
    static constexpr double settleDuration = 0.35;
    // How far the spring has gone from 0 towards 1 after `seconds`; exactly 1
    // from settleDuration on.
    static double progress(double seconds);
};

class PanelState {
public:
    enum class Badge { undo, redo, newProject, history, settings };
    static constexpr std::array<Badge, 5> allBadges{Badge::undo, Badge::redo, Badge::newProject, Badge::history,
                                                    Badge::settings};

    // The groups that expand and collapse. `projects` expanded lists the
    // project cards one under the other instead of stacked; `layouts`
    // expanded shows the saved layouts after the presets; the other three are
    // the window groups.
    enum class Disclosure { projects, layouts, available, windows, closed };

    // The layout of a tile: a preset or a saved layout's id.
    class LayoutRef {
    public:
        static LayoutRef preset(LayoutPreset preset) { return LayoutRef(preset, std::nullopt); }
        static LayoutRef saved(const Uuid& id) { return LayoutRef(LayoutPreset::autoGrid, id); }
        std::optional<LayoutPreset> preset() const;
        const std::optional<Uuid>& saved() const { return saved_; }
        friend bool operator==(const LayoutRef&, const LayoutRef&) = default;
        std::size_t hash() const;

    private:
        LayoutRef(LayoutPreset preset, std::optional<Uuid> saved) : preset_(preset), saved_(std::move(saved)) {}
        LayoutPreset preset_; // autoGrid for a saved layout
        std::optional<Uuid> saved_;
    };

    // A focusable item of the panel. Plain fields rather than a variant: the
    // kind says which of them holds the payload, the others stay empty.
    class Item {
    public:
        enum class Kind { badge, disclosure, project, layout, window, availableWindow, closedWindow, quit };

        static Item badge(Badge badge);
        static Item disclosure(Disclosure group);
        static Item project(const Uuid& id);
        static Item layout(const LayoutRef& layout);
        // An open window that belongs to a project.
        static Item window(std::uint32_t number);
        // An open window of no project.
        static Item availableWindow(std::uint32_t number);
        // A closed-window entry by its string id.
        static Item closedWindow(std::string id);
        static Item quit() { return Item(Kind::quit); }

        Kind kind() const { return kind_; }
        // The payload of the matching kinds; none for the others.
        std::optional<Badge> badgeValue() const;
        std::optional<Disclosure> disclosureValue() const;
        std::optional<Uuid> projectID() const;
        std::optional<LayoutRef> layoutValue() const;
        // window and availableWindow.
        std::optional<std::uint32_t> windowNumber() const;
        std::optional<std::string> closedID() const;

        friend bool operator==(const Item&, const Item&) = default;
        // By kind, then payload.
        std::size_t hash() const;

    private:
        explicit Item(Kind kind) : kind_(kind) {}
        Kind kind_;
        Badge badge_ = Badge::undo;
        Disclosure disclosure_ = Disclosure::projects;
        Uuid id_{};
        std::optional<LayoutRef> layout_{};
        std::uint32_t number_ = 0;
        std::string text_{};
    };

    // The inline editor shown in place of the scrolling sections.
    class Editor {
    public:
        enum class Kind { renameLayout, editProject, layoutHotkey, saveLayout, newProject, addLayout };
        static Editor renameLayout(const Uuid& layout) { return Editor(Kind::renameLayout, layout); }
        static Editor editProject(const Uuid& project) { return Editor(Kind::editProject, project); }
        static Editor layoutHotkey(const Uuid& layout) { return Editor(Kind::layoutHotkey, layout); }
        static Editor saveLayout() { return Editor(Kind::saveLayout, std::nullopt); }
        static Editor newProject() { return Editor(Kind::newProject, std::nullopt); }
        static Editor addLayout() { return Editor(Kind::addLayout, std::nullopt); }
        Kind kind() const { return kind_; }
        // The saved layout's or project's id of the first three kinds.
        const std::optional<Uuid>& id() const { return id_; }
        friend bool operator==(const Editor&, const Editor&) = default;

    private:
        Editor(Kind kind, std::optional<Uuid> id) : kind_(kind), id_(std::move(id)) {}
        Kind kind_;
        std::optional<Uuid> id_;
    };

    // What is being renamed in place.
    class InlineEdit {
    public:
        enum class Kind { project, window, member };
        static InlineEdit project(const Uuid& id) { return InlineEdit(Kind::project, id, 0); }
        static InlineEdit window(std::uint32_t number) { return InlineEdit(Kind::window, Uuid(), number); }
        static InlineEdit member(const Uuid& id) { return InlineEdit(Kind::member, id, 0); }
        Kind kind() const { return kind_; }
        std::optional<Uuid> id() const;
        std::optional<std::uint32_t> windowNumber() const;
        friend bool operator==(const InlineEdit&, const InlineEdit&) = default;

    private:
        InlineEdit(Kind kind, const Uuid& id, std::uint32_t number) : kind_(kind), id_(id), number_(number) {}
        Kind kind_;
        Uuid id_;
        std::uint32_t number_;
    };

    // One row group of the navigation grid: its items in reading order and
    // how many stand in one visual row (at least 1).
    struct Section {
        std::vector<Item> items;
        std::size_t columns = 1;
        friend bool operator==(const Section&, const Section&) = default;
    };

    enum class Direction { left, right, up, down, next, previous };

    // `reduceMotion` answers whether the system asks for less motion now.
    explicit PanelState(std::function<bool()> reduceMotion);
    PanelState(const PanelState&) = delete;
    PanelState& operator=(const PanelState&) = delete;

    Observable<std::optional<Item>> focused{std::nullopt};
    // The focus was last moved by the keyboard: the pointer leaving an item
    // then keeps the focus.
    Observable<bool> keyboardActive{false};
    Observable<std::optional<Editor>> editor{std::nullopt};
    // Drag payloads of the multi-selected windows, in selection order.
    Observable<std::vector<std::string>> selection{{}};
    Observable<std::optional<InlineEdit>> inlineEdit{std::nullopt};
    Observable<std::optional<Badge>> hoveredBadge{std::nullopt};
    Observable<std::optional<std::string>> hotkeyMessage{std::nullopt};
    // Every group starts collapsed.
    Observable<std::set<Disclosure>> expanded{{}};
    // The grid last built for keyboard movement; not observed.
    std::vector<Section> sections;

    // The pointer entered (inside) or left an item.
    void hover(const Item& item, bool inside);
    // Adds the payload at the end, or removes it when already selected.
    void toggleSelection(const std::string& payload);
    // What a window chip puts on the drag pasteboard: every selected payload,
    // one a line, when the payload is one of two or more selected; else the
    // payload alone.
    std::string dragPayload(const std::string& payload) const;
    // Nothing (no announcement) when the group already is as asked.
    void setExpanded(Disclosure group, bool on);
    // Clears the selection as a spring change (Escape in the panel).
    void clearSelection();
    // The section index and item index of the first equal item.
    static std::optional<std::pair<std::size_t, std::size_t>> locate(const Item& item,
                                                                   const std::vector<Section>& sections);
    // Moves the focus over `sections` (the keyboard now drives it). Empty
    // sections are skipped; an item not in the grid gives the first one.
    // Movement stops at either end of the grid rather than wrapping; up and
    // down keep the column where the next section has one, else take its
    // nearest item.
    void move(Direction direction);

    // True while a spring change is announced and Reduce Motion is off.
    bool inSpring() const { return inSpring_; }

private:
    template <class Change>
    void spring(Change&& change);

    std::function<bool()> reduceMotion_;
    bool inSpring_ = false;
};

} // namespace corvane

template <>
struct std::hash<corvane::PanelState::Item> {
    std::size_t operator()(const corvane::PanelState::Item& item) const noexcept { return item.hash(); }
};
