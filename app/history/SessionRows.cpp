/*
 * Gathers the finished texts from SessionTexts into plain values that the widgets can compare and
 * draw. A row includes its badge, and the header adds the export state handed in by the caller.
 * Nothing is cached apart from the fixed control labels and export items.
 */
#include "app/history/SessionRows.hpp"

namespace corvane {

ProgramBadge ProgramBadge::of(const HistorySession& session) {
    ProgramBadge badge;
    badge.accessibilityLabel = SessionTexts::badgeLabel(session);
    // Letter and colour are filled in only for an agent; otherwise both stay empty and the
    // terminal glyph is shown. An agent whose id has no colour of its own still gets its letter.
    if (const auto agent = SessionTexts::badgeAgent(session)) {
        badge.letter = SessionTexts::badgeLetter(session);
        badge.color = SessionTexts::badgeColor(agent->id);
    }
    return badge;
}

SessionRowContent SessionRowContent::of(const HistorySession& session, std::string_view home,
                                        const HistoryFormats& formats) {
    return SessionRowContent{session.id, SessionTexts::title(session, home),
                             SessionTexts::subtitle(session, home, formats),
                             session.state == HistorySession::State::recording, ProgramBadge::of(session)};
}

const LabeledControl SessionHeaderContent::copyButton{"Copy", "doc.on.doc", "Copy the transcript"};
const LabeledControl SessionHeaderContent::exportMenu{"Export", "square.and.arrow.up", ""};

const std::vector<SessionHeaderContent::ExportItem>& SessionHeaderContent::exportItems() {
    using Format = HistoryViewModel::ExportFormat;
    static const std::vector<ExportItem> items{{"Text\u2026", Format::text},
                                               {"Markdown\u2026", Format::markdown},
                                               {"Replay File (asciicast)\u2026", Format::asciicast}};
    return items;
}

SessionHeaderContent SessionHeaderContent::of(const HistorySession& session, bool isExporting, std::string_view home,
                                              const HistoryFormats& formats) {
    // The last two flags are opposites: a running export shows the spinner and disables the menu.
    return SessionHeaderContent{SessionTexts::headerDate(session, formats), SessionTexts::details(session, home),
                                isExporting, !isExporting};
}

} // namespace corvane
