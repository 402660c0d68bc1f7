#pragma once
// `local_sha256`: the SHA-256 of a local file, read and hashed on the
// runtime's pool for blocking jobs.
#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>

#include <string>

namespace velmar::transfer {

// The blocking job: 64 lower-case hex digits, or a CommandError
// "Lecture de {} impossible : {}".
std::string hash_local_file(const std::string& path);

asio::awaitable<std::string> local_sha256(asio::thread_pool& blocking, std::string path);

}  // namespace velmar::transfer
