#pragma once

#include <string>
#include <vector>

namespace corvane {

// A NUL-terminated list of C strings owned by this object, in the form a
// process start takes for its arguments and environment. Built before a
// fork, so the child only reads memory that already exists.
class CStringArray {
public:
    explicit CStringArray(const std::vector<std::string>& strings);
    ~CStringArray();
    CStringArray(const CStringArray&) = delete;
    CStringArray& operator=(const CStringArray&) = delete;

    // The strings followed by one null pointer.
    char* const* data() const { return storage.data(); }

    std::vector<char*> storage;
};

} // namespace corvane
