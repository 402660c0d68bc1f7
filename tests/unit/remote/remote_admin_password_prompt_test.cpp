// The sudo password dialog on a real display: the typed password comes back,
// a refusal or a dialog closed unanswered gives nothing. Skipped without a
// display (run under xvfb-run to include it).
#include "platform/password_prompt.hpp"
#include "runtime/runtime.hpp"

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace velmar::platform {
namespace {

// Work posted to the default GLib context, which the test thread runs.
class GlibMainThread final : public platform::MainThread {
 public:
  void post(std::function<void()> work) override {
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(work)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }
};

GtkDialog* find_prompt() {
  GList* windows = gtk_window_list_toplevels();
  GtkDialog* found = nullptr;
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (GTK_IS_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) found = GTK_DIALOG(item->data);
  }
  g_list_free(windows);
  return found;
}

void find_widgets(GtkWidget* widget, GtkEntry** entry, std::string* labels) {
  if (GTK_IS_ENTRY(widget)) *entry = GTK_ENTRY(widget);
  if (GTK_IS_LABEL(widget)) *labels += std::string(gtk_label_get_text(GTK_LABEL(widget))) + "|";
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr; child = child->next) {
      find_widgets(GTK_WIDGET(child->data), entry, labels);
    }
    g_list_free(children);
  }
}

class PasswordPromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display: run under xvfb-run to test the dialog";
    // Owned for the whole test, as a running main loop owns it: posted work then always waits for this thread.
    ASSERT_TRUE(g_main_context_acquire(nullptr));
    acquired_ = true;
  }
  void TearDown() override {
    if (acquired_) g_main_context_release(nullptr);
  }

  // Asks, lets `act` handle the dialog once it shows, and answers what the prompt gave.
  std::optional<std::string> ask(const std::string& description, const std::function<void(GtkDialog*)>& act) {
    DialogPasswordPrompt prompt(main_thread_);
    auto answer = asio::co_spawn(runtime_.io(), prompt.ask_password(description), asio::use_future);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool acted = false;
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      GtkDialog* dialog = acted ? nullptr : find_prompt();
      if (dialog != nullptr) {
        GtkEntry* entry = nullptr;
        std::string labels;
        find_widgets(GTK_WIDGET(dialog), &entry, &labels);
        shown_ = labels;
        EXPECT_TRUE(entry != nullptr && !gtk_entry_get_visibility(entry));
        act(dialog);
        acted = true;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the prompt never answered";
        return std::nullopt;
      }
    }
    auto secret = answer.get();
    if (!secret) return std::nullopt;
    return std::string(secret->view());
  }

  static GtkEntry* entry_of(GtkDialog* dialog) {
    GtkEntry* entry = nullptr;
    std::string ignored;
    find_widgets(GTK_WIDGET(dialog), &entry, &ignored);
    return entry;
  }

  runtime::Runtime runtime_{2, 1};
  GlibMainThread main_thread_;
  std::string shown_;
  bool acquired_ = false;
};

TEST_F(PasswordPromptTest, AnswersWhatWasTypedOrNothing) {
  auto typed = ask("Créer le dossier :\n/srv/<b>a</b>", [](GtkDialog* dialog) {
    gtk_entry_set_text(entry_of(dialog), "s3cret pass");
    gtk_dialog_response(dialog, GTK_RESPONSE_OK);
  });
  EXPECT_EQ(typed, "s3cret pass");
  // Shown as plain text, markup and all.
  EXPECT_NE(shown_.find("Créer le dossier :\n/srv/<b>a</b>|"), std::string::npos) << shown_;

  // A right-to-left override cannot make the path read as another one.
  auto reversed = ask("Supprimer le fichier :\n/srv/photo\u202Egpj.exe", [](GtkDialog* dialog) {
    gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
  });
  EXPECT_EQ(reversed, std::nullopt);
  EXPECT_NE(shown_.find("/srv/photo<U+202E>gpj.exe|"), std::string::npos) << shown_;
  EXPECT_EQ(shown_.find("\u202E"), std::string::npos) << shown_;

  auto declined = ask("Supprimer le fichier :\n/srv/a", [](GtkDialog* dialog) {
    gtk_entry_set_text(entry_of(dialog), "typed anyway");
    gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
  });
  EXPECT_EQ(declined, std::nullopt);

  auto closed = ask("Supprimer le fichier :\n/srv/a", [](GtkDialog* dialog) { gtk_widget_destroy(GTK_WIDGET(dialog)); });
  EXPECT_EQ(closed, std::nullopt);
}

}  // namespace
}  // namespace velmar::platform
