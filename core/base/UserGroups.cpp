/*
 * Answers questions about group membership by asking the C library's reentrant group and password
 * calls. Each lookup starts with a 4096-byte buffer and doubles it while the call reports ERANGE,
 * then copies what it found into plain structs, so nothing returned points into the buffer. The
 * membership question is built only on the three virtual lookups, so another implementation of
 * them can be put under the same logic. It goes through primary groups first and then the names
 * listed in the group's own entry.
 */
#include "core/base/UserGroups.hpp"

#include <cerrno>
#include <mutex>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace corvane {

namespace {

// Entries larger than this are not groups of people.
constexpr std::size_t maxEntryBytes = std::size_t{1} << 24;

// Holds no data of its own: the buffers are local to each call, which is what lets one shared
// const object serve several threads.
class SystemUserGroups final : public UserGroups {
public:
    std::optional<Group> group(gid_t id) const override {
        std::vector<char> buffer(4096);
        for (;;) {
            struct group entry {};
            struct group* found = nullptr;
            // The error comes back as the return value, not in errno. The strings of the entry lie
            // in the buffer, so they have to be copied before it goes.
            const int error = ::getgrgid_r(id, &entry, buffer.data(), buffer.size(), &found);
            // Doubling from 4096 reaches the limit of 16777216 bytes after 12 steps. An entry that
            // doesn't fit even then ends as "none".
            if (error == ERANGE && buffer.size() < maxEntryBytes) {
                buffer.resize(buffer.size() * 2);
                continue;
            }
            if (error != 0 || found == nullptr) return std::nullopt;
            Group result{found->gr_name ? found->gr_name : std::to_string(id), {}};
            for (char** member = found->gr_mem; member && *member; ++member)
                result.listed.emplace_back(*member);
            return result;
        }
    }

    std::vector<User> users() const override {
        // The enumeration's position is the process's own: one reader at a time.
        static std::mutex enumeration;
        const std::lock_guard lock(enumeration);
        std::vector<User> found;
        std::vector<char> buffer(4096);
        ::setpwent();
        for (;;) {
            struct passwd entry {};
            struct passwd* next = nullptr;
            const int error = ::getpwent_r(&entry, buffer.data(), buffer.size(), &next);
            if (error == ERANGE && buffer.size() < maxEntryBytes) {
                buffer.resize(buffer.size() * 2);
                continue;
            }
            // The end of the database and a real error both stop here, and the users found so far
            // are returned.
            if (error != 0 || next == nullptr) break;
            found.push_back({next->pw_name ? next->pw_name : "", next->pw_uid, next->pw_gid});
        }
        ::endpwent();
        return found;
    }

    std::optional<User> userNamed(const std::string& name) const override {
        std::vector<char> buffer(4096);
        for (;;) {
            struct passwd entry {};
            struct passwd* found = nullptr;
            const int error = ::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
            if (error == ERANGE && buffer.size() < maxEntryBytes) {
                buffer.resize(buffer.size() * 2);
                continue;
            }
            if (error != 0 || found == nullptr) return std::nullopt;
            // The name is the one asked for, not the spelling in the entry found.
            return User{name, found->pw_uid, found->pw_gid};
        }
    }
};

} // namespace

const UserGroups& UserGroups::system() {
    static const SystemUserGroups groups;
    return groups;
}

bool UserGroups::hasOtherMembers(gid_t id, uid_t user) const {
    auto isOther = [user](uid_t uid) { return uid != user && uid != 0; };
    // A group's entry often doesn't list the users who have it as primary group, so they are
    // looked for among all users.
    for (const User& entry : users())
        if (entry.group == id && isOther(entry.uid)) return true;
    const std::optional<Group> entry = group(id);
    if (!entry) return false;
    for (const std::string& name : entry->listed) {
        const std::optional<User> listed = userNamed(name);
        // With user 1000, a list of "me" (1000) and "root" (0) gives false; adding "bob" (4242)
        // gives true.
        if (!listed || isOther(listed->uid)) return true;
    }
    return false;
}

std::string UserGroups::nameOf(gid_t id) const {
    const std::optional<Group> entry = group(id);
    return entry ? entry->name : std::to_string(id);
}

} // namespace corvane
