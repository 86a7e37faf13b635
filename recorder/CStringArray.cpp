#include "recorder/CStringArray.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

namespace corvane {

CStringArray::CStringArray(const std::vector<std::string>& strings) {
    storage.reserve(strings.size() + 1);
    for (const std::string& s : strings) {
        // Strings with an embedded NUL end there, as the process start reads them.
        char* copy = strdup(s.c_str());
        if (!copy) {
            for (char* p : storage) std::free(p);
            throw std::bad_alloc();
        }
        storage.push_back(copy);
    }
    storage.push_back(nullptr);
}

CStringArray::~CStringArray() {
    for (char* p : storage) std::free(p);
}

} // namespace corvane
