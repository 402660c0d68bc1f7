/*
 * Reads, writes and removes one secret per entry in the desktop's Secret Service, using
 * libsecret's blocking calls with a time limit. SecretStoreEntry::open checks the names and
 * connects; the entry then keeps its own service object and schema. Each operation creates an
 * AnswerDeadline, whose thread cancels the call when the limit passes. A SecretService subclass
 * reports keyring prompts to that deadline through the pointer a DeadlineBinding sets, so the user
 * gets more time than the service. Failures leave as SecretStoreError, with the deadline's text
 * taking precedence over libsecret's.
 */
#include "platform/secret_store.hpp"

#include <libsecret/secret.h>
#include <string.h>

#include <fmt/format.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmar::platform {

// ---- Bounded waits -----------------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

// Cancels one store operation when the service has not answered in time. A
// prompt shown by the service (unlocking a keyring) waits for the user
// instead, with its own, longer limit.
class AnswerDeadline {
 public:
  AnswerDeadline() : cancellable_(g_cancellable_new()), limit_(Clock::now() + kSecretServiceAnswerBound) {
    // Started in the body, once all the members that watch() reads have been constructed.
    watcher_ = std::thread([this] { watch(); });
  }
  AnswerDeadline(const AnswerDeadline&) = delete;
  AnswerDeadline& operator=(const AnswerDeadline&) = delete;
  ~AnswerDeadline() {
    {
      std::lock_guard lock(mutex_);
      // Set under the lock so that the watcher cannot test the flag, miss the notification and
      // then sleep until the limit.
      finished_ = true;
    }
    changed_.notify_all();
    // The watcher may still be cancelling, so it must end before the cancellable is released.
    watcher_.join();
    g_object_unref(cancellable_);
  }

  GCancellable* cancellable() const { return cancellable_; }

  // What a cancelled call reports instead of GIO's "Operation was cancelled".
  std::optional<std::string> expiry() const {
    std::lock_guard lock(mutex_);
    return expiry_;
  }

  void prompt_started() {
    {
      std::lock_guard lock(mutex_);
      prompting_ = true;
      // The time already spent does not count: the prompt gets its full bound from now.
      limit_ = Clock::now() + kSecretPromptBound;
    }
    changed_.notify_all();
  }
  void prompt_finished() {
    {
      std::lock_guard lock(mutex_);
      prompting_ = false;
      // After the prompt the service again gets a full answer bound for the rest of the operation.
      limit_ = Clock::now() + kSecretServiceAnswerBound;
    }
    // The watcher may be sleeping until the longer prompt limit; without this wake-up it would not
    // notice the shorter one in time.
    changed_.notify_all();
  }

 private:
  // Runs on the watcher thread until the operation finishes or the limit passes, whichever comes
  // first. Expiry is final: the thread ends, and a later change of the limit has no effect.
  void watch() {
    std::unique_lock lock(mutex_);
    while (!finished_) {
      if (Clock::now() < limit_) {
        // A timeout, a notification and a spurious wake-up are treated alike: the loop tests
        // finished_ and the current limit again.
        changed_.wait_until(lock, limit_);
        continue;
      }
      // Recorded before the cancellation, so the thread whose call is cancelled already finds the
      // reason in expiry().
      expiry_ = prompting_
                    ? fmt::format("the keyring prompt was not answered within {} s", kSecretPromptBound.count())
                    : fmt::format("no answer from the Secret Service (org.freedesktop.secrets) within {} ms",
                                  kSecretServiceAnswerBound.count());
      lock.unlock();
      // GIO runs the cancellation handlers here; none of them takes our lock.
      g_cancellable_cancel(cancellable_);
      return;
    }
  }

  GCancellable* cancellable_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Clock::time_point limit_;
  bool prompting_ = false;
  bool finished_ = false;
  std::optional<std::string> expiry_;
  std::thread watcher_;
};

// ---- The service object -------------------------------------------------------

// libsecret's service proxy, with its prompts reported to the deadline of the
// operation under way.
struct VelmarSecretService {
  // The parent must be the first member: GObject treats a pointer to this struct as a pointer to
  // the parent, and deadline_of casts back the same way.
  SecretService parent_instance;
  // Borrowed, and null unless a DeadlineBinding is alive.
  AnswerDeadline* deadline;
};

struct VelmarSecretServiceClass {
  SecretServiceClass parent_class;
};

// Generates velmar_secret_service_get_type, used by open(), and the parent class pointer through
// which the overrides below call libsecret's own versions.
G_DEFINE_TYPE(VelmarSecretService, velmar_secret_service, SECRET_TYPE_SERVICE)

AnswerDeadline* deadline_of(SecretService* service) {
  return reinterpret_cast<VelmarSecretService*>(service)->deadline;
}

// Wraps the parent's blocking prompt so that the longer limit applies exactly while it runs. The
// deadline is null when no operation is bound, as while open() connects; the limit then stays as
// it was.
GVariant* prompt_sync(SecretService* self, SecretPrompt* prompt, GCancellable* cancellable,
                      const GVariantType* return_type, GError** error) {
  AnswerDeadline* deadline = deadline_of(self);
  if (deadline != nullptr) deadline->prompt_started();
  GVariant* result = SECRET_SERVICE_CLASS(velmar_secret_service_parent_class)
                         ->prompt_sync(self, prompt, cancellable, return_type, error);
  if (deadline != nullptr) deadline->prompt_finished();
  return result;
}

void prompt_async(SecretService* self, SecretPrompt* prompt, const GVariantType* return_type,
                  GCancellable* cancellable, GAsyncReadyCallback callback, gpointer user_data) {
  // The asynchronous prompt is bracketed in two halves: the longer limit starts here and ends in
  // prompt_finish, when the result is collected.
  if (AnswerDeadline* deadline = deadline_of(self)) deadline->prompt_started();
  SECRET_SERVICE_CLASS(velmar_secret_service_parent_class)
      ->prompt_async(self, prompt, return_type, cancellable, callback, user_data);
}

GVariant* prompt_finish(SecretService* self, GAsyncResult* result, GError** error) {
  if (AnswerDeadline* deadline = deadline_of(self)) deadline->prompt_finished();
  return SECRET_SERVICE_CLASS(velmar_secret_service_parent_class)->prompt_finish(self, result, error);
}

void velmar_secret_service_init(VelmarSecretService* self) { self->deadline = nullptr; }

void velmar_secret_service_class_init(VelmarSecretServiceClass* klass) {
  SecretServiceClass* service_class = SECRET_SERVICE_CLASS(klass);
  // Replacing these class entries makes libsecret's own calls on the object go through the
  // wrappers above.
  service_class->prompt_sync = prompt_sync;
  service_class->prompt_async = prompt_async;
  service_class->prompt_finish = prompt_finish;
}

// Points the service's prompts at one operation's deadline while it runs.
class DeadlineBinding {
 public:
  DeadlineBinding(SecretService* service, AnswerDeadline& deadline)
      : service_(reinterpret_cast<VelmarSecretService*>(service)) {
    service_->deadline = &deadline;
  }
  DeadlineBinding(const DeadlineBinding&) = delete;
  DeadlineBinding& operator=(const DeadlineBinding&) = delete;
  // Resets to null rather than to an earlier value, so bindings on one service must not nest or
  // overlap.
  ~DeadlineBinding() { service_->deadline = nullptr; }

 private:
  VelmarSecretService* service_;
};

// The failure of one call: the deadline's words when we cancelled it, else
// the store's own message.
SecretStoreError failure(const AnswerDeadline& deadline, GError* error, std::string_view otherwise) {
  // Takes ownership of the error and frees it. Expiry is tested first because the error of a
  // cancelled call would not say why it was cancelled.
  std::string text;
  if (auto expired = deadline.expiry()) {
    text = *expired;
  } else if (error != nullptr) {
    text = error->message;
  } else {
    text = otherwise;
  }
  if (error != nullptr) g_error_free(error);
  return SecretStoreError(text);
}

// UTF-8 check that, unlike g_utf8_validate, lets a NUL character through.
bool is_utf8(const char* data, std::size_t size) {
  const char* end = data + size;
  while (data < end) {
    const gchar* stop = nullptr;
    if (g_utf8_validate_len(data, static_cast<gsize>(end - data), &stop)) return true;
    // Validation stops at the first byte it rejects. If that is a NUL, checking resumes after it:
    // "a\0b" stops at index 1, then "b" passes. Any other byte is malformed. Empty data is
    // accepted without entering the loop.
    if (*stop != '\0') return false;
    data = stop + 1;
  }
  return true;
}

// Counts UTF-16 code units without converting, assuming well-formed UTF-8. A two-byte character
// gives 1 unit; a four-byte one gives 2, as its lead byte passes both tests.
std::size_t utf16_units(std::string_view text) {
  std::size_t units = 0;
  for (unsigned char byte : text) {
    if ((byte & 0xC0) != 0x80) units += 1;  // a character starts here
    if (byte >= 0xF0) units += 1;           // outside the Basic Multilingual Plane: a surrogate pair
  }
  return units;
}

std::string too_long(std::string_view attribute, std::size_t limit) {
  return fmt::format("Attribute '{}' is longer than platform limit of {} chars", attribute, limit);
}

}  // namespace

// ---- Entries --------------------------------------------------------------------

struct SecretStoreEntry::Connection {
  // Takes over the caller's references to service and schema; the destructor releases them.
  Connection(SecretService* service, SecretSchema* schema, std::string account)
      : service(service), schema(schema), account(std::move(account)) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    g_object_unref(service);
    secret_schema_unref(schema);
  }

  // service and account, as the schema names them.
  GHashTable* attributes() const {
    // The table owns its copied keys and values, so the caller just unreferences it.
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    // The schema's name is the service name that open() gave it, so it needs no field of its own.
    g_hash_table_insert(table, g_strdup("service"), g_strdup(schema->name));
    g_hash_table_insert(table, g_strdup("account"), g_strdup(account.c_str()));
    return table;
  }

  SecretService* service;
  SecretSchema* schema;
  std::string account;
};

// The members that handle the unique_ptr are defined here, where Connection is a complete type,
// which deleting it requires.
SecretStoreEntry::SecretStoreEntry(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
SecretStoreEntry::SecretStoreEntry(SecretStoreEntry&&) noexcept = default;
SecretStoreEntry& SecretStoreEntry::operator=(SecretStoreEntry&&) noexcept = default;
SecretStoreEntry::~SecretStoreEntry() = default;

SecretStoreEntry SecretStoreEntry::open(std::string service, std::string account) {
  // The names are checked before the deadline is created, so a rejected one starts no thread and
  // contacts no service.
  if (account.size() > kAccountLimitBytes) throw SecretStoreError(too_long("user", kAccountLimitBytes));
  // D-Bus texts end at a NUL: "a\0b" would share the entry of "a".
  if (account.find('\0') != std::string::npos || service.find('\0') != std::string::npos)
    throw SecretStoreError("Attribute 'user' contains a NUL character");

  AnswerDeadline deadline;
  GError* error = nullptr;
  // Our own service object, not libsecret's shared one: each entry gets a
  // fresh session, and the Secret Service is the only back end (the
  // secret_password_* calls may pick libsecret's file back end instead).
  SecretService* opened = secret_service_open_sync(velmar_secret_service_get_type(), nullptr,
                                                   SECRET_SERVICE_OPEN_SESSION, deadline.cancellable(), &error);
  if (opened == nullptr) throw failure(deadline, error, "the Secret Service could not be opened");
  SecretSchema* schema = secret_schema_new(service.c_str(), SECRET_SCHEMA_NONE, "service",
                                           SECRET_SCHEMA_ATTRIBUTE_STRING, "account", SECRET_SCHEMA_ATTRIBUTE_STRING,
                                           nullptr);
  return SecretStoreEntry(std::make_unique<Connection>(opened, schema, std::move(account)));
}

std::optional<runtime::SecretText> SecretStoreEntry::read() {
  AnswerDeadline deadline;
  // Declared after the deadline and therefore destroyed before it, so the service is never left
  // pointing at a dead deadline.
  DeadlineBinding binding(connection_->service, deadline);
  GHashTable* attributes = connection_->attributes();
  GError* error = nullptr;
  SecretValue* value = secret_service_lookup_sync(connection_->service, connection_->schema, attributes,
                                                  deadline.cancellable(), &error);
  g_hash_table_unref(attributes);
  if (value == nullptr) {
    // A null value without an error means that no item matched, which is not a failure. If the
    // limit passed, absence is not certain, so it throws.
    if (error == nullptr && !deadline.expiry()) return std::nullopt;
    throw failure(deadline, error, "the secret could not be read");
  }
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  // Both ways out release the value; the bytes point into it, so they are checked and copied
  // before that.
  if (!is_utf8(bytes, length)) {
    secret_value_unref(value);
    throw SecretStoreError("Data is not UTF-8 encoded");
  }
  runtime::SecretText secret{std::string(bytes, length)};
  // libsecret keeps its copy in its own secure memory, cleared when freed.
  secret_value_unref(value);
  return secret;
}

void SecretStoreEntry::write(std::string_view secret, std::string_view label) {
  // Each UTF-16 unit takes 2 bytes: three ASCII letters count as 6. The check comes before any
  // contact with the service.
  if (utf16_units(secret) * 2 > kSecretLimitUtf16Bytes)
    throw SecretStoreError(too_long("password encoded as UTF-16", kSecretLimitUtf16Bytes));
  AnswerDeadline deadline;
  DeadlineBinding binding(connection_->service, deadline);
  GHashTable* attributes = connection_->attributes();
  // The length is given explicitly, so a NUL inside the secret does not cut it short.
  SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
  // A string_view need not end in a NUL, which the C call requires.
  std::string label_text(label);
  GError* error = nullptr;
  gboolean stored =
      secret_service_store_sync(connection_->service, connection_->schema, attributes, SECRET_COLLECTION_DEFAULT,
                                label_text.c_str(), value, deadline.cancellable(), &error);
  secret_value_unref(value);
  g_hash_table_unref(attributes);
  // Expiry counts as failure even if the call reported success, so an exception does not prove
  // that nothing was stored.
  if (!stored || deadline.expiry()) throw failure(deadline, error, "the keyring did not store the secret");
}

bool SecretStoreEntry::remove() {
  AnswerDeadline deadline;
  DeadlineBinding binding(connection_->service, deadline);
  GHashTable* attributes = connection_->attributes();
  GError* error = nullptr;
  gboolean removed = secret_service_clear_sync(connection_->service, connection_->schema, attributes,
                                               deadline.cancellable(), &error);
  g_hash_table_unref(attributes);
  if (error != nullptr || deadline.expiry()) throw failure(deadline, error, "the secret could not be removed");
  // False without an error means there was no matching item to remove.
  return removed != FALSE;
}

}  // namespace velmar::platform
