#include "app/support/Token.hpp"

#include <utility>

namespace corvane {

Token::Token(Token&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}

Token& Token::operator=(Token&& other) noexcept {
    if (this != &other) {
        cancel();
        cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
}

Token::~Token() {
    cancel();
}

void Token::cancel() {
    // Taken out first: the cancel action may destroy what owns this token.
    auto action = std::exchange(cancel_, nullptr);
    if (action) {
        action();
    }
}

} // namespace corvane
