#pragma once

// The two lists of the history window's sidebar: the sessions under their
// day headings, and the search hits under their sessions' headings. One
// model holds the rows the window computed; one delegate paints them.

#include "app/history/HistoryView.hpp"
#include "app/history/SessionRows.hpp"
#include "app/history/SessionTexts.hpp"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct SidebarRow {
    enum class Kind { header, session, hit, note };
    Kind kind = Kind::note;
    std::string text;                            // header and note
    std::optional<SessionRowContent> session;    // session
    std::optional<SearchHit> hit;                // hit
    std::vector<SessionTexts::SnippetRun> runs;  // hit

    static SidebarRow header(std::string title);
    static SidebarRow note(std::string text);
    static SidebarRow of(SessionRowContent content);
    static SidebarRow of(const SearchHit& hit);
    // The same place in the list: same kind and same session, hit or title.
    bool sameSlot(const SidebarRow& other) const;
    bool operator==(const SidebarRow&) const = default;
};

class SidebarModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Rows that keep their places are updated in place (hover, scroll
    // position and selection survive a live refresh); otherwise the list is
    // replaced.
    void setRows(std::vector<SidebarRow> rows);
    const SidebarRow* row(int index) const;
    const std::vector<SidebarRow>& rows() const { return rows_; }
    // The row of a session, or -1.
    int rowOfSession(std::int64_t id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<SidebarRow> rows_;
};

class SidebarDelegate final : public QStyledItemDelegate {
public:
    explicit SidebarDelegate(QListView& list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    void paintSession(QPainter& painter, const QStyleOptionViewItem& option, const SessionRowContent& row) const;
    void paintHit(QPainter& painter, const QStyleOptionViewItem& option, const SidebarRow& row) const;
    QRect recordingDot(const QStyleOptionViewItem& option, const SessionRowContent& row) const;
    int textWidth() const;

    QListView& list_;
};

} // namespace corvane
