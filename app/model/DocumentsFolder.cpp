/*
 * Runs the checked open only for its outcome and turns a refusal into a value; success and other
 * checked failures alike give none.
 */
#include "app/model/DocumentsFolder.hpp"

namespace corvane::DocumentsFolder {

std::optional<CheckedFolder::Failure> refusal(const std::filesystem::path& folder, bool create) {
    try {
        CheckedFolder::open(folder.string(), {.create = create, .makePrivate = true});
    } catch (const CheckedFolder::Failure& failure) {
        if (failure.isRefusal()) return failure;
    }
    return std::nullopt;
}

} // namespace corvane::DocumentsFolder
