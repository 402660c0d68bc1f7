/*
 * Closes a real GTK window holding a WebKit view and checks whether the window goes away or the
 * close is handed to the callback given to attach_close_guard. Tests set or clear the hold, ask
 * for the close and then look at window_ and requests_. Loading a document or ending the web
 * process must clear the hold.
 */
#include "platform/close_guard.hpp"

#include "main_loop_wait.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace velmar::platform {
namespace {

using test_support::run_main_loop_until;

// A real window and view under the display, closed as the title bar would close it.
class CloseGuardWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display: run under xvfb-run to close a real window";
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // The handler nulls window_ through its address, so a null pointer is the tests' sign that the
    // window has closed, and TearDown does not destroy it twice.
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                       *static_cast<GtkWidget**>(data) = nullptr;
                     }),
                     &window_);
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    attach_close_guard(GTK_WINDOW(window_), view_, [this] { ++requests_; });
    load("first");
    gtk_widget_show_all(window_);
  }

  void TearDown() override {
    if (window_ != nullptr) gtk_widget_destroy(window_);
  }

  void load(const char* title) {
    std::string html = std::string("<html><head><title>") + title + "</title></head></html>";
    webkit_web_view_load_html(view_, html.c_str(), "http://localhost/");
    // Waiting for the title makes sure the document has arrived before a test sets a hold, since a
    // new document clears it.
    ASSERT_TRUE(run_main_loop_until([&] { return window_ != nullptr && this->title() == title; }));
  }

  std::string title() {
    const char* text = webkit_web_view_get_title(view_);
    return text ? text : "";
  }


  // Asks for the close and lets it play out.
  void ask_close() {
    gtk_window_close(GTK_WINDOW(window_));
    // A held close destroys nothing that could be waited for, so the loop runs for 200 ms before
    // the window counts as kept.
    auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    run_main_loop_until([&] { return window_ == nullptr || std::chrono::steady_clock::now() > settle; });
  }

  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  int requests_ = 0;
};

TEST_F(CloseGuardWindow, ClosesAtOnceWithoutAHold) {
  ASSERT_FALSE(close_held(GTK_WINDOW(window_)));
  ask_close();
  EXPECT_EQ(window_, nullptr);
  EXPECT_EQ(requests_, 0);
}

TEST_F(CloseGuardWindow, AHeldCloseGoesToThePageEveryTime) {
  set_close_held(GTK_WINDOW(window_), true);
  ask_close();
  ask_close();
  ASSERT_NE(window_, nullptr);
  EXPECT_EQ(requests_, 2);
  // Releasing the hold lets the next close through without another request, so the count stays at
  // 2.
  set_close_held(GTK_WINDOW(window_), false);
  ask_close();
  EXPECT_EQ(window_, nullptr);
  EXPECT_EQ(requests_, 2);
}

TEST_F(CloseGuardWindow, ANewDocumentLetsGoOfTheHold) {
  set_close_held(GTK_WINDOW(window_), true);
  load("second");
  EXPECT_FALSE(close_held(GTK_WINDOW(window_)));
  ask_close();
  EXPECT_EQ(window_, nullptr);
  EXPECT_EQ(requests_, 0);
}

TEST_F(CloseGuardWindow, ADeadWebProcessLetsGoOfTheHold) {
  set_close_held(GTK_WINDOW(window_), true);
  webkit_web_view_terminate_web_process(view_);
  // The web process ends asynchronously, so the hold is polled while the main loop runs.
  ASSERT_TRUE(run_main_loop_until([&] { return !close_held(GTK_WINDOW(window_)); }));
  ask_close();
  EXPECT_EQ(window_, nullptr);
}

}  // namespace
}  // namespace velmar::platform
