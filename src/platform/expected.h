#pragma once
// A value or an error: the way every boundary of the program reports failure.
// Small stand-in for C++23's std::expected, which this toolchain lacks in C++20.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tallowick {

template <typename E>
class Unexpected {
 public:
  explicit Unexpected(E error) : error_(std::move(error)) {}
  E& error() & { return error_; }
  E&& error() && { return std::move(error_); }

 private:
  E error_;
};

template <typename E>
Unexpected(E) -> Unexpected<E>;

inline Unexpected<std::string> fail(std::string message) {
  return Unexpected<std::string>(std::move(message));
}

template <typename T, typename E = std::string>
class Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  template <typename G>
    requires std::is_constructible_v<E, G>
  Expected(Unexpected<G> u)  // NOLINT: implicit by design
      : state_(std::in_place_index<1>, E(std::move(u).error())) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & { return std::get<1>(state_); }
  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, E> state_;
};

// The error-only form: success carries nothing.
template <typename E>
class Expected<void, E> {
 public:
  Expected() = default;
  template <typename G>
    requires std::is_constructible_v<E, G>
  Expected(Unexpected<G> u)  // NOLINT: implicit by design
      : error_(E(std::move(u).error())), failed_(true) {}

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  const E& error() const& { return error_; }
  E&& error() && { return std::move(error_); }

 private:
  E error_{};
  bool failed_ = false;
};

}  // namespace tallowick
