// Result<T>: a value or a CommandError. Expected failures travel as values,
// never as exceptions.
#pragma once

#include <utility>
#include <variant>

#include "util/error.h"

namespace corvane {

// The variant's index is the state: 0 holds the value, 1 the error. Reading the side that is not
// held throws std::bad_variant_access, so test ok() before value(), *, -> or error().
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(CommandError error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const CommandError& error() const& { return std::get<1>(v_); }
  CommandError&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, CommandError> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  // The flag marks the failure, not the error's content: error() on a success gives a default
  // CommandError and does not throw.
  Result(CommandError error) : err_(std::move(error)), failed_(true) {}
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const CommandError& error() const& { return err_; }
  CommandError&& error() && { return std::move(err_); }

 private:
  CommandError err_;
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace corvane

// Propagates a failed Result from the enclosing function.
#define CVZ_CONCAT_INNER(a, b) a##b
// The extra level lets __LINE__ turn into its number before ## pastes it, giving a name such as
// cvz_try_57.
#define CVZ_CONCAT(a, b) CVZ_CONCAT_INNER(a, b)
// The do/while makes this one statement, so it can be the body of an unbraced if.
#define CVZ_TRY_STATUS(expr)                                  \
  do {                                                        \
    auto&& cvz_try_r = (expr);                                \
    if (!cvz_try_r.ok()) return std::move(cvz_try_r).error(); \
  } while (0)
// Several statements, because lhs may declare a variable that has to outlive the macro; under an
// if it needs braces.
#define CVZ_TRY_ASSIGN_IMPL(tmp, lhs, expr)     \
  auto tmp = (expr);                            \
  if (!tmp.ok()) return std::move(tmp).error(); \
  lhs = std::move(tmp).value()
#define CVZ_TRY_ASSIGN(lhs, expr) CVZ_TRY_ASSIGN_IMPL(CVZ_CONCAT(cvz_try_, __LINE__), lhs, expr)
