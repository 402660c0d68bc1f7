/*
 * Follows dropped files from the URI list a drag carries to the reports the page receives. The
 * first tests check the parts alone: parsing the list, building the drop payload and limiting how
 * often moves are reported. The last one has another process drag onto a real WebKit view, and
 * checks that file drags become reports while other drags still reach the page. That part needs a
 * display and a working Python drag source, and is skipped without them.
 */
#include "platform/file_drops.hpp"

#include "main_loop_wait.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace velmar::platform {
namespace {

using test_support::run_main_loop_until;

using Paths = std::vector<std::string>;

TEST(FileDrops, PathsFromUriList) {
  struct Case {
    const char* name;
    std::string list;
    Paths paths;
  };
  // The parser has to accept the machine's real name as well as localhost, so one case is built
  // from it.
  const std::string host = g_get_host_name();
  const Case cases[] = {
      {"one file", "file:///home/ana/notes.txt\r\n", {"/home/ana/notes.txt"}},
      {"escapes and spaces", "file:///srv/a%20b/%C3%A9t%C3%A9%25.txt", {"/srv/a b/été%.txt"}},
      {"bytes that are not UTF-8 stay as they are", "file:///tmp/caf%E9", {"/tmp/caf\xe9"}},
      {"CRLF, LF, blank lines, comments and padding",
       "# copied by the file manager\r\nfile:///a\r\n\r\n  file:///b  \nfile:///c",
       {"/a", "/b", "/c"}},
      {"a folder loses its trailing slash, the root keeps its own", "file:///srv/site/\r\nfile:///\r\n",
       {"/srv/site", "/"}},
      {"other schemes are ignored", "https://example.org/x\r\nsftp://host/srv/x\r\ntrash:///y\r\nfile:///kept\r\n",
       {"/kept"}},
      {"this machine by name", "file://localhost/etc/a\r\nfile://LOCALHOST/etc/b\r\nfile://" + host + "/etc/c",
       {"/etc/a", "/etc/b", "/etc/c"}},
      {"another machine's files are not ours", "file://elsewhere.example/etc/passwd\r\n", {}},
      {"escapes that would cut or split the path", "file:///a%00b\r\nfile:///a%2Fb\r\n", {}},
      {"nothing at all", "", {}},
      {"comments only", "# nothing\r\n#file:///x\r\n", {}},
  };
  // Escapes are decoded to raw bytes: %C3%A9 becomes é, %25 becomes a plain percent sign, and %E9
  // stays a lone byte that is not valid UTF-8.
  for (const auto& c : cases) EXPECT_EQ(local_paths_from_uri_list(c.list), c.paths) << c.name;
}

TEST(FileDrops, DropPayloadKeepsWhatThePageCanCarry) {
  // The middle path ends in a byte that is not valid UTF-8, which JSON text cannot carry. It is
  // left out and the other two keep their order.
  auto payload = drop_payload(12, 34, {"/srv/a b", "/tmp/caf\xe9", "/tmp/été"});
  ASSERT_TRUE(payload.has_value());
  EXPECT_EQ(payload->dump(), R"({"phase":"drop","x":12,"y":34,"paths":["/srv/a b","/tmp/été"]})");

  EXPECT_FALSE(drop_payload(0, 0, {}).has_value());
  // When no path can be carried there is no payload at all, rather than one with an empty list.
  EXPECT_FALSE(drop_payload(0, 0, {"/tmp/caf\xe9"}).has_value());
}

// offer() returns how long to wait, and 0 means send now. The first send at 1'000'000 opens an
// interval ending at 1'016'000, so an offer at 1'005'000 must wait 11'000. sent() restarts the
// interval, which then ends at 1'032'000, leaving 12'000 from 1'020'000. After reset() an offer
// goes at once, although only 1'000 has passed since the last.
TEST(FileDrops, OverReportsAtMostOncePerInterval) {
  OverThrottle throttle(16'000);
  EXPECT_EQ(throttle.offer(1'000'000), 0);  // the first goes at once
  EXPECT_EQ(throttle.offer(1'005'000), 11'000);
  EXPECT_EQ(throttle.offer(1'015'999), 1);
  throttle.sent(1'016'000);  // the held one went
  EXPECT_EQ(throttle.offer(1'020'000), 12'000);
  EXPECT_EQ(throttle.offer(1'032'000), 0);
  throttle.reset();  // a new drag starts fresh
  EXPECT_EQ(throttle.offer(1'033'000), 0);
}

// A drag source in another process, as a file manager is: tools/file_manager_drag.py.
constexpr const char* kDragSourceScript = VELMAR_TEST_TOOLS_DIR "/file_manager_drag.py";
constexpr const char* kPython = "/usr/bin/python3";

// Runs a short Python program that loads GTK 3 and libXtst and does nothing else. If either is
// missing it exits with an error, and the drag test is skipped rather than failed.
bool drag_source_can_run() {
  gchar* argv[] = {const_cast<gchar*>(kPython), const_cast<gchar*>("-c"),
                   const_cast<gchar*>("import ctypes, gi; gi.require_version('Gtk', '3.0'); "
                                      "from gi.repository import Gtk; ctypes.CDLL('libXtst.so.6')"),
                   nullptr};
  gint status = 1;
  auto quiet = static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
  if (!g_spawn_sync(nullptr, argv, nullptr, quiet, nullptr, nullptr, nullptr, nullptr, &status, nullptr)) {
    return false;
  }
  return g_spawn_check_wait_status(status, nullptr);
}

// A real window with a real view under the display, dragged onto by another process.
class RealFileDrag : public ::testing::Test {
 protected:
  // The window's place on the screen. The drag source works in screen coordinates, so drag() adds
  // these to each view point.
  static constexpr int kViewX = 300;
  static constexpr int kViewY = 40;

  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display: run under xvfb-run to drag onto a real view";
    if (!drag_source_can_run()) GTEST_SKIP() << "no Python GTK 3 with libXtst to act as the file manager";
    // The process id keeps test runs that overlap from sharing a folder.
    folder_ = std::filesystem::temp_directory_path() / ("velmar-drops-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_ / "dossier");
    std::ofstream(folder_ / "a b.txt") << "x";

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_move(GTK_WINDOW(window_), kViewX, kViewY);
    gtk_window_set_default_size(GTK_WINDOW(window_), 400, 300);
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
    attach_file_drops(view_, [this](const Json& payload) { reports_.push_back(payload); });
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // The page names in its title the kinds of drag WebKit passed it, so a test can wait for one to come
    // and then see that no other came before it.
    webkit_web_view_load_html(view_,
                              "<html><head><title>untouched</title><script>"
                              "const seen = new Set();"
                              "function entered(types) {"
                              "  seen.add(types.includes('Files') || types.includes('text/uri-list') ? 'files' : 'text');"
                              "  document.title = 'dragged ' + [...seen].sort().join('+');"
                              "}</script></head>"
                              "<body style='height:100vh' ondragenter='entered([...event.dataTransfer.types])'>"
                              "drop here</body></html>",
                              "http://localhost/");
    gtk_widget_show_all(window_);
    // The title shows that the page and its script have loaded, and the mapping that the window is
    // on screen to receive a drag.
    ASSERT_TRUE(run_main_loop_until([this] { return title() == "untouched" && gtk_widget_get_mapped(window_); }));
    // Kept to show at the end that no drop made the view navigate away.
    page_uri_ = webkit_web_view_get_uri(view_);
  }

  void TearDown() override {
    if (window_ != nullptr) gtk_widget_destroy(window_);
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }


  // Runs the other process's drag to the view point (x, y) and waits for it to end.
  void drag(const std::string& kind, int x, int y, const std::vector<std::string>& items) {
    std::vector<std::string> args = {kPython, kDragSourceScript, kind, std::to_string(kViewX + x),
                                     std::to_string(kViewY + y)};
    args.insert(args.end(), items.begin(), items.end());
    std::vector<gchar*> argv;
    // argv points into the strings of args, so args must not change from here until the process
    // has been spawned.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    GPid pid = 0;
    GError* error = nullptr;
    // G_SPAWN_DO_NOT_REAP_CHILD leaves the child for the watch below to collect; without it the
    // watch could not be used.
    ASSERT_TRUE(g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, &error))
        << (error ? error->message : "");
    bool ended = false;
    g_child_watch_add(pid, +[](GPid child, gint, gpointer data) {
      *static_cast<bool*>(data) = true;
      g_spawn_close_pid(child);
    }, &ended);
    // The main loop must keep running during the drag, because this process's window has to answer
    // the drag events. A blocking wait would leave the source without replies.
    ASSERT_TRUE(run_main_loop_until([&] { return ended; }));
  }

  std::string title() {
    const char* text = webkit_web_view_get_title(view_);
    return text ? text : "";
  }

  // Escapes what a URI cannot hold, so "a b.txt" is sent with %20 and has to be decoded on the way
  // back.
  std::string uri_of(const std::filesystem::path& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string text = uri ? uri : "";
    g_free(uri);
    return text;
  }

  std::filesystem::path folder_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::string page_uri_;
  std::vector<Json> reports_;
};

// One test for both drags: they share the display's only pointer, so they must not run side by side.
TEST_F(RealFileDrag, FilesGoToThePageAndOtherDragsToWebKit) {
  // The list mixes a name with a space, a folder with a trailing slash and a web address. Only the
  // two local paths may come through, the folder without its slash.
  drag("files", 200, 150, {uri_of(folder_ / "a b.txt"), uri_of(folder_ / "dossier") + "/", "https://example.org/"});
  // The source process can end before the drop report arrives, so the report is waited for
  // separately.
  ASSERT_TRUE(run_main_loop_until([&] { return !reports_.empty() && reports_.back()["phase"] == "drop"; }));

  ASSERT_GE(reports_.size(), 2u);
  EXPECT_EQ(reports_.front()["phase"], "enter");
  // Covers the reports strictly between the first and the last. With just two there is nothing to
  // check here.
  for (std::size_t i = 1; i + 1 < reports_.size(); ++i) EXPECT_EQ(reports_[i]["phase"], "over") << reports_[i];
  const Json& drop = reports_.back();
  EXPECT_EQ(drop["phase"], "drop");
  EXPECT_EQ(drop["x"], 204);
  EXPECT_EQ(drop["y"], 152);
  EXPECT_EQ(drop["paths"], Json::array({(folder_ / "a b.txt").string(), (folder_ / "dossier").string()}));

  reports_.clear();
  drag("text", 200, 150, {"some text"});
  // The page handles drags in the order they came: once the text drag is there, a file drag passed to
  // WebKit, or a navigation it started, would show already.
  EXPECT_TRUE(run_main_loop_until([&] { return title().starts_with("dragged"); }))
      << "WebKit did not get the text drag";
  // The page collects the kinds it has seen and sorts them, so a file drag that had reached it
  // would make this "dragged files+text".
  EXPECT_EQ(title(), "dragged text") << "WebKit saw the file drag";
  EXPECT_TRUE(reports_.empty()) << reports_.size() << " report(s)";
  EXPECT_EQ(webkit_web_view_get_uri(view_), page_uri_);
}

}  // namespace
}  // namespace velmar::platform
