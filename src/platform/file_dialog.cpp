#include "platform/file_dialog.hpp"

#include <string>

namespace velmar::platform {
namespace {

struct DialogRun {
  GtkFileChooserNative* dialog;
  bool multiple;
  std::function<void(Json)> done;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* run = static_cast<DialogRun*>(data);
  Json result = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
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
      result = paths.front();
    }
  }
  run->done(result);
  g_object_unref(run->dialog);
  delete run;
}

}  // namespace

void open_file_dialog(GtkWindow* parent, const Json& options, std::function<void(Json)> done) {
  bool directory = options.value("directory", false);
  bool multiple = options.value("multiple", false);
  std::string title = options.contains("title") && options["title"].is_string() ? options["title"].get<std::string>()
                                                                                  : std::string();
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.empty() ? nullptr : title.c_str(), parent,
      directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple);
  if (options.contains("defaultPath") && options["defaultPath"].is_string()) {
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), options["defaultPath"].get<std::string>().c_str());
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  auto* run = new DialogRun{dialog, multiple, std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), run);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace velmar::platform
