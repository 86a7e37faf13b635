// The started model with terminal windows and a projects section over a
// panel state, for the tests of the section, its cards and its stack; the
// panel's activations are recorded.
#pragma once

#include "app/model/tests/ProjectWorld.hpp"
#include "app/projects/ProjectsSection.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::testing {

struct SectionWorld : ProjectWorld {
    // `windows` terminal windows titled "w1", "w2"..., then the model started.
    explicit SectionWorld(int windows = 3) : SectionWorld(numbered(windows)) {}
    explicit SectionWorld(const std::vector<TerminalSetup>& windows) {
        numbers = openTerminal(windows);
        start();
        PanelActions actions;
        actions.activate = [this](const PanelState::Item& item) { activated.push_back(item); };
        section = std::make_unique<ProjectsSection>(*model, state, actions);
    }
    // A project "P<count+1>" with the given windows.
    Uuid project(const std::vector<WindowNumber>& windows = {}) {
        const std::string name = "P" + std::to_string(model->projectLibrary().get().projects.size() + 1);
        const Uuid id = model->createProject(name, ProjectColor::blue(), std::nullopt)->id;
        for (WindowNumber window : windows) EXPECT_TRUE(model->addWindow(window, id));
        return id;
    }
    static std::vector<TerminalSetup> numbered(int windows) {
        std::vector<TerminalSetup> setups;
        for (int i = 1; i <= windows; ++i) setups.push_back({"w" + std::to_string(i), {100.0 * i, 100, 600, 400}});
        return setups;
    }
    const Project& get(const Uuid& id) const { return *model->projectLibrary().get().project(id); }

    PanelState state{[] { return false; }};
    std::vector<WindowNumber> numbers;
    std::vector<PanelState::Item> activated;
    std::unique_ptr<ProjectsSection> section;
};

inline std::vector<std::string> titles(const std::vector<ProjectsSection::MenuItem>& items) {
    std::vector<std::string> result;
    for (const auto& item : items)
        result.push_back(item.kind == ProjectsSection::MenuItem::Kind::separator ? "-" : item.title);
    return result;
}

inline const ProjectsSection::MenuItem& find(const std::vector<ProjectsSection::MenuItem>& items,
                                             const std::string& title) {
    for (const auto& item : items)
        if (item.title == title) return item;
    throw std::runtime_error("no menu item " + title);
}

} // namespace corvane::testing
