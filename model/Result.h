#pragma once

// What a step that can fail gives back: its value, or the one message that says why not (the
// text the editor shows with showError and the CLI prints). Every layer uses this one shape, so
// a caller passes a failure on in one line:
//
//     auto palette = readSomething(file);
//     if (!palette) return palette.failure();

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tintwell {

// The message of a failed step. It converts to a Result of any value type.
struct Failure {
    std::string message;
};

template <class T>
class [[nodiscard]] Result {
  public:
    // Anything the value can be made from, so that a step returns its value as it is.
    template <class U = T>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, Failure> &&
             !std::is_same_v<std::remove_cvref_t<U>, Result>) Result(U&& value)
        : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; only on success.
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The message; empty on success.
    const std::string& error() const {
        static const std::string none;
        return ok() ? none : std::get<1>(state_).message;
    }
    // The failure, to pass on as the result of another type; only on failure.
    Failure failure() const { return std::get<1>(state_); }

  private:
    std::variant<T, Failure> state_;
};

// A step that gives nothing back but may fail: success is a default-constructed Result.
template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Failure failure) : failed_(true), message_(std::move(failure.message)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }

    const std::string& error() const { return message_; }
    Failure failure() const { return Failure{message_}; }

  private:
    bool failed_ = false;
    std::string message_;
};

}  // namespace tintwell
