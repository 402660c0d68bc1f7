#pragma once
// Runs one blocking function (local disk work) on the runtime's pool for
// blocking jobs and lets the calling coroutine wait without holding a worker.
#include "runtime/deadline.hpp"
#include "runtime/reply_slot.hpp"

#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/thread_pool.hpp>

#include <exception>
#include <type_traits>
#include <utility>

namespace velmar::runtime {

// The function's value, or its exception rethrown in the caller.
template <class F>
asio::awaitable<std::invoke_result_t<F>> run_blocking(asio::thread_pool& pool, F job) {
  using T = std::invoke_result_t<F>;
  auto executor = co_await asio::this_coro::executor;
  auto slot = make_reply_slot<Settled<T>>(executor);
  auto task = [slot, job = std::move(job)]() mutable {
    Settled<T> settled;
    try {
      if constexpr (std::is_void_v<T>) {
        job();
        settled.value.emplace();
      } else {
        settled.value.emplace(job());
      }
    } catch (...) {
      settled.error = std::current_exception();
    }
    slot->set(std::move(settled));
  };
  asio::post(pool, std::move(task));
  Settled<T> settled = co_await slot->wait();
  if constexpr (std::is_void_v<T>) {
    settled.take();
  } else {
    co_return settled.take();
  }
}

}  // namespace velmar::runtime
