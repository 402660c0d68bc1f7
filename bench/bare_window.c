/* The engine's own floor for start-up and memory: a bare GTK 3 window with one WebKitGTK view painting a small
 * static page, and nothing else. Prints "first-paint-ms N" (process start to the page's first painted frame, on the
 * same clock as velmar's start-up probe), then stays open until killed, so that its memory can be read. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double clock_ms(clockid_t clock) {
  struct timespec now;
  clock_gettime(clock, &now);
  return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}

/* The process's start on the wall clock, from the kernel's start time (field 22 of /proc/self/stat). */
static double process_start_epoch_ms(void) {
  char text[1024] = {0};
  FILE* stat = fopen("/proc/self/stat", "r");
  if (stat == NULL) return 0;
  size_t length = fread(text, 1, sizeof text - 1, stat);
  fclose(stat);
  text[length] = '\0';
  char* field = strrchr(text, ')');
  if (field == NULL) return 0;
  unsigned long long ticks = 0;
  field += 2;
  for (int index = 3; index < 22 && field != NULL; ++index) {
    field = strchr(field, ' ');
    if (field != NULL) ++field;
  }
  if (field == NULL || sscanf(field, "%llu", &ticks) != 1) return 0;
  double start_boot = (double)ticks * 1000.0 / (double)sysconf(_SC_CLK_TCK);
  return clock_ms(CLOCK_REALTIME) - (clock_ms(CLOCK_BOOTTIME) - start_boot);
}

static double started;

/* The page answers with its wall-clock time once the frame that draws it is painted. */
static void on_painted(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer unused) {
  (void)manager;
  (void)unused;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  double painted = jsc_value_to_double(value);
  printf("first-paint-ms %.0f\n", painted - started);
  fflush(stdout);
}

static const char kPage[] =
    "<!doctype html><html><head><meta charset=utf-8><title>bare</title>"
    "<style>body{font:15px sans-serif;margin:40px}</style></head><body>"
    "<h1>Connexion</h1><p>Une page statique, peinte par le moteur seul.</p>"
    "<script>requestAnimationFrame(()=>requestAnimationFrame(()=>"
    "webkit.messageHandlers.probe.postMessage(performance.timeOrigin+performance.now())));</script>"
    "</body></html>";

int main(int argc, char** argv) {
  started = process_start_epoch_ms();
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-received::probe", G_CALLBACK(on_painted), NULL);
  webkit_user_content_manager_register_script_message_handler(manager, "probe");
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(manager);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
