// The file dialog service: native file and folder pickers (through the desktop portal
// where one runs).
#include <gtk/gtk.h>

#include "shell/app.hpp"
#include "shell/gtk/gobject.hpp"

namespace sealdrop::shell {
namespace {

// "*.jpg" matching any letter case: "*.[jJ][pP][gG]".
std::string case_insensitive_pattern(const std::string& extension) {
  if (extension == "*") return "*";
  std::string pattern = "*.";
  for (const char c : extension) {
    if (g_ascii_isalpha(c)) {
      pattern += '[';
      pattern += g_ascii_tolower(c);
      pattern += g_ascii_toupper(c);
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// GTK's own file chooser moves the focus into widgets it realizes only at the next frame
// (Ctrl+L's location field, for one). A key event that comes before that frame, as keys
// queued on a busy main loop do, would reach an unrealized widget: GTK logs a critical and
// drops the key. Realizing the focus widget first lets the key land where the user aimed it.
gboolean realize_focus_before_key(GSignalInvocationHint*, guint n_values, const GValue* values,
                                  gpointer) {
  if (n_values == 0) return TRUE;
  auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
  if (!GTK_IS_FILE_CHOOSER_DIALOG(widget) || !gtk_widget_get_realized(widget)) return TRUE;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(widget));
  if (focus && !gtk_widget_get_realized(focus)) gtk_widget_realize(focus);
  return TRUE;  // stays installed
}

// Installed once for the process: the hook acts on file chooser windows only.
void watch_file_chooser_keys() {
  static const bool installed = [] {
    for (const char* signal : {"key-press-event", "key-release-event"})
      g_signal_add_emission_hook(g_signal_lookup(signal, GTK_TYPE_WIDGET), 0,
                                 realize_focus_before_key, nullptr, nullptr);
    return true;
  }();
  (void)installed;
}

struct PendingDialog {
  gtk::Ref<GtkFileChooserNative> dialog;
  Responder responder;
  bool multiple;
};

void on_response(GtkNativeDialog*, gint response, gpointer data) {
  std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
  try {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(pending->dialog.get());
    if (response != GTK_RESPONSE_ACCEPT) {
      pending->responder.resolve(nullptr);  // cancelled
      return;
    }
    Json paths = Json::array();
    const gtk::GCharsList files(gtk_file_chooser_get_filenames(chooser));
    for (GSList* item = files.get(); item; item = item->next)
      paths.push_back(static_cast<const char*>(item->data));
    if (pending->multiple)
      pending->responder.resolve(std::move(paths));
    else
      pending->responder.resolve(paths.empty() ? Json() : paths.front());
  } catch (const std::exception& error) {
    pending->responder.reject(error.what());
  }
}

class DialogService final : public Service {
 public:
  std::string_view name() const override { return "dialog"; }

  bool call(ServiceCall& call) override {
    if (call.operation != "open") return false;
    const Json options =
        call.args.is_object() ? call.args.value("options", Json::object()) : Json();
    if (!options.is_object()) {
      call.responder.reject("invalid dialog options");
      return true;
    }
    const bool directory = options.value("directory", false);
    const bool multiple = options.value("multiple", false);
    const std::string title = options.value("title", std::string());

    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.empty() ? nullptr : title.c_str(), GTK_WINDOW(call.window.native_window()),
        directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
        nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (options.contains("defaultPath") && options["defaultPath"].is_string())
      gtk_file_chooser_set_current_folder(chooser,
                                          options["defaultPath"].get<std::string>().c_str());
    if (!directory && options.contains("filters") && options["filters"].is_array()) {
      for (const Json& filter : options["filters"]) {
        if (!filter.is_object()) continue;
        GtkFileFilter* file_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(file_filter, filter.value("name", std::string()).c_str());
        for (const Json& extension : filter.value("extensions", Json::array()))
          if (extension.is_string())
            gtk_file_filter_add_pattern(
                file_filter, case_insensitive_pattern(extension.get<std::string>()).c_str());
        gtk_file_chooser_add_filter(chooser, file_filter);  // takes the floating reference
      }
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    watch_file_chooser_keys();

    auto* pending = new PendingDialog{gtk::Ref<GtkFileChooserNative>::adopt(dialog),
                                      std::move(call.responder), multiple};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    return true;
  }
};

}  // namespace

std::unique_ptr<Service> make_dialog_service() {
  return std::make_unique<DialogService>();
}

}  // namespace sealdrop::shell
