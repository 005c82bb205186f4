// A value or an error, for results that cross module boundaries.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tindral {

template <class E>
struct Failure {
  E error;
};
template <class E>
Failure(E) -> Failure<E>;

template <class T, class E>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure<E> failure) : v_(std::in_place_index<1>, std::move(failure.error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

// An error an HTTP caller sees: a status and a message for the JSON body.
struct ApiError {
  int status;
  std::string message;
};

template <class T>
using ApiResult = Result<T, ApiError>;

inline Failure<ApiError> api_error(int status, std::string message) {
  return Failure{ApiError{status, std::move(message)}};
}

}  // namespace tindral
