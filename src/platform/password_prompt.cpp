/*
 * Obtains the sudo password for a coroutine, from a GTK dialog or from an environment variable.
 * DialogPasswordPrompt posts the dialog to the main thread and awaits a reply slot that the
 * dialog's signal handlers fill. A PromptRun ties the dialog, its entry and the slot together
 * until the dialog is destroyed. make_password_provider chooses between the two sources when it is
 * called.
 */
#include "platform/password_prompt.hpp"

#include "runtime/reply_slot.hpp"
#include "text/visible_text.hpp"

#include <cstdlib>
#include <atomic>
#include <asio/this_coro.hpp>
#include <gtk/gtk.h>

#include <memory>
#include <utility>

namespace velmar::platform {
namespace {

using Answer = std::optional<runtime::SecretText>;

// Shared by the two signal handlers of one dialog. on_destroy deletes it, so it lives exactly as
// long as the dialog does.
struct PromptRun {
  GtkWidget* dialog = nullptr;
  GtkWidget* entry = nullptr;
  std::shared_ptr<runtime::ReplySlot<Answer>> slot;
};

// The window the user is working in, if any, so the dialog stays above it.
GtkWindow* active_window() {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* chosen = nullptr;
  for (GList* item = windows; item != nullptr; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (!gtk_widget_get_visible(GTK_WIDGET(window))) continue;
    if (gtk_window_is_active(window)) {
      chosen = window;
      break;
    }
    // The first visible window is the fallback; the search goes on in case a later one is active.
    if (chosen == nullptr) chosen = window;
  }
  // The list belongs to the caller, but the windows in it do not and are not unreferenced.
  g_list_free(windows);
  return chosen;
}

// Any response but OK, such as Cancel or closing the window, leaves the answer empty, which means
// the user declined.
void on_response(GtkDialog*, gint response, gpointer data) {
  auto* run = static_cast<PromptRun*>(data);
  Answer answer;
  if (response == GTK_RESPONSE_OK) answer = runtime::SecretText::copy_of(gtk_entry_get_text(GTK_ENTRY(run->entry)));
  // The entry's buffer overwrites the text it deletes.
  gtk_entry_set_text(GTK_ENTRY(run->entry), "");
  // The answer must be set before the dialog is destroyed, because on_destroy then sets the same
  // slot to nothing.
  run->slot->set(std::move(answer));
  // Destroying the dialog runs on_destroy, which deletes run; nothing may use run after this call.
  gtk_widget_destroy(run->dialog);
}

// Also when the dialog goes with its parent window, unanswered: the command then gets nothing.
void on_destroy(GtkWidget*, gpointer data) {
  auto* run = static_cast<PromptRun*>(data);
  run->slot->set(std::nullopt);
  delete run;
}

void show_dialog(const std::string& description, std::shared_ptr<runtime::ReplySlot<Answer>> slot) {
  GtkWindow* parent = active_window();
  GtkWidget* dialog = gtk_dialog_new_with_buttons("Mot de passe sudo", parent,
                                                  static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL |
                                                                              GTK_DIALOG_DESTROY_WITH_PARENT),
                                                  "Annuler", GTK_RESPONSE_CANCEL, "Valider", GTK_RESPONSE_OK, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);

  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(content), 12);
  gtk_box_set_spacing(GTK_BOX(content), 8);
  // Plain text, never markup: the description holds server paths, shown with their invisible characters escaped.
  GtkWidget* what = gtk_label_new(text::with_invisibles_escaped(description).c_str());
  gtk_label_set_xalign(GTK_LABEL(what), 0);
  gtk_label_set_line_wrap(GTK_LABEL(what), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(what), 70);
  gtk_label_set_selectable(GTK_LABEL(what), TRUE);
  GtkWidget* ask = gtk_label_new("Mot de passe sudo du compte sur le serveur :");
  gtk_label_set_xalign(GTK_LABEL(ask), 0);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_visibility(GTK_ENTRY(entry), FALSE);
  gtk_entry_set_input_purpose(GTK_ENTRY(entry), GTK_INPUT_PURPOSE_PASSWORD);
  // Enter in the entry triggers the dialog's default response, set to OK above.
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_box_pack_start(GTK_BOX(content), what, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(content), ask, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(content), entry, FALSE, FALSE, 0);

  // Ownership passes to the "destroy" handler, so a dialog without that connection would leak its
  // run.
  auto* run = new PromptRun{dialog, entry, std::move(slot)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), run);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroy), run);
  gtk_widget_show_all(dialog);
  // The selectable description label can also take the focus, so the entry is given it explicitly
  // for typing at once.
  gtk_widget_grab_focus(entry);
}

}  // namespace

asio::awaitable<std::optional<runtime::SecretText>> DialogPasswordPrompt::ask_password(std::string description) {
  // The slot is made with this coroutine's executor. The coroutine and the posted closure share
  // it, so it outlives whichever finishes first.
  auto slot = runtime::make_reply_slot<Answer>(co_await asio::this_coro::executor);
  // GTK is touched only inside the posted closure. The description is moved into it because the
  // dialog is built later, on another thread's turn.
  main_thread_.post([description = std::move(description), slot]() { show_dialog(description, slot); });
  co_return co_await slot->wait();
}

namespace {

// Off until allowed explicitly; atomic, so it may be set and read on different threads.
std::atomic<bool> test_password_allowed{false};

class EnvironmentPasswordProvider final : public PasswordProvider {
 public:
  asio::awaitable<std::optional<runtime::SecretText>> ask_password(std::string) override {
    const char* value = std::getenv("VELMAR_TEST_SUDO_PASSWORD");
    // The variable is read at each request; if it has since been unset, the answer is the same as
    // a declined dialog.
    if (value == nullptr) co_return std::nullopt;
    co_return runtime::SecretText::copy_of(value);
  }
};

}  // namespace

void allow_test_password_from_environment(bool allowed) { test_password_allowed = allowed; }

std::unique_ptr<PasswordProvider> make_password_provider(platform::MainThread& main_thread) {
  // Both conditions are needed. A variable that is set but empty still selects this provider,
  // which then answers an empty password.
  if (test_password_allowed.load() && std::getenv("VELMAR_TEST_SUDO_PASSWORD") != nullptr) {
    return std::make_unique<EnvironmentPasswordProvider>();
  }
  return std::make_unique<DialogPasswordPrompt>(main_thread);
}

}  // namespace velmar::platform
