// One item of the panel's group of closed windows: a minimised window, a
// project member that has no window, or a recently closed window. Its `id`
// text is the item's identity in lists, selections and drag payloads.
#pragma once

#include "core/base/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvane {

struct ClosedWindowEntry {
    class Source {
    public:
        struct Minimized {
            std::uint32_t window;
            friend bool operator==(const Minimized&, const Minimized&) = default;
        };
        struct Member {
            Uuid project;
            Uuid member;
            friend bool operator==(const Member&, const Member&) = default;
        };
        struct Recent {
            // The RecentWindow entry's id.
            Uuid id;
            friend bool operator==(const Recent&, const Recent&) = default;
        };

        static Source minimized(std::uint32_t window) { return Source(Minimized{window}); }
        static Source member(const Uuid& project, const Uuid& member) {
            return Source(Member{project, member});
        }
        static Source recent(const Uuid& id) { return Source(Recent{id}); }

        const Minimized* asMinimized() const { return std::get_if<Minimized>(&value_); }
        const Member* asMember() const { return std::get_if<Member>(&value_); }
        const Recent* asRecent() const { return std::get_if<Recent>(&value_); }

        friend bool operator==(const Source&, const Source&) = default;

    private:
        template <class Case> explicit Source(Case c) : value_(c) {}

        std::variant<Minimized, Member, Recent> value_;
    };

    Source source;
    // The application to open a window of.
    std::string bundleID;
    std::string title;
    // Working directory, when known.
    std::optional<std::string> directory;
    // The projects the entry belongs to, in project order.
    std::vector<Uuid> projectIDs;

    // "minimized:<window number>", "member:<member UUID>" (the project is not
    // part of it) or "recent:<entry UUID>", UUIDs in upper case.
    std::string id() const;

    // Texts compare by canonical equivalence.
    friend bool operator==(const ClosedWindowEntry& a, const ClosedWindowEntry& b);
};

} // namespace corvane
