// The desktop driver: one GTK window hosting the front end in WebKitGTK.
// The page comes from the embedded assets through the corvane:// scheme;
// commands arrive through the "invoke" script-message handler and the shell's
// own services (file dialogs, links, updates, exit and restart) through
// "shell". Every command runs on a worker thread; replies and events go back
// to the page on the GTK main thread.
#include "platform/desktop.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "commands/dispatch.h"
#include "platform/assets.h"
#include "platform/folders.h"
#include "platform/single_instance.h"
#include "platform/startup.h"
#include "platform/update_service.h"
#include "platform/window_state.h"
#include "util/json_text.h"

// From gdk/gdkx.h, whose Xlib macros (None, Status) clash with our names.
extern "C" {
GType gdk_x11_window_get_type(void);
guint32 gdk_x11_get_server_time(GdkWindow* window);
}

namespace corvane {
namespace {

constexpr const char* kScheme = "corvane";
constexpr const char* kPageUri = "corvane://app/index.html";
constexpr const char* kPagePrefix = "corvane://app/";
constexpr const char* kWindowLabel = "main";

// There is one window per process; the GTK callbacks reach it through here.
struct Desktop {
  AppState* state = nullptr;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  WindowState geometry;
  std::filesystem::path shell_config;  // window state, updater settings, the last folder
  std::string last_folder;             // where the next file dialog starts
  bool restart = false;
  std::filesystem::path program;     // the program's own file, where an update goes
  std::atomic<bool> updated{false};  // an update is in the program's place

  std::mutex workers_mu;
  std::condition_variable workers_cv;
  int workers = 0;  // command calls still on their worker threads
};
Desktop g;

// ---- threads ----

// Always queued, never run in place: before the loop runs no thread owns the
// main context, and a call from another thread would run its GTK calls there.
void on_main_thread(std::function<void()> fn) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)), [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// Command bodies never run on the GTK main thread; shut-down waits for these.
void on_command_thread(std::function<void()> fn) {
  {
    std::lock_guard lock(g.workers_mu);
    ++g.workers;
  }
  std::thread([fn = std::move(fn)] {
    fn();
    {
      std::lock_guard lock(g.workers_mu);
      --g.workers;
    }
    g.workers_cv.notify_all();
  }).detach();
}

void wait_for_command_threads() {
  std::unique_lock lock(g.workers_mu);
  g.workers_cv.wait(lock, [] { return g.workers == 0; });
}

// ---- replies to script messages ----

// Holds a pending reply until its answer is ready, on whichever thread. The
// WebKit objects are only touched on the main thread, and the last holder of
// the reply may well be a worker.
class Reply {
 public:
  Reply(WebKitScriptMessageReply* reply, JSCValue* value)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))) {}
  Reply(const Reply&) = delete;
  ~Reply() {
    if (!reply_) return;
    on_main_thread([reply = reply_, context = context_] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  // The page receives the envelope as a JSON string.
  static void send(std::shared_ptr<Reply> self, const Json& envelope) {
    send_text(std::move(self), dump_json(envelope, -1, ' ', false, Json::error_handler_t::replace));
  }
  static void send_text(std::shared_ptr<Reply> self, std::string text) {
    on_main_thread([self = std::move(self), text = std::move(text)] {
      if (!self->reply_) return;
      JSCValue* v = jsc_value_new_string(self->context_, text.c_str());
      webkit_script_message_reply_return_value(self->reply_, v);
      g_object_unref(v);
      webkit_script_message_reply_unref(self->reply_);
      g_object_unref(self->context_);
      self->reply_ = nullptr;
      self->context_ = nullptr;
    });
  }
  static void ok(std::shared_ptr<Reply> self, Json result) { send(std::move(self), Json{{"ok", std::move(result)}}); }
  static void rejected(std::shared_ptr<Reply> self, const std::string& text) {
    send(std::move(self), Json{{"rejected", text}});
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

struct Message {
  std::string cmd;
  JsonIn args;
  std::optional<RepeatedKey> repeated;
  TextForm form = TextForm::Objects;
};

// Read with the same bounds as the other drivers' input, before any copy.
std::optional<Message> read_message(JSCValue* value) {
  char* text = jsc_value_to_json(value, 0);
  JsonInput input = parse_json_input(text ? text : "");
  g_free(text);
  JsonIn& msg = input.value;
  if (!input.ok() || !msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string()) return std::nullopt;
  JsonIn args = msg.contains("args") && !msg["args"].is_null() ? std::move(msg["args"]) : JsonIn::object();
  // The page asks for lists of records as rows ("answer": "rows").
  const bool rows = msg.contains("answer") && msg["answer"] == "rows";
  return Message{msg["cmd"].get<std::string>(), std::move(args), input.repeated_under("args"),
                 rows ? TextForm::Rows : TextForm::Objects};
}

// A page that navigated away from the application must not reach the back end.
bool from_own_page() {
  const char* uri = g.view ? webkit_web_view_get_uri(g.view) : nullptr;
  return uri && g_str_has_prefix(uri, kPagePrefix);
}

// ---- the page ----

void serve_asset(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = load_asset(path ? path : "/");
  if (!asset) {
    GError* e = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No such file: %s", path ? path : "");
    webkit_uri_scheme_request_finish_error(request, e);
    g_error_free(e);
    return;
  }
  auto* body = new std::string(std::move(asset->body));
  const gint64 size = static_cast<gint64>(body->size());
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The charset parameter is left out: WebKit wants a bare MIME type here, and
  // every text file of the front end is UTF-8, which the page declares.
  const std::string mime = asset->mime.substr(0, asset->mime.find(';'));
  webkit_uri_scheme_request_finish(request, stream, size, mime.c_str());
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void dispatch_event(const std::string& event, const Json& payload) {
  Json detail = Json::object();
  detail["event"] = event;
  detail["payload"] = payload;
  // ASCII-only JSON is a valid JavaScript expression whatever the payload holds.
  std::string script = "window.dispatchEvent(new CustomEvent(\"corvane-event\", {detail: " +
                       dump_json(detail, -1, ' ', true, Json::error_handler_t::replace) + "}));";
  on_main_thread([script = std::move(script)] {
    if (g.view && from_own_page())
      webkit_web_view_evaluate_javascript(g.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

gboolean on_invoke(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* raw, gpointer) {
  auto reply = std::make_shared<Reply>(raw, value);
  if (!from_own_page()) {
    Reply::rejected(reply, "Commands are only accepted from the application's own page.");
    return TRUE;
  }
  auto msg = read_message(value);
  if (!msg) {
    Reply::rejected(reply, "Each message must be a JSON object with \"cmd\" and \"args\".");
    return TRUE;
  }
  on_command_thread([reply, msg = std::move(*msg)] {
    auto answer = [reply](Envelope e) { Reply::send_text(reply, std::move(e).to_text()); };
    if (!dispatch_command(*g.state, msg.cmd, msg.args, msg.repeated, answer, msg.form))
      Reply::rejected(reply, not_found_text(msg.cmd));
  });
  return TRUE;
}

// ---- links ----

bool is_external_link(const std::string& uri) {
  char* scheme = g_uri_parse_scheme(uri.c_str());
  if (!scheme) return false;
  std::string s = scheme;
  g_free(scheme);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s == "http" || s == "https" || s == "mailto" || s == "tel";
}

// The default browser, mail or telephone handler.
bool open_external(const std::string& uri, std::string& error) {
  GError* e = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &e)) return true;
  error = e ? e->message : "no program is set up for this kind of link";
  if (e) g_error_free(e);
  return false;
}

// A plain primary click on a link meant for a new window (or with Ctrl or
// Shift held) goes to the operating system; every other click stays in the page.
bool hands_link_to_os(WebKitNavigationAction* action, bool new_window) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) return false;
  if (webkit_navigation_action_get_mouse_button(action) != 1) return false;
  const guint mods = webkit_navigation_action_get_modifiers(action);
  if (mods & (GDK_MOD1_MASK | GDK_META_MASK)) return false;
  return new_window || (mods & (GDK_CONTROL_MASK | GDK_SHIFT_MASK));
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri || !is_external_link(uri) ||
      !hands_link_to_os(action, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION))
    return FALSE;
  std::string error;
  if (!open_external(uri, error)) spdlog::warn("a link could not be opened: {}", error);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// ---- native message boxes for alert() and confirm() ----

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  const bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  GtkWidget* box = gtk_message_dialog_new(g.window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                          confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
                                          webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), "Corvane");
  // Answered asynchronously: the page waits until the dialog is closed.
  webkit_script_dialog_ref(dialog);
  g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer p) {
                     auto* sd = static_cast<WebKitScriptDialog*>(p);
                     if (webkit_script_dialog_get_dialog_type(sd) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
                       webkit_script_dialog_confirm_set_confirmed(sd, response == GTK_RESPONSE_OK);
                     webkit_script_dialog_close(sd);
                     webkit_script_dialog_unref(sd);
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   dialog);
  gtk_widget_show(box);
  return TRUE;
}

// ---- the window ----

void remember_geometry(GtkWindow* w) {
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w));
  const GdkWindowState st = gw ? gdk_window_get_state(gw) : GdkWindowState(0);
  // The size to come back to is the normal one, not the maximized or full-screen one.
  if (st & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED)) return;
  int width = 0, height = 0, x = 0, y = 0;
  gtk_window_get_size(w, &width, &height);
  gtk_window_get_position(w, &x, &y);
  g.geometry.width = width;
  g.geometry.height = height;
  g.geometry.x = x;
  g.geometry.y = y;
}

gboolean on_configure(GtkWidget* w, GdkEvent*, gpointer) {
  remember_geometry(GTK_WINDOW(w));
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* e, gpointer) {
  g.geometry.maximized = e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
  g.geometry.fullscreen = e->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
  return FALSE;
}

// A saved position is used only while some monitor still shows part of the window.
bool position_visible(int x, int y, int width) {
  GdkDisplay* display = gdk_display_get_default();
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkRectangle r;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &r);
    if (x + width > r.x + 40 && x < r.x + r.width - 40 && y >= r.y - 10 && y < r.y + r.height - 40) return true;
  }
  return false;
}

void present_window() {
  if (!g.window) return;
  gtk_window_deiconify(g.window);
  guint32 when = GDK_CURRENT_TIME;
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(g.window));
  // X window managers refuse focus to a request without a recent timestamp.
  if (gw && G_TYPE_CHECK_INSTANCE_TYPE(gw, gdk_x11_window_get_type())) when = gdk_x11_get_server_time(gw);
  gtk_window_present_with_time(g.window, when);
}

void quit_app() {
  if (g.window) gtk_widget_destroy(GTK_WIDGET(g.window));
}

WebKitWebView* build_view();

// The largest picture of an icon file whose pictures are PNG files, as the
// page's icon is; GDK reads no such icon file, only the PNG inside.
std::string_view largest_png(std::string_view ico) {
  auto u16 = [&](size_t at) { return size_t(uint8_t(ico[at])) | size_t(uint8_t(ico[at + 1])) << 8; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (ico.size() < 6 || u16(0) != 0 || u16(2) != 1) return {};
  std::string_view best;
  size_t best_width = 0;
  for (size_t i = 0, n = u16(4); i < n && 6 + 16 * (i + 1) <= ico.size(); ++i) {
    const size_t entry = 6 + 16 * i;
    const size_t width = uint8_t(ico[entry]) ? uint8_t(ico[entry]) : 256;
    const size_t size = u32(entry + 8), offset = u32(entry + 12);
    if (offset > ico.size() || size > ico.size() - offset || width <= best_width) continue;
    const std::string_view picture = ico.substr(offset, size);
    if (picture.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) continue;
    best = picture;
    best_width = width;
  }
  return best;
}

// The installed icon, which the theme finds by the desktop entry's name; a
// program run from its build folder shows the page's own icon instead.
void set_window_icon() {
  constexpr const char* kIconName = "corvane";
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), kIconName)) {
    gtk_window_set_default_icon_name(kIconName);
    return;
  }
  auto icon = load_asset("/favicon.ico");
  const std::string_view png = icon ? largest_png(icon->body) : std::string_view();
  if (png.empty()) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return;
  const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
  if (gdk_pixbuf_loader_close(loader, nullptr) && read) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_default_icon(pixbuf);
  }
  g_object_unref(loader);
}

void build_window() {
  set_window_icon();
  g.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(g.window, "Corvane");
  gtk_widget_set_name(GTK_WIDGET(g.window), kWindowLabel);
  GdkGeometry hints{};
  hints.min_width = kWindowMinWidth;
  hints.min_height = kWindowMinHeight;
  gtk_window_set_geometry_hints(g.window, nullptr, &hints, GDK_HINT_MIN_SIZE);

  g.geometry = load_window_state(g.shell_config / kWindowStateFile, kWindowLabel);
  const WindowState& s = g.geometry;
  gtk_window_set_default_size(g.window, s.width, s.height);
  gtk_window_set_decorated(g.window, s.decorated);
  if (s.x && s.y && position_visible(*s.x, *s.y, s.width))
    gtk_window_move(g.window, *s.x, *s.y);
  else
    gtk_window_set_position(g.window, GTK_WIN_POS_CENTER);
  if (s.maximized) gtk_window_maximize(g.window);
  if (s.fullscreen) gtk_window_fullscreen(g.window);

  g_signal_connect(g.window, "configure-event", G_CALLBACK(on_configure), nullptr);
  g_signal_connect(g.window, "window-state-event", G_CALLBACK(on_window_state), nullptr);
  g_signal_connect(g.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                     g.window = nullptr;
                     g.view = nullptr;
                     gtk_main_quit();
                   }),
                   nullptr);

  g.view = build_view();
  gtk_container_add(GTK_CONTAINER(g.window), GTK_WIDGET(g.view));
  gtk_widget_show_all(GTK_WIDGET(g.window));
}

// ---- shell services ----

void add_filters(GtkFileChooser* chooser, const JsonIn& filters) {
  if (!filters.is_array()) return;
  for (const auto& f : filters) {
    if (!f.is_object() || !f.contains("extensions") || !f["extensions"].is_array()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.value("name", std::string("Files")).c_str());
    for (const auto& ext : f["extensions"]) {
      if (!ext.is_string()) continue;
      // Patterns are case-sensitive in GTK 3, so spell each letter both ways.
      std::string pattern = "*.";
      for (unsigned char c : ext.get<std::string>()) {
        if (std::isalpha(c))
          pattern += std::string("[") + char(std::tolower(c)) + char(std::toupper(c)) + "]";
        else if (c == '*' || c == '?' || c == '[' || c == ']')
          pattern += std::string("[") + char(c) + "]";
        else
          pattern += char(c);
      }
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

constexpr const char* kLastFolderFile = "last-folder.txt";

std::string text_arg(const JsonIn& a, const char* key, const std::string& fallback) {
  return a.is_object() && a.contains(key) && a[key].is_string() ? a[key].get<std::string>() : fallback;
}

// The folder of the last file chosen is where the next dialog starts, in this
// run and the next one.
void remember_folder(const std::string& path) {
  gchar* folder = g_path_get_dirname(path.c_str());
  g.last_folder = folder;
  g_free(folder);
  GError* e = nullptr;
  const auto file = (g.shell_config / kLastFolderFile).string();
  g_mkdir_with_parents(g.shell_config.c_str(), 0700);
  if (!g_file_set_contents(file.c_str(), g.last_folder.c_str(), -1, &e)) {
    spdlog::warn("the last folder could not be kept: {}", e ? e->message : "unknown error");
    if (e) g_error_free(e);
  }
}

void load_last_folder() {
  gchar* text = nullptr;
  const auto file = (g.shell_config / kLastFolderFile).string();
  if (g_file_get_contents(file.c_str(), &text, nullptr, nullptr)) g.last_folder = text;
  g_free(text);
}

// open_file {title?, filters?: [{name, extensions}], confirm?, multiple?} → a path, a list of paths, or null
// save_file {title?, defaultName?, filters?, confirm?} → a path or null; GTK asks before replacing a file.
void file_dialog(std::shared_ptr<Reply> reply, const Message& msg) {
  const bool save = msg.cmd == "save_file";
  const JsonIn& a = msg.args;
  const std::string title = text_arg(a, "title", save ? "Save" : "Open");
  const std::string confirm = text_arg(a, "confirm", save ? "_Save" : "_Open");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), g.window, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, confirm.c_str(),
      "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  if (!g.last_folder.empty() && g_file_test(g.last_folder.c_str(), G_FILE_TEST_IS_DIR))
    gtk_file_chooser_set_current_folder(chooser, g.last_folder.c_str());
  const bool multiple = !save && a.is_object() && a.value("multiple", false) == true;
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (a.is_object() && a.contains("defaultName") && a["defaultName"].is_string())
      gtk_file_chooser_set_current_name(chooser, a["defaultName"].get<std::string>().c_str());
  }
  if (a.is_object() && a.contains("filters")) add_filters(chooser, a["filters"]);

  struct Pending {
    std::shared_ptr<Reply> reply;
    bool multiple;
  };
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer p) {
        auto* pending = static_cast<Pending*>(p);
        Json result = nullptr;
        if (response == GTK_RESPONSE_ACCEPT) {
          GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
          Json paths = Json::array();
          for (GSList* it = files; it; it = it->next) paths.push_back(static_cast<char*>(it->data));
          g_slist_free_full(files, g_free);
          if (!paths.empty()) remember_folder(paths[0].get<std::string>());
          if (pending->multiple)
            result = paths;
          else if (!paths.empty())
            result = paths[0];
        }
        Reply::ok(pending->reply, result);
        g_object_unref(d);
      }),
      new Pending{std::move(reply), multiple}, [](gpointer p, GClosure*) { delete static_cast<Pending*>(p); },
      GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// check_update and install_update (update_service.h). The network work runs
// off the main thread; once an update is in the program's place, a restart
// starts the new file.
void answer_update(std::shared_ptr<Reply> reply, const std::string& cmd) {
  std::thread([reply = std::move(reply), cmd, config = g.shell_config, program = g.program] {
    Json envelope = update_service(cmd, config, program);
    if (envelope.contains("ok") && envelope["ok"].is_object() && envelope["ok"].value("installed", false))
      g.updated = true;
    Reply::send(reply, envelope);
  }).detach();
}

gboolean on_shell(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* raw, gpointer) {
  auto reply = std::make_shared<Reply>(raw, value);
  if (!from_own_page()) {
    Reply::rejected(reply, "Commands are only accepted from the application's own page.");
    return TRUE;
  }
  auto msg = read_message(value);
  if (!msg) {
    Reply::rejected(reply, "Each message must be a JSON object with \"cmd\" and \"args\".");
    return TRUE;
  }
  const std::string& cmd = msg->cmd;
  if (cmd == "open_file" || cmd == "save_file") {
    file_dialog(reply, *msg);
  } else if (cmd == "open_link") {
    const std::string url = msg->args.is_object() ? msg->args.value("url", std::string()) : std::string();
    std::string error;
    if (!is_external_link(url))
      Reply::rejected(reply, "Only web, mail and telephone links can be opened.");
    else if (!open_external(url, error))
      Reply::rejected(reply, "The link could not be opened: " + error);
    else
      Reply::ok(reply, nullptr);
  } else if (cmd == "check_update" || cmd == "install_update") {
    answer_update(reply, cmd);
  } else if (cmd == "exit" || cmd == "restart") {
    g.restart = cmd == "restart";
    Reply::ok(reply, nullptr);
    on_main_thread(quit_app);
  } else {
    Reply::rejected(reply, "Unknown shell service " + cmd + ".");
  }
  return TRUE;
}

WebKitWebView* build_view() {
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, kScheme, serve_asset, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "invoke", nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "shell", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::invoke", G_CALLBACK(on_invoke), nullptr);
  g_signal_connect(content, "script-message-with-reply-received::shell", G_CALLBACK(on_shell), nullptr);

  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
  g_object_unref(content);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
  return view;
}

void fatal_dialog(const std::string& text) {
  GtkWidget* box =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), "Corvane");
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

gboolean on_quit_signal(gpointer) {
  quit_app();
  return G_SOURCE_CONTINUE;
}

// Starts the program again in place once the workspace is closed. After an
// update the program's file is a new one: /proc/self/exe still names the
// replaced file this process runs, so the new one is started by its path.
void restart_process(const std::string& program) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
  execv(g.updated ? g.program.c_str() : "/proc/self/exe", argv.data());
  spdlog::error("Corvane could not restart: {}", std::strerror(errno));
}

// The desktop's session bus, when it has one. Left to itself GLib would
// start a bus of its own (autolaunch), which a launch must not wait for.
std::string session_bus_address() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (!run || *run != '/') return {};
  const std::string bus = std::string(run) + "/bus";
  struct stat st {};
  if (stat(bus.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
  gchar* escaped = g_dbus_address_escape_value(bus.c_str());
  std::string address = std::string("unix:path=") + escaped;
  g_free(escaped);
  return address;
}

// A desktop notification from the desktop's notification service; nothing
// where none can be reached. Waits two seconds at most.
void notify_desktop(const std::string& summary, const std::string& body) {
  const std::string address = session_bus_address();
  if (address.empty()) return;
  GError* error = nullptr;
  GDBusConnection* bus =
      g_dbus_connection_new_for_address_sync(address.c_str(),
                                             GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                             nullptr, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return;
  }
  const gchar* no_actions[] = {nullptr};
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("corvane"));
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                "org.freedesktop.Notifications", "Notify",
                                                g_variant_new("(susss^asa{sv}i)", "Corvane", 0u, "corvane",
                                                              summary.c_str(), body.c_str(), no_actions, &hints, -1),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
  if (reply) g_variant_unref(reply);
  g_clear_error(&error);
  g_object_unref(bus);
}

// A window launch taken by a running `corvane --serve`: no window opens, so
// the launch says where Corvane runs and what it was handed, on the terminal
// and, for a launch from the desktop, in a notification. The notification
// leaves out the token: the desktop may keep its notifications.
void tell_served_launch(const std::string& address, const std::vector<std::string>& argv_all) {
  char cwd[4096];
  const auto file = launch_file(argv_all, getcwd(cwd, sizeof cwd) ? cwd : "");
  const std::string handed = file ? *file + " was handed to it. Open that address in a browser to work on it."
                                  : "Open that address in a browser to work in it.";
  std::cout << "Corvane is running at " << address << " (corvane --serve), so no window opens. " << handed << std::endl;
  const std::string page = address.substr(0, address.find('?'));
  const std::string name = file ? std::filesystem::path(*file).filename().string() : std::string();
  notify_desktop("Corvane is running at " + page,
                 (file ? name + " was handed to it. " : std::string()) +
                     "Open it in a browser with the address that corvane --serve printed.");
}

}  // namespace

int run_desktop(const std::vector<std::string>& files, const std::vector<std::string>& argv_all) {
  std::unique_ptr<SingleInstance> guard;
  if (!isolated_dir()) {
    guard = SingleInstance::acquire(argv_all, LaunchKind::Window);
    if (guard->handed_over()) {
      if (!guard->running_address().empty()) tell_served_launch(guard->running_address(), argv_all);
      return 0;
    }
  }
  install_logging(log_folder(), false);
  if (guard && !guard->notice().empty()) spdlog::warn("{}", guard->notice());
  if (guard && !guard->refusal().empty()) {
    say_on_stderr(spdlog::level::warn, guard->refusal());
    // Without the guard a later launch opens a window of its own; the user
    // who launched from a menu sees no terminal, so the desktop says why.
    notify_desktop("Corvane cannot tell whether it is already running",
                   guard->refusal() + " A later launch opens a window of its own.");
  }

  if (!gtk_init_check(nullptr, nullptr)) {
    say_on_stderr(spdlog::level::critical, "error while building Corvane: the display could not be opened");
    return 1;
  }
  // Installed early: a request to end that arrives during start-up waits for
  // the loop. SIGHUP too: the terminal it was started from has closed.
  g_unix_signal_add(SIGTERM, on_quit_signal, nullptr);
  g_unix_signal_add(SIGINT, on_quit_signal, nullptr);
  g_unix_signal_add(SIGHUP, on_quit_signal, nullptr);
  auto shell_config = config_folder();
  if (!shell_config) {
    say_on_stderr(spdlog::level::critical, "Corvane could not start: the configuration folder could not be resolved");
    fatal_dialog("Corvane could not start: the configuration folder could not be resolved");
    return 1;
  }
  g.shell_config = *shell_config;
  load_last_folder();
  // Read before anything can replace the file: afterwards the link names the
  // replaced one. Unread, the link stands in, which replace_file refuses.
  std::error_code ec;
  g.program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) g.program = "/proc/self/exe";

  build_window();
  std::string error;
  auto state = setup_app({files, false}, error);
  if (!state) {
    say_on_stderr(spdlog::level::critical, "Corvane could not start: " + error);
    fatal_dialog("Corvane could not start: " + error);
    return 1;
  }
  g.state = state.get();
  *state->emitter = dispatch_event;
  webkit_web_view_load_uri(g.view, kPageUri);
  // Later launches, those that came during start-up first, go to the main
  // loop from here on: the state they need is in place.
  if (guard) {
    const char* display = gdk_display_get_name(gdk_display_get_default());
    guard->ready(std::string("in its window on display ") + (display ? display : "?"),
                 [](const std::vector<std::string>& args, const std::string& cwd) {
                   on_main_thread([args, cwd] {
                     on_second_instance(g.state, args, cwd);
                     present_window();
                   });
                 });
  }

  gtk_main();
  // A launch from now on starts a program of its own rather than wait for
  // this one to close.
  guard.reset();

  save_window_state(g.shell_config / kWindowStateFile, kWindowLabel, g.geometry);
  wait_for_command_threads();
  wait_for_async_commands();
  g.state = nullptr;
  shutdown_app(*state);
  spdlog::info("Corvane closed");
  if (g.restart) {
    restart_process(argv_all.empty() ? std::string("corvane") : argv_all[0]);
    return 1;
  }
  return 0;
}

}  // namespace corvane
