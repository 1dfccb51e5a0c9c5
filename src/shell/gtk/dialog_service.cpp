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
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = files; item; item = item->next) {
      gtk::GChars<> path(static_cast<char*>(item->data));
      paths.push_back(path.get());
    }
    g_slist_free(files);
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
