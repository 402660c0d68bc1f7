#pragma once
// What every test against a harness server needs: its environment variables
// and synchronous waits on tasks of a runtime.
#include "runtime/runtime.hpp"

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <cstdlib>
#include <string>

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

}  // namespace velmar::test
