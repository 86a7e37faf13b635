#pragma once

// The panel's Projects section as widgets: the header with "New Project"
// and its disclosure, the project editors, the reopen switch, and the
// empty state, the one card, the list of cards (at most 340 pt tall, then
// scrolling) or the collapsed stack, with the context menu on every card
// and on the stack. It is rebuilt from `ProjectsSection` when what it shows
// changes; a change of keyboard focus alone only repaints the cards, so
// hover and armed buttons survive it.

#include "app/projects/ProjectsMotion.hpp"
#include "app/projects/ProjectsSection.hpp"
#include "app/projects/qt/ProjectCardViews.hpp"
#include "app/support/Token.hpp"

#include <QPixmap>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace corvane {

class EditorView;
class PanelEditorSession;
class PanelSectionHeader;
class ProjectStackView;
class ReopenToggleView;
class SpringReveal;

class ProjectsSectionView final : public QWidget {
public:
    ProjectsSectionView(ProjectViewContext context, PanelActions actions, PanelEditorSession& editors,
                        QWidget* parent = nullptr);
    ~ProjectsSectionView() override;

    ProjectsSection& section() { return section_; }
    PanelSectionHeader& header() const { return *header_; }
    EditorView& editor() const { return *editor_; }
    ReopenToggleView& reopenToggle() const { return *toggle_; }
    // What shows now: the empty state, the cards (one or the list) or the stack.
    PanelButton* emptyState() const { return empty_; }
    const std::vector<ProjectCardView*>& cards() const { return cards_; }
    ProjectStackView* stack() const { return stack_; }
    QScrollArea* list() const { return list_; }
    // The context menu of a project, as a right click on its card opens it.
    QMenu* makeMenu(const Project& project, QWidget* parent);
    // Takes the picture of the project editor to leave with, before the
    // editors follow a change of the panel's editor.
    void holdEditorPicture();
    SpringReveal& editorReveal() const { return *editorReveal_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Pictures of what leaves when the content is rebuilt on the spring.
    struct Leaving {
        QPixmap content;
        QRect area;
        std::vector<std::pair<std::size_t, QPixmap>> cards; // by position in the old list
    };

    void refresh();
    void refreshEditor();
    void rebuildHeader();
    void rebuildContent();
    Leaving picturesOfLeaving(const ProjectsMotion::ContentChange& change);
    void animate(const ProjectsMotion::ContentChange& change, const Leaving& leaving);
    void refreshFocus();
    // Everything the content shows but the keyboard focus.
    std::string signature() const;
    void clearContent();
    QWidget* makeList(std::vector<ProjectCard> cards);
    ProjectCardView* makeCard(ProjectCard card, QWidget* parent);

    ProjectViewContext context_;
    ProjectsSection section_;
    QVBoxLayout* layout_;
    PanelSectionHeader* header_ = nullptr;
    EditorView* editor_;
    SpringReveal* editorReveal_;
    std::optional<PanelState::Editor> shownEditor_;
    QWidget* toggleRow_;
    ReopenToggleView* toggle_;
    QVBoxLayout* contentLayout_;
    std::string headerSignature_;
    std::string signature_;
    ProjectsSection::Content shownContent_ = ProjectsSection::Content::empty;
    std::vector<Uuid> shownIDs_;
    PanelButton* empty_ = nullptr;
    std::vector<ProjectCardView*> cards_;
    ProjectStackView* stack_ = nullptr;
    QScrollArea* list_ = nullptr;
    std::vector<QWidget*> content_;
    std::vector<Token> tokens_;
};

} // namespace corvane
