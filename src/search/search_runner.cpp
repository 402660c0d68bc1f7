/*
 * Starts a search, streams its hits as events and reports how it ended. An FTP connection is
 * searched by walking its folders; an SSH one runs a server command, and a plain-text name search
 * falls back to a walk over SFTP when the tools are absent. The caller gets the id back while a
 * detached coroutine does the work. The registry entry is the state they share: a stop takes it
 * out, and the SSH runner reads its absence as a cancellation. The registry is held by plain
 * pointer and must outlive the running coroutines.
 */
#include "search/search_runner.hpp"

#include "runtime/command_error.hpp"
#include "search/search_request.hpp"
#include "ssh/session/ssh_channel.hpp"
#include "ssh/sftp/sftp_error.hpp"
#include "ssh/sftp/sftp_session.hpp"
#include "ssh/stoppable_command.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace velmar::search {

namespace {

using Clock = std::chrono::steady_clock;

// How often a quiet command's reader looks for a stop, and how long a stopped command has to close its channel.
constexpr auto kStopLook = std::chrono::milliseconds(200);
constexpr auto kStopGrace = std::chrono::seconds(1);

void emit_hits(const SearchEvents& events, const std::string& id, const std::vector<SearchHit>& hits) {
  // A message whose lines gave no hit causes no event.
  if (hits.empty() || !events) return;
  Json payload = Json::object();
  payload["id"] = id;
  payload["hits"] = hits;
  events("search:hit", payload);
}

void emit_done(const SearchEvents& events, const std::string& id, std::uint64_t total, std::string_view reason) {
  if (!events) return;
  Json payload = Json::object();
  payload["id"] = id;
  payload["total"] = total;
  payload["reason"] = reason;
  events("search:done", payload);
}

void finish_search(SearchRegistry& registry, const SearchEvents& events, const std::string& id, std::uint64_t total,
                   std::string_view reason) {
  // The entry goes before the event is sent, so a listener that reacts to the end no longer finds
  // the id registered.
  registry.take(id);
  emit_done(events, id, total, reason);
}

void fail_search(SearchRegistry& registry, const SearchEvents& events, const std::string& id,
                 std::string_view message) {
  registry.take(id);
  if (!events) return;
  Json payload = Json::object();
  payload["id"] = id;
  payload["message"] = message;
  events("search:error", payload);
}

void stop_entry(SearchRegistry& registry, const std::string& id) {
  // Taking the entry is itself the stop signal for the SSH runner, so a second stop of the same id
  // does nothing. No event is sent from here; the runner reports the end.
  auto taken = registry.take(id);
  if (!taken) return;
  // The end of its input ends the command and all it started (stoppable_command); the close frees the channel.
  if ((*taken)->channel) {
    (*taken)->channel->send_eof();
    (*taken)->channel->close();
  }
  // A command's entry carries a channel and a walk's entry this flag; the other member is null.
  if ((*taken)->stop) (*taken)->stop->store(true);
}

std::string_view walk_reason(WalkEnd::Reason reason) {
  switch (reason) {
    case WalkEnd::complete: return "complete";
    case WalkEnd::cancelled: return "cancelled";
    case WalkEnd::timeout: return "timeout";
    case WalkEnd::cap: return "cap";
    case WalkEnd::lost: break;
  }
  // Reached only for a lost connection, which end_walk turns into an error before asking for a
  // reason.
  return "";
}

// Ends a walk's search by its end.
void end_walk(SearchRegistry& registry, const SearchEvents& events, const std::string& id, const WalkEnd& end) {
  // A lost connection is reported as search:error; the other ends, a cancelled walk included, go
  // out as search:done with their reason.
  if (end.reason == WalkEnd::lost) return fail_search(registry, events, id, kLostConnection);
  finish_search(registry, events, id, end.total, walk_reason(end.reason));
}

// What the detached runner needs, owned by its frame because search_start has returned by the time
// most of it is used.
struct SshRun {
  SearchEvents events;
  SearchRegistry* registry;
  std::string id;
  std::string root;
  // Holds the text a walk looks for; having a value is also what marks the search as plain.
  std::optional<std::string> plain;
  bool content;
  bool case_sensitive;
  std::shared_ptr<ssh::SshChannel> channel;
  std::shared_ptr<ssh::SshConnection> connection;
  // A length of time, not a moment: it is counted once for the command and afresh for a fallback
  // walk.
  Clock::duration deadline;
};

// The lease lives in the frame: a task destroyed unfinished still releases it once.
asio::awaitable<void> run_ssh_search(SshRun run, ssh::ConnectionLease held) {
  // Optional so that it can be released before the frame ends, as the complete ending does.
  std::optional<ssh::ConnectionLease> lease(std::move(held));
  SearchRegistry& registry = *run.registry;
  const auto deadline = Clock::now() + run.deadline;
  LineSplitter splitter;
  CommandOutcome outcome;
  outcome.content = run.content;
  outcome.plain = run.plain.has_value();
  std::optional<Clock::time_point> stopped_at;
  for (bool reading = true; reading;) {
    auto now = Clock::now();
    // Set once, at the first look that misses the entry, so the grace period is not extended by
    // later rounds.
    if (!stopped_at && !registry.find(run.id)) stopped_at = now;
    // Stopped: the command's end closes the channel at once; a server that keeps it open is not waited for.
    if (stopped_at && now >= *stopped_at + kStopGrace) {
      emit_done(run.events, run.id, outcome.total, "cancelled");
      co_return;
    }
    std::optional<ssh::ChannelEvent> message;
    if (now < deadline) {
      // The wait ends at the nearest of deadline, end of grace and next look: 30 s before the
      // deadline it lasts 200 ms, with 50 ms of grace left it lasts 50 ms.
      const auto until = stopped_at ? std::min(deadline, *stopped_at + kStopGrace) : deadline;
      message = co_await run.channel->next_event_within(std::min<Clock::duration>(until - now, kStopLook));
      now = Clock::now();
    }
    if (!message) {
      // Nothing arrived in this slice but time remains, so go round and look at the registry
      // again.
      if (now < deadline) continue;
      // Closes the channel so the command does not run on. The entry is then already gone when
      // finish_search takes it, and the event is still sent.
      stop_entry(registry, run.id);
      finish_search(registry, run.events, run.id, outcome.total, "timeout");
      co_return;
    }
    switch (message->kind) {
      case ssh::ChannelEvent::Data:
      case ssh::ChannelEvent::ExtendedData: {
        std::vector<SearchHit> batch;
        splitter.feed(message->bytes, [&](std::string_view line) {
          // Guards within one message: at 998 hits, a message with 5 more adds 2 and ignores the
          // rest.
          if (outcome.total >= kSearchCap) return;
          auto hit = run.content ? parse_content_line(line) : parse_name_line(line);
          if (!hit) return;
          batch.push_back(std::move(*hit));
          ++outcome.total;
        });
        // Sent before the cap test, so the last hits reach the listener ahead of search:done.
        emit_hits(run.events, run.id, batch);
        // Reaching exactly 1000 counts as the cap, even if the server had nothing more to print.
        if (outcome.total >= kSearchCap) {
          stop_entry(registry, run.id);
          finish_search(registry, run.events, run.id, outcome.total, "cap");
          co_return;
        }
        break;
      }
      case ssh::ChannelEvent::ExitStatus:
        // Only recorded: reading goes on until the channel closes or the session ends.
        outcome.status = message->exit_status;
        break;
      case ssh::ChannelEvent::SessionEnded:
        outcome.session_ended = true;
        reading = false;
        break;
      case ssh::ChannelEvent::Close:
        reading = false;
        break;
      default:
        break;
    }
  }
  // Asked again because a stop may have come after the last look at the top of the loop.
  outcome.still_registered = registry.find(run.id).has_value();
  switch (decide_ending(outcome)) {
    case CommandEnding::cancelled:
      // The stop already removed the entry, so only the event is left to send.
      emit_done(run.events, run.id, outcome.total, "cancelled");
      co_return;
    case CommandEnding::lost:
      fail_search(registry, run.events, run.id, kLostConnection);
      co_return;
    case CommandEnding::no_grep:
      fail_search(registry, run.events, run.id, "grep est absent du serveur : recherche de contenu impossible.");
      co_return;
    case CommandEnding::no_tools:
      fail_search(registry, run.events, run.id,
                  "find/grep sont absents du serveur ; la recherche par expression régulière demande l'un des deux.");
      co_return;
    case CommandEnding::failed:
      fail_search(registry, run.events, run.id, "La recherche a échoué sur le serveur.");
      co_return;
    case CommandEnding::complete:
      // The connection's lease is given up before the listener hears of the end.
      lease.reset();
      finish_search(registry, run.events, run.id, outcome.total, "complete");
      co_return;
    case CommandEnding::walk:
      break;
  }
  // The look and the swap are one registry operation: a stop cannot fall between them.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  // The new entry has a flag in place of the channel, so from here a stop reaches the walk.
  if (!registry.replace(run.id, std::make_shared<RunningSearch>(RunningSearch{nullptr, stop}))) {
    emit_done(run.events, run.id, outcome.total, "cancelled");
    co_return;
  }
  run.channel.reset();
  // The walk gets the full time limit again, however long the command took. run.plain has a value
  // here, since decide_ending picks a walk only for plain searches. The lease stays held because
  // the walk uses the same connection.
  WalkEnd end = co_await walk_folders(
      run.root, *run.plain, run.case_sensitive, sftp_folder_lister(run.connection), stop, Clock::now() + run.deadline,
      [&](std::vector<SearchHit> hits) { emit_hits(run.events, run.id, hits); });
  end_walk(registry, run.events, run.id, end);
}

// The arguments are taken by value: this runs detached, after the frame of search_start may be
// gone.
asio::awaitable<void> run_walk_search(SearchEvents events, SearchRegistry* registry, std::string id, std::string root,
                                      std::string query, bool case_sensitive, FolderLister list,
                                      std::shared_ptr<std::atomic<bool>> stop, Clock::duration limit) {
  WalkEnd end = co_await walk_folders(std::move(root), std::move(query), case_sensitive, std::move(list), stop,
                                      Clock::now() + limit,
                                      [&](std::vector<SearchHit> hits) { emit_hits(events, id, hits); });
  end_walk(*registry, events, id, end);
}

}  // namespace

FolderLister sftp_folder_lister(std::shared_ptr<ssh::SshConnection> connection) {
  // The captured connection lives in the callable, not in the coroutine's frame, and `folder` is a
  // reference, so both must stay alive until the awaited listing is done.
  return [connection](const std::string& folder) -> asio::awaitable<FolderListing> {
    FolderListing listing;
    try {
      auto names = co_await connection->sftp().read_dir(folder);
      listing.entries.reserve(names.size());
      for (auto& name : names) {
        const bool is_dir = is_folder_mode(name.attrs.permissions);
        listing.entries.push_back(WalkEntry{std::move(name.filename), is_dir});
      }
    } catch (const ssh::sftp::SftpError& error) {
      const bool transport = error.kind() == ssh::sftp::SftpErrorKind::io ||
                             error.kind() == ssh::sftp::SftpErrorKind::timeout;
      // The condition covers both tests: an io or timeout error, or an ended session, gives lost.
      // Another SFTP error on a live session concerns this folder and gives refused.
      listing.outcome = transport || connection->session_ended() ? FolderListing::lost : FolderListing::refused;
      listing.entries.clear();
    }
    co_return listing;
  };
}

asio::awaitable<Json> search_start(ssh::ConnectionPool& pool, SearchRegistry& registry, SearchEvents events,
                                   FtpListerOpener open_ftp, SearchRequest request, SearchLimits limits) {
  // These checks come before an id, a connection or a registry entry exists, so a bad request
  // reaches the caller as an exception and not as an event.
  check_search_root(request.root);
  check_search_pattern(request.pattern);
  std::string id = next_search_id();
  auto executor = co_await asio::this_coro::executor;

  if (is_ftp_connection_id(request.connection_id)) {
    // There is no server command over FTP, only a walk comparing names with plain text, so the
    // other kinds are refused before a connection is opened.
    if (request.content) throw CommandError("La recherche de contenu demande une session SSH (SFTP).");
    if (!request.plain) throw CommandError("La recherche par expression régulière demande une session SSH (SFTP).");
    FolderLister list = co_await open_ftp(request.connection_id);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    // Registered after the lister has opened, so a failed opening leaves no entry behind.
    registry.insert(id, std::make_shared<RunningSearch>(RunningSearch{nullptr, stop}));
    asio::co_spawn(executor,
                   run_walk_search(std::move(events), &registry, id, std::move(request.root),
                                   std::move(*request.plain), request.case_sensitive, std::move(list), stop,
                                   limits.deadline),
                   asio::detached);
    co_return Json(id);
  }

  auto connection = co_await ssh::get_connection(pool, request.connection_id);
  // Released by the frame on every failure below, and by the runner once handed on.
  ssh::ConnectionLease lease = ssh::acquire_connection_lease(connection);
  std::shared_ptr<ssh::SshChannel> channel;
  try {
    channel = co_await connection->session().open_channel();
  } catch (const ssh::SshError& error) {
    throw CommandError(fmt::format("Ouverture du canal impossible : {}", error.what()));
  }
  try {
    co_await channel->request_exec(
        ssh::stoppable_command(
            build_search_command(request.pattern, request.root, request.content, request.case_sensitive)));
  } catch (const ssh::SshError& error) {
    // The channel is not registered yet, so no stop could close it.
    channel->close();
    throw CommandError(fmt::format("Lancement de la recherche impossible : {}", error.what()));
  }
  // Must come before the spawn: the runner would take a missing entry for a stop.
  registry.insert(id, std::make_shared<RunningSearch>(RunningSearch{channel, nullptr}));
  // The request's strings are moved only now, since the command line above was built from them.
  SshRun run{std::move(events), &registry,          id,      std::move(request.root), std::move(request.plain),
             request.content,   request.case_sensitive, channel, connection,              limits.deadline};
  asio::co_spawn(executor, run_ssh_search(std::move(run), std::move(lease)), asio::detached);
  co_return Json(id);
}

// Answers null for an unknown or finished id as well. The cancelled event comes later, from the
// runner, once it notices the stop.
Json search_stop(SearchRegistry& registry, const std::string& search_id) {
  stop_entry(registry, search_id);
  return nullptr;
}

}  // namespace velmar::search
