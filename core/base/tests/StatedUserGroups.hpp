// Group membership as a test states it, in place of the system's databases.
#pragma once

#include "core/base/UserGroups.hpp"

#include <map>
#include <utility>

namespace corvane::testing {

// Answers its three queries only from the collections given at construction, so results don't
// depend on the machine. The map key alone decides which id a group answers to.
class StatedUserGroups final : public UserGroups {
public:
    StatedUserGroups(std::map<gid_t, Group> groups, std::vector<User> users)
        : groups_(std::move(groups)), users_(std::move(users)) {}

    std::optional<Group> group(gid_t id) const override {
        const auto found = groups_.find(id);
        if (found == groups_.end()) return std::nullopt;
        return found->second;
    }
    std::vector<User> users() const override { return users_; }
    // Searches in list order, so the first of several users with the same name wins; an unknown
    // name gives nullopt.
    std::optional<User> userNamed(const std::string& name) const override {
        for (const User& user : users_)
            if (user.name == name) return user;
        return std::nullopt;
    }

private:
    std::map<gid_t, Group> groups_;
    std::vector<User> users_;
};

} // namespace corvane::testing
