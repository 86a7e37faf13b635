// Who belongs to a group, as the system's password and group databases say:
// the users whose primary group it is and the users listed in it. The folder
// checks ask it whether a folder its group can write to is still the user's
// own, as with the private group each user gets on many systems (a folder
// made under umask 002 is then writable by that group).
//
// - Root is never counted as another member: root can change any folder
//   whatever its mode, and folders of root's are trusted anyway.
// - A name listed in the group is looked up by itself, as a directory
//   service may not list all its users; one the password database does not
//   know at all counts as another user.
// - A group the group database does not know has no listed members; its
//   name is its number.
// - The system's databases are read anew at each question, so a member
//   added meanwhile counts at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace corvane {

class UserGroups {
public:
    struct Group {
        std::string name;
        std::vector<std::string> listed; // the member names of its entry
    };
    struct User {
        std::string name;
        uid_t uid = 0;
        gid_t group = 0; // the primary group
    };

    virtual ~UserGroups() = default;
    // The group's entry; none when the group database has none.
    virtual std::optional<Group> group(gid_t id) const = 0;
    // Every user the password database lists.
    virtual std::vector<User> users() const = 0;
    // The user of that name; none when the password database has none.
    virtual std::optional<User> userNamed(const std::string& name) const = 0;

    // The system's databases (through getgrgid_r, getpwent_r and getpwnam_r); any thread.
    static const UserGroups& system();

    // Whether a user other than `user` and root has the group as primary
    // group or is listed in it.
    bool hasOtherMembers(gid_t id, uid_t user) const;
    // The group's name; its number when it has no entry.
    std::string nameOf(gid_t id) const;
};

} // namespace corvane
