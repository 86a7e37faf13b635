#pragma once

// What a session's list row and the transcript header show, as plain data
// for the widgets: texts, the badge, and the header's controls with their
// states.

#include "app/history/HistoryFormats.hpp"
#include "app/history/HistoryViewModel.hpp"
#include "app/history/SessionTexts.hpp"
#include "core/history/HistoryRecords.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The badge at the start of a row: an agent's initial on its colour, or the
// neutral terminal glyph.
struct ProgramBadge {
    std::optional<std::string> letter;          // none: the terminal glyph
    std::optional<SessionTexts::RGB> color;     // with a letter; none: the accent colour
    std::string accessibilityLabel;             // the agent's title, or "Terminal"

    static ProgramBadge of(const HistorySession& session);
    bool operator==(const ProgramBadge&) const = default;
};

struct SessionRowContent {
    std::int64_t id = 0;
    std::string title;
    std::string subtitle;
    bool isRecording = false; // shows the red dot, with the help text "Recording"
    ProgramBadge badge;

    static SessionRowContent of(const HistorySession& session, std::string_view home, const HistoryFormats& formats);
    bool operator==(const SessionRowContent&) const = default;
};

// A labelled control with a symbol and a help text.
struct LabeledControl {
    std::string title;
    std::string symbol;
    std::string help;
    bool operator==(const LabeledControl&) const = default;
};

struct SessionHeaderContent {
    struct ExportItem {
        std::string title;
        HistoryViewModel::ExportFormat format;
        bool operator==(const ExportItem&) const = default;
    };

    std::string date;      // the start as a complete date with a short time
    std::string details;   // the details line
    bool showsProgress = false; // the small spinner, help text "Exporting…"
    bool exportEnabled = true; // the export menu is disabled while an export runs

    static const LabeledControl copyButton;   // "Copy"
    static const LabeledControl exportMenu;   // "Export"
    static constexpr std::string_view progressHelp = "Exporting\u2026";
    // "Text…", "Markdown…", "Replay File (asciicast)…".
    static const std::vector<ExportItem>& exportItems();

    static SessionHeaderContent of(const HistorySession& session, bool isExporting, std::string_view home,
                                   const HistoryFormats& formats);
    bool operator==(const SessionHeaderContent&) const = default;
};

} // namespace corvane
