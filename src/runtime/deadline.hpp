#pragma once
// Races between tasks, and waiting for a task up to a deadline. The loser is
// cancelled where it waits and abandoned. A task that fails counts as ended:
// its exception comes out of the race (Asio's own `||` would wait for a
// success instead). Each race runs on a strand of its own, since the
// cancellation signals between its branches are not thread-safe.
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>
#include <variant>

namespace velmar::runtime {

template <class T>
using ValueOf = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// A task's outcome as a value: its result or its exception.
template <class T>
struct Settled {
  std::optional<ValueOf<T>> value;
  std::exception_ptr error;

  ValueOf<T> take() {
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
};

template <class T>
asio::awaitable<Settled<T>> settle(asio::awaitable<T> task) {
  Settled<T> settled;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      settled.value.emplace();
    } else {
      settled.value.emplace(co_await std::move(task));
    }
  } catch (...) {
    settled.error = std::current_exception();
  }
  co_return settled;
}

namespace detail {

template <class A, class B>
asio::awaitable<std::variant<Settled<A>, Settled<B>>> race(asio::awaitable<A> a, asio::awaitable<B> b) {
  using namespace asio::experimental::awaitable_operators;
  auto left = settle(std::move(a));
  auto right = settle(std::move(b));
  co_return co_await (std::move(left) || std::move(right));
}

inline asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration limit) {
  asio::steady_timer timer(co_await asio::this_coro::executor, limit);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace detail

// The outcome of whichever task ends first (its value, or its exception rethrown).
template <class A, class B>
asio::awaitable<std::variant<ValueOf<A>, ValueOf<B>>> first_of(asio::awaitable<A> a, asio::awaitable<B> b) {
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  auto raced = detail::race(std::move(a), std::move(b));
  auto outcome = co_await asio::co_spawn(strand, std::move(raced), asio::use_awaitable);
  if (outcome.index() == 0) co_return std::variant<ValueOf<A>, ValueOf<B>>(std::in_place_index<0>, std::get<0>(outcome).take());
  co_return std::variant<ValueOf<A>, ValueOf<B>>(std::in_place_index<1>, std::get<1>(outcome).take());
}

// The task's value, or nullopt when `limit` passed first.
template <class T>
asio::awaitable<std::optional<T>> with_deadline(asio::awaitable<T> task, std::chrono::steady_clock::duration limit) {
  auto timer = detail::sleep_for(limit);
  auto outcome = co_await first_of(std::move(task), std::move(timer));
  if (outcome.index() == 0) co_return std::optional<T>(std::move(std::get<0>(outcome)));
  co_return std::nullopt;
}

// For a task without a value: true when it ended before `limit`.
inline asio::awaitable<bool> with_deadline(asio::awaitable<void> task, std::chrono::steady_clock::duration limit) {
  auto timer = detail::sleep_for(limit);
  auto outcome = co_await first_of(std::move(task), std::move(timer));
  co_return outcome.index() == 0;
}

}  // namespace velmar::runtime
