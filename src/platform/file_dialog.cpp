/*
 * Shows GTK's native open dialog, or stands in for it with queued test paths, and passes the
 * outcome to a callback as JSON. open_file_dialog looks at the test queue first; if there is one,
 * it answers at once and builds no dialog. Otherwise it sets up the chooser from the options and
 * returns, and on_response later turns the user's choice into the answer. The queue is
 * process-wide state that allow_test_dialog_answers_from_environment fills, so that call has to
 * come before the dialogs it should affect.
 */
#include "platform/file_dialog.hpp"

#include "runtime/diag.hpp"

#include <cctype>
#include <cstdlib>
#include <string>

namespace velmar::platform {
namespace {

// What one open dialog needs until its response: allocated in open_file_dialog, deleted in
// on_response, and holding the reference that keeps the dialog alive.
struct DialogRun {
  GtkFileChooserNative* dialog;
  bool multiple;
  std::function<void(Json)> done;
};

// Main thread only, like every dialog; null while the dialogs are real.
std::optional<std::deque<std::string>>& test_answers() {
  static std::optional<std::deque<std::string>> answers;
  return answers;
}

// Gives test answers the same shapes as real ones: "/a" becomes ["/a"] with multiple and "/a"
// without, while an empty path becomes null.
Json answer_of(const std::string& path, bool multiple) {
  if (path.empty()) return nullptr;
  return multiple ? Json::array({path}) : Json(path);
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* run = static_cast<DialogRun*>(data);
  Json result = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    // The list and each name in it belong to the caller, hence a g_free per item and g_slist_free
    // for the links.
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    Json paths = Json::array();
    for (GSList* item = files; item != nullptr; item = item->next) {
      paths.push_back(std::string(static_cast<char*>(item->data)));
      g_free(item->data);
    }
    g_slist_free(files);
    if (run->multiple) {
      result = paths;
    } else if (!paths.empty()) {
      // With nothing in the list, the single-choice answer stays null, as for a cancel.
      result = paths.front();
    }
  }
  // The callback lives inside `run`, so it has to be called before the delete.
  run->done(result);
  g_object_unref(run->dialog);
  delete run;
}

// Puts each letter in a two-case bracket and copies the rest: "mp4" gives "*.[mM][pP]4". Nothing
// is escaped, so callers pass only what plain_extension accepts; a "*" or "[" would act as a
// wildcard.
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      pattern += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

bool plain_extension(const std::string& extension) {
  if (extension.empty()) return false;
  for (char c : extension) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are refused before isalnum, whose answer for them depends on the locale.
    // "tar.gz" fails too, because of its dot.
    if (byte >= 0x80 || !std::isalnum(byte)) return false;
  }
  return true;
}

}  // namespace

std::vector<DialogFilter> dialog_filters(const Json& options) {
  std::vector<DialogFilter> filters;
  if (!options.is_object() || !options.contains("filters") || !options["filters"].is_array()) return filters;
  for (const Json& filter : options["filters"]) {
    if (!filter.is_object() || !filter.contains("extensions") || !filter["extensions"].is_array()) continue;
    DialogFilter made;
    if (filter.contains("name") && filter["name"].is_string()) made.name = filter["name"].get<std::string>();
    for (const Json& extension : filter["extensions"]) {
      if (extension.is_string() && plain_extension(extension.get<std::string>()))
        made.patterns.push_back(any_case_pattern(extension.get<std::string>()));
    }
    // A GTK filter without patterns matches no file, so one that lost all its extensions is not
    // offered.
    if (!made.patterns.empty()) filters.push_back(std::move(made));
  }
  return filters;
}

std::optional<std::deque<std::string>> parse_dialog_answers(std::string_view text) {
  // With exceptions turned off, bad JSON yields a discarded value, which then fails the array
  // test.
  const Json list = Json::parse(text, nullptr, false);
  if (!list.is_array()) return std::nullopt;
  std::deque<std::string> answers;
  for (const Json& item : list) {
    if (!item.is_string()) return std::nullopt;
    answers.push_back(item.get<std::string>());
  }
  return answers;
}

void allow_test_dialog_answers_from_environment(bool allowed) {
  const char* text = std::getenv("VELMAR_TEST_OPEN_DIALOG");
  // A variable that is set but empty still counts: its text fails to parse, and every dialog then
  // answers as cancelled.
  if (!allowed || text == nullptr) return;
  test_answers() = parse_dialog_answers(text);
  // A malformed list must not fall back to a real dialog that nobody will answer.
  if (!test_answers()) {
    runtime::diag("VELMAR_TEST_OPEN_DIALOG is not a JSON list of paths: every dialog answers as cancelled");
    test_answers().emplace();
  }
}

void open_file_dialog(GtkWindow* parent, const Json& options, std::function<void(Json)> done) {
  bool directory = options.value("directory", false);
  bool multiple = options.value("multiple", false);
  // This tests whether a queue exists, not whether it has entries: a used-up queue leaves `path`
  // empty and still answers null.
  if (auto& answers = test_answers()) {
    std::string path;
    if (!answers->empty()) {
      path = std::move(answers->front());
      answers->pop_front();
    }
    // Here `done` runs before this function returns; with a real dialog it runs later, from the
    // response signal.
    done(answer_of(path, multiple));
    return;
  }
  std::string title = options.contains("title") && options["title"].is_string() ? options["title"].get<std::string>()
                                                                                  : std::string();
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.empty() ? nullptr : title.c_str(), parent,
      directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple);
  if (options.contains("defaultPath") && options["defaultPath"].is_string()) {
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), options["defaultPath"].get<std::string>().c_str());
  }
  for (const DialogFilter& wanted : dialog_filters(options)) {
    // The chooser takes the filter's floating reference.
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, wanted.name.empty() ? nullptr : wanted.name.c_str());
    for (const std::string& pattern : wanted.patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // From here on `run` is freed only by on_response.
  auto* run = new DialogRun{dialog, multiple, std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), run);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace velmar::platform
