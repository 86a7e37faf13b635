/*
 * Compares UserGroups::system() with what getpwuid, getgrgid and getpwnam report on the machine
 * running the tests. Checks that need a particular entry are skipped where the machine has none.
 */
#include "core/base/UserGroups.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace corvane {
namespace {

// The system's databases, read as the C library reads them.
TEST(UserGroups, TheSystemsDatabasesNameTheUserAndTheirGroup) {
    const UserGroups& system = UserGroups::system();
    if (const passwd* me = ::getpwuid(::geteuid())) {
        const std::string name = me->pw_name;
        const std::vector<UserGroups::User> users = system.users();
        EXPECT_TRUE(std::any_of(users.begin(), users.end(), [&](const auto& u) { return u.name == name; }));
        const std::optional<UserGroups::User> found = system.userNamed(name);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->uid, ::geteuid());
        EXPECT_EQ(found->group, me->pw_gid);
    }
    if (const group* mine = ::getgrgid(::getegid())) {
        EXPECT_EQ(system.nameOf(::getegid()), mine->gr_name);
    }
    EXPECT_FALSE(system.userNamed("no such user, surely"));
    // Looks upwards from an arbitrary id for one that no group has. Such a group has no name to
    // show, so nameOf falls back to the decimal number, and it has no other members.
    gid_t unused = 4242;
    while (::getgrgid(unused) != nullptr) ++unused;
    EXPECT_EQ(system.nameOf(unused), std::to_string(unused));
    EXPECT_FALSE(system.hasOtherMembers(unused, ::geteuid()));

    // Found by going through every user: the primary group of another one.
    if (const passwd* other = ::getpwnam("nobody");
        other && other->pw_uid != ::geteuid() && other->pw_uid != 0) {
        // Holds only if "nobody" is someone other than the current user, hence the uid conditions
        // above; root is left out as well.
        EXPECT_TRUE(system.hasOtherMembers(other->pw_gid, ::geteuid()));
    }
}

} // namespace
} // namespace corvane
