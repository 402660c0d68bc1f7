#pragma once
// What every test against a harness server needs: its environment variables
// and synchronous waits on tasks of a runtime.
#include "runtime/runtime.hpp"

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace velmar::test {

inline std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

template <class T>
T sync(runtime::Runtime& runtime, asio::awaitable<T> task) {
  return asio::co_spawn(runtime.io(), std::move(task), asio::use_future).get();
}

// The error text a task fails with, or "" when it succeeds.
template <class T>
std::string error_of(runtime::Runtime& runtime, asio::awaitable<T> task) {
  try {
    sync(runtime, std::move(task));
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

// Polls until `done()` holds; false when `limit` (one only a hang reaches) passed first.
template <class Done>
bool wait_until(Done done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace velmar::test
