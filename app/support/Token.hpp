#pragma once

#include <functional>

namespace corvane {

// Ownership of something that runs until it is cancelled: a timer, a
// subscription, a display link, an observer's registration. Destroying the
// token cancels it, so whatever owns the token cannot be called back after it
// is gone.
class [[nodiscard]] Token {
public:
    Token() noexcept = default;
    explicit Token(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Token(Token&& other) noexcept;
    Token& operator=(Token&& other) noexcept;
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    ~Token();

    // Idempotent; the token is empty afterwards.
    void cancel();

    explicit operator bool() const noexcept { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

} // namespace corvane
