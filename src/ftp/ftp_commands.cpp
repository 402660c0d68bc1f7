/*
 * Turns requests of the file manager into FTP commands on a pooled session, and their results into
 * JSON. The path commands check their arguments, take the connection from the pool by its id, lock
 * its control stream and then send; an FtpError from the exchange leaves as a CommandError, either
 * a French sentence or a marked code. Connecting works the other way round: the session is built,
 * secured, logged in and set to binary first, and enters the pool last. Recursive removal lists
 * the whole tree before its first deletion and keeps one lock from start to end.
 */
#include "ftp/ftp_commands.hpp"

#include "ftp/listing_parser.hpp"
#include "runtime/command_error.hpp"
#include "runtime/connection_number.hpp"
#include "text/entry_records.hpp"
#include "text/text_codec.hpp"

#include <fmt/format.h>

#include <chrono>

namespace velmar::ftp {

namespace {

// Puts the path ahead of the session's own text in the detail: code "mkdir" and path "/a" give
// "VELMAR_ERR:mkdir", U+001F, then "/a : " and the error's text.
CommandError marked(std::string_view code, std::string_view path, const std::exception& error) {
  return CommandError(marked_error(code, fmt::format("{} : {}", path, error.what())));
}

// The root already ends in its slash, so "/" and "a" give "/a" where plain joining would give
// "//a"; "/a" and "b" give "/a/b".
std::string child_path(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

void check_ftp_argument(std::string_view label, std::string_view value) {
  if (value.find_first_of("\r\n") != std::string_view::npos) {
    throw CommandError(fmt::format(
        "{} refusé : un retour à la ligne dans un argument FTP permettrait d'injecter une commande.", label));
  }
  if (value.find('\0') != std::string_view::npos) {
    throw CommandError(fmt::format("{} refusé : un caractère nul dans un argument FTP couperait la commande.", label));
  }
}

std::string marked_error(std::string_view code, std::string_view detail) {
  // The hex escape stops at the brace; a digit or a letter from a to f right after it would be
  // read as part of the escape.
  return fmt::format("VELMAR_ERR:{}\x1f{}", code, detail);
}

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A failure at any step before the insert destroys the session with this coroutine's frame, so the
// pool holds only connections that are logged in. Refused connections and logins carry a marked
// code; TLS and binary mode failures are plain sentences.
asio::awaitable<Json> ftp_connect(FtpPool& pool, asio::thread_pool& lookups, FtpConnectParams params,
                                  FtpProfileSecret profile_secret) {
  check_ftp_argument("Hôte", params.host);
  check_ftp_argument("Utilisateur", params.user);

  std::unique_ptr<FtpSession> session;
  try {
    auto connecting = FtpSession::connect(params.host, params.port, lookups, pool.timings());
    session = co_await std::move(connecting);
  } catch (const FtpError& error) {
    throw CommandError(marked_error("connect", error.what()));
  }
  // TLS comes before USER, so the user name and password travel encrypted. A failed negotiation
  // ends the attempt; there is no falling back to a plain login.
  if (params.secure) {
    try {
      co_await session->secure(params.host);
    } catch (const FtpError& error) {
      throw CommandError(fmt::format("Négociation TLS impossible : {}", error.what()));
    }
  }

  // Only once the connection (and its TLS) is up: a stored secret never goes to a server that is not there.
  std::optional<runtime::SecretText> password = std::move(params.password);
  // An empty password counts as none given. The stored one is asked for only when the parameters
  // name a profile and the caller supplied a lookup function.
  if ((!password || password->empty()) && params.profile_id && profile_secret) {
    password = co_await profile_secret(params);
  }
  // A view into `password`, not a copy: it holds only until the reset below. Without a password it
  // is empty, and PASS is then sent with an empty argument if the server asks for one.
  const std::string_view chosen = password ? password->view() : std::string_view();
  if (!chosen.empty()) check_ftp_argument("Mot de passe", chosen);

  try {
    // 230 means the server lets the user in without a password, so PASS is skipped; 331 asks for
    // it, and then only 230 will do.
    FtpReply user_reply = co_await session->command("USER", std::string_view(params.user), Codes{230, 331});
    if (user_reply.code == 331) co_await session->command("PASS", chosen, Codes{230});
  } catch (const FtpError& error) {
    throw CommandError(marked_error("auth", error.what()));
  }
  // The secret is not kept past the login. `chosen` points into it and must not be used from here
  // on.
  password.reset();
  try {
    // Set once for the whole session: in binary mode the server sends file bytes as they are,
    // without converting line ends.
    co_await session->command("TYPE", std::string_view("I"), Codes{200});
  } catch (const FtpError& error) {
    throw CommandError(fmt::format("Passage en mode binaire impossible : {}", error.what()));
  }

  std::string id = fmt::format("{}://{}@{}:{}#{}", params.secure ? "ftps" : "ftp", params.user, params.host,
                               params.port, runtime::next_connection_number());
  auto connection = std::make_shared<FtpConnection>(std::move(session));
  // `id` is passed as a copy, because it is still needed for the answer.
  co_await pool.insert(id, std::move(connection));
  co_return Json(std::move(id));
}

asio::awaitable<Json> ftp_disconnect(FtpPool& pool, std::string connection_id) {
  // Out of the pool first, so nothing new picks it up while it says goodbye.
  auto connection = co_await pool.remove(connection_id);
  // An unknown id gives a null connection and the same null answer, so disconnecting twice is not
  // an error.
  if (connection) co_await quit_ftp_session(std::move(connection));
  co_return Json(nullptr);
}

asio::awaitable<Json> ftp_home_dir(FtpPool& pool, std::string connection_id) {
  auto connection = co_await get_ftp_connection(pool, connection_id);
  std::string folder;
  try {
    auto guard = co_await connection->control_lock().lock();
    FtpReply reply = co_await connection->session().command("PWD", std::nullopt, Codes{257});
    folder = quoted_path(reply);
  } catch (const FtpError& error) {
    throw CommandError(fmt::format("Dossier d'arrivée introuvable : {}", error.what()));
  }
  // Through the codec, as listing names are: a folder that is not UTF-8 comes back as its own bytes.
  co_return Json(text::decode_text(folder));
}

asio::awaitable<std::vector<ListingEntry>> read_listing(FtpSession& session, std::string_view path,
                                                        ListingLimits limits) {
  // One "now" serves the whole listing, so its lines are all dated against the same moment. The
  // reader lives in this coroutine's frame, which lets the callback hold it by reference until the
  // transfer is over.
  ListingReader reader(unix_now(), limits);
  co_await session.list(path, [&reader](std::string_view piece) { reader.add(piece); });
  co_return reader.finish();
}

asio::awaitable<Json> ftp_list_dir(FtpPool& pool, std::string connection_id, std::string path) {
  check_ftp_argument("Chemin", path);
  auto connection = co_await get_ftp_connection(pool, connection_id);
  // Declared outside the try block so that the entries outlast the guard, which is local to the
  // block and frees the control lock at its end.
  std::vector<ListingEntry> entries;
  try {
    auto guard = co_await connection->control_lock().lock();
    entries = co_await read_listing(connection->session(), path);
  } catch (const FtpError& error) {
    throw marked("read_dir", path, error);
  }
  // The lock is released: the connection serves the next command while this one sorts.
  co_return text::entry_list_json(sorted_listing(std::move(entries)));
}

asio::awaitable<Json> ftp_mkdir(FtpPool& pool, std::string connection_id, std::string path) {
  check_ftp_argument("Chemin", path);
  auto connection = co_await get_ftp_connection(pool, connection_id);
  try {
    auto guard = co_await connection->control_lock().lock();
    // 257 is the standard reply to MKD; a plain 200 is accepted as success too.
    co_await connection->session().command("MKD", std::string_view(path), Codes{257, 200});
  } catch (const FtpError& error) {
    throw marked("mkdir", path, error);
  }
  co_return Json(nullptr);
}

asio::awaitable<Json> ftp_rename(FtpPool& pool, std::string connection_id, std::string from, std::string to) {
  check_ftp_argument("Chemin", from);
  check_ftp_argument("Chemin", to);
  auto connection = co_await get_ftp_connection(pool, connection_id);
  try {
    // One lock for both lines: nothing of another command comes between them.
    auto guard = co_await connection->control_lock().lock();
    // 350 says the server has noted the source and waits for RNTO. A failure of either line is
    // reported under `from`.
    co_await connection->session().command("RNFR", std::string_view(from), Codes{350});
    co_await connection->session().command("RNTO", std::string_view(to), Codes{250, 200});
  } catch (const FtpError& error) {
    throw marked("rename", from, error);
  }
  co_return Json(nullptr);
}

asio::awaitable<Json> ftp_remove(FtpPool& pool, std::string connection_id, std::string path, bool is_dir) {
  check_ftp_argument("Chemin", path);
  auto connection = co_await get_ftp_connection(pool, connection_id);
  try {
    auto guard = co_await connection->control_lock().lock();
    co_await connection->session().command(is_dir ? "RMD" : "DELE", std::string_view(path), Codes{250, 200});
  } catch (const FtpError& error) {
    // Only a file's failure carries a marked code. RMD takes empty folders only, hence the hint in
    // the sentence for folders.
    if (!is_dir) throw marked("remove", path, error);
    throw CommandError(fmt::format("Suppression de {} impossible (dossier non vide ?) : {}", path, error.what()));
  }
  co_return Json(nullptr);
}

// Walks the tree with a stack instead of recursion, so depth costs no nested coroutines. If "/a"
// holds folders b and c and file f, the first round records "/a" and "/a/f" and leaves "/a/b" and
// "/a/c" waiting; "/a/c" is listed next. A folder is pushed only while its parent is being read,
// which puts parents before children in `folders`. `path` and `list` are references and must
// outlive the walk.
asio::awaitable<RemovalPlan> plan_removal(const std::string& path, const FolderLister& list,
                                          std::uint64_t limit) {
  RemovalPlan plan;
  std::vector<std::string> waiting{path};
  while (!waiting.empty()) {
    std::string folder = std::move(waiting.back());
    waiting.pop_back();
    std::vector<ListingEntry> entries;
    try {
      entries = co_await list(folder);
    } catch (const FtpError& error) {
      throw CommandError(fmt::format("Lecture de {} impossible : {}", folder, error.what()));
    }
    for (const ListingEntry& entry : entries) {
      std::string child = child_path(folder, entry.name_bytes);
      if (entry.kind == ListingKind::folder) {
        waiting.push_back(std::move(child));
      } else {
        plan.files.push_back(std::move(child));  // links too: removed under their own name, never followed
      }
    }
    // Moved only now, because the loop above still builds the children's paths from it.
    plan.folders.push_back(std::move(folder));
    // Checked after each listing, with the starting folder counted and waiting folders not yet.
    // With a limit of 3, a folder of two files passes (3 entries) and one of three files is
    // refused (4).
    if (plan.count() > limit) {
      throw CommandError(fmt::format("Plus de {} entrées — suppression refusée par prudence.", limit));
    }
  }
  co_return plan;
}

// Answers the number of entries removed, `path` itself included. The first refused deletion stops
// the run, and what was deleted before it stays deleted.
asio::awaitable<Json> ftp_remove_all(FtpPool& pool, std::string connection_id, std::string path) {
  check_ftp_argument("Chemin", path);
  // LIST "" would read the working folder while the children were formed under "/".
  if (path.empty()) throw CommandError("Chemin vide : suppression refusée.");
  auto connection = co_await get_ftp_connection(pool, connection_id);
  // Held through planning and deletion, so other commands on this connection wait until the end.
  auto guard = co_await connection->control_lock().lock();
  FtpSession& session = connection->session();
  // Every reply counts as use, so the idle sweep spares a long removal.
  FolderLister lister = [&session, &connection](const std::string& folder) -> asio::awaitable<std::vector<ListingEntry>> {
    // The running coroutine reaches its captures through the closure stored in `lister`, which
    // therefore has to live until the planning ends.
    auto entries = co_await read_listing(session, folder);
    touch_ftp_connection(*connection);
    co_return entries;
  };
  // Only builds the coroutine; it starts at the co_await, which needs the move because an
  // awaitable cannot be copied.
  auto planning = plan_removal(path, lister);
  RemovalPlan plan = co_await std::move(planning);
  auto remove = [&](std::string_view word, const std::string& target) -> asio::awaitable<void> {
    try {
      co_await session.command(word, std::string_view(target), Codes{250, 200});
    } catch (const FtpError& error) {
      throw CommandError(fmt::format("Suppression de {} impossible : {}", target, error.what()));
    }
    touch_ftp_connection(*connection);
  };
  // Files go first, since RMD refuses a folder that still has something in it.
  for (const std::string& file : plan.files) co_await remove("DELE", file);
  // Read backwards, the plan gives children before parents: "/a", "/a/c", "/a/b" are removed as
  // "/a/b", "/a/c", "/a".
  for (auto folder = plan.folders.rbegin(); folder != plan.folders.rend(); ++folder) co_await remove("RMD", *folder);
  co_return Json(plan.count());
}

}  // namespace velmar::ftp
