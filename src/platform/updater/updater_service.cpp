/*
 * Runs feed checks and installations on a thread pool and turns their results or exceptions into
 * answers for the page. check stores a release under a fresh rid, and download_and_install copies
 * it out again before posting its job. The mutex covers the map and the counter, while an atomic
 * flag guards the installation. Each job holds a shared_ptr to the service, so the object must
 * itself be owned by one.
 */
#include "platform/updater/updater_service.hpp"

#include <asio/post.hpp>
#include <fmt/format.h>

#include <utility>

namespace velmar::platform {

UpdaterService::UpdaterService(asio::thread_pool& pool, UpdaterSettings settings)
    : pool_(pool), settings_(std::move(settings)) {}

void UpdaterService::check(UpdaterRespond respond) {
  asio::post(pool_, [self = shared_from_this(), respond = std::move(respond)] {
    try {
      auto release = check_for_update(self->settings_);
      if (!release) return respond(true, nullptr);
      std::uint64_t rid = 0;
      {
        std::lock_guard lock(self->mutex_);
        rid = self->next_rid_++;
        self->found_[rid] = *release;
      }
      Json answer{{"rid", rid},
                  {"version", release->version},
                  {"currentVersion", self->settings_.current_version},
                  {"date", release->pub_date.empty() ? Json() : Json(release->pub_date)},
                  {"body", release->notes}};
      respond(true, std::move(answer));
    } catch (const std::exception& error) {
      respond(false, error.what());
    }
  });
}

void UpdaterService::download_and_install(std::uint64_t rid, std::function<void(const Json&)> on_event,
                                          UpdaterRespond respond) {
  UpdateRelease release;
  {
    std::lock_guard lock(mutex_);
    auto found = found_.find(rid);
    if (found == found_.end()) return respond(false, fmt::format("mise à jour {} inconnue : vérifiez d'abord", rid));
    // A copy is taken and the entry stays in the map, so the same rid can be used again after a
    // failed installation.
    release = found->second;
  }
  // exchange returns the previous value, so of two simultaneous calls just one sees false and goes
  // on. An unknown rid has already returned and leaves the flag alone.
  if (installing_.exchange(true)) return respond(false, "une installation est déjà en cours");
  asio::post(pool_, [self = shared_from_this(), release = std::move(release), on_event = std::move(on_event),
                     respond = std::move(respond)] {
    // Progress goes out in steps of at least this much, so a large release does not flood the page.
    constexpr std::uint64_t kProgressStep = 256u << 10;
    std::uint64_t unsent = 0;
    auto send_progress = [&] {
      if (unsent == 0) return;
      on_event(Json{{"event", "Progress"}, {"data", {{"chunkLength", std::exchange(unsent, 0)}}}});
    };
    InstallProgress progress;
    progress.started = [&](std::optional<std::uint64_t> length) {
      on_event(Json{{"event", "Started"}, {"data", {{"contentLength", length ? Json(*length) : Json()}}}});
    };
    // With chunks of 100 KiB, the first two are only counted and the third sends one event of
    // 307200 bytes.
    progress.progress = [&](std::size_t bytes) {
      unsent += bytes;
      if (unsent >= kProgressStep) send_progress();
    };
    progress.finished = [&] {
      // Sends the remainder below one step first, so the chunk lengths add up to the whole
      // download before "Finished".
      send_progress();
      on_event(Json{{"event", "Finished"}});
    };
    try {
      install_update(self->settings_, release, progress);
      // Cleared before the answer goes out, so a page that reacts by starting another installation
      // is not refused.
      self->installing_.store(false);
      respond(true, nullptr);
    } catch (const std::exception& error) {
      self->installing_.store(false);
      respond(false, error.what());
    }
  });
}

}  // namespace velmar::platform
