#pragma once
// The last step before the process ends: goodbye to every pooled server
// within 1.5 s in all, then the cache of external-edit copies goes.
#include "app/app_services.hpp"
#include "ftp/ftp_pool.hpp"
#include "ssh/connection_pool.hpp"

#include <asio/awaitable.hpp>

#include <chrono>

namespace velmar::app {

// Empties both pools and closes their connections concurrently, never past `limit`.
asio::awaitable<void> close_all_connections(ssh::ConnectionPool& pool, ftp::FtpPool& ftp_pool,
                                            std::chrono::steady_clock::duration limit = std::chrono::milliseconds(1500));

// Run on the main thread by the exit path; blocks it for the shutdown work.
void handle_exit(AppServices& app);

}  // namespace velmar::app
