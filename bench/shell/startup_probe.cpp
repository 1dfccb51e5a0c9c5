// Captures the app's first screen as a page without script, for bench/shell/startup.sh:
// starts the app as `run` does, waits until its page has rendered its first screen, then
// writes into DIRECTORY
//   index.html   the document as it is then, every script removed and every style sheet
//                (the built one and those the page's framework added) inlined as one static
//                sheet;
//   the build's other files (images, icons, fonts) but its scripts and style sheets, at
//                their own paths, so that the page finds them as before;
//   layout.txt   where the bench looks and clicks: the title bar's height and the centre of
//                the decrypt mode's tab, in window pixels.
//
//   startup_probe DIRECTORY
#include <unistd.h>

#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "lib/embedded.hpp"
#include "lib/run.hpp"
#include "shell/gtk/native.hpp"

namespace {

namespace fs = std::filesystem;

fs::path& floor_directory() {
  static fs::path directory;
  return directory;
}

// Waits for the first screen, then returns its static copy and the layout as JSON.
constexpr char kCapture[] = R"JS(
const frame = () => new Promise((done) => requestAnimationFrame(done));
while (!document.querySelector('.titlebar') || !document.querySelector('.mode-tabs')) await frame();
// The first screen: once it shows, and two frames later (the framework's styles are in).
await frame();
await frame();
const rules = [];
for (const sheet of document.styleSheets)
  for (const rule of sheet.cssRules) rules.push(rule.cssText);
const copy = document.documentElement.cloneNode(true);
for (const node of copy.querySelectorAll('script, style, link[rel=stylesheet], link[rel=modulepreload]'))
  node.remove();
const sheet = document.createElement('style');
sheet.textContent = rules.join('\n');
copy.querySelector('head').append(sheet);
const tab = document.querySelector('.mode-tabs .ant-tabs-tab[data-node-key="decrypt"]')
  .getBoundingClientRect();
return JSON.stringify({
  html: '<!DOCTYPE html>\n' + copy.outerHTML,
  titlebar: Math.round(document.querySelector('.titlebar').getBoundingClientRect().bottom),
  tab: [Math.round(tab.left + tab.width / 2), Math.round(tab.top + tab.height / 2)],
});
)JS";

std::string json_string_field(JSCValue* object, const char* name) {
  g_autoptr(JSCValue) field = jsc_value_object_get_property(object, name);
  g_autofree char* text = jsc_value_to_string(field);
  return text ? text : "";
}

int json_int_at(JSCValue* array, unsigned index) {
  g_autoptr(JSCValue) item = jsc_value_object_get_property_at_index(array, index);
  return jsc_value_to_int32(item);
}

int write_floor(const fs::path& directory, JSCValue* result) {
  g_autofree char* text = jsc_value_to_string(result);
  g_autoptr(JSCValue) parsed = jsc_value_new_from_json(jsc_value_get_context(result), text);
  const std::string html = json_string_field(parsed, "html");
  g_autoptr(JSCValue) tab = jsc_value_object_get_property(parsed, "tab");
  std::ofstream layout(directory / "layout.txt");
  layout << "titlebar " << json_string_field(parsed, "titlebar") << "\n"
         << "decrypt_tab " << json_int_at(tab, 0) << " " << json_int_at(tab, 1) << "\n";
  std::ofstream(directory / "index.html", std::ios::binary) << html;

  for (const auto& asset : sealdrop::embedded_assets()) {
    const std::string_view type = sealdrop::shell::content_type_for(asset.path);
    if (asset.path == "/index.html" || type == "text/javascript" || type == "text/css") continue;
    auto bytes = sealdrop::shell::decompress(asset);
    if (!bytes) {
      std::fprintf(stderr, "%s\n", bytes.error().c_str());
      return 1;
    }
    const fs::path target = directory / fs::path(asset.path).relative_path();
    fs::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
  }
  return layout ? 0 : 1;
}

void capture(WebKitWebView* view) {
  webkit_web_view_call_async_javascript_function(
      view, kCapture, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        g_autoptr(GError) error = nullptr;
        g_autoptr(JSCValue) value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) {
          std::fprintf(stderr, "capturing the page failed: %s\n", error ? error->message : "?");
          _exit(1);
        }
        _exit(write_floor(floor_directory(), value));
      },
      nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: startup_probe DIRECTORY\n");
    return 2;
  }
  floor_directory() = argv[1];
  fs::create_directories(floor_directory());
  sealdrop::shell::Builder builder = sealdrop::make_builder();
  auto settings = sealdrop::build_settings_on_thread();
  if (!settings) return 101;
  settings->single_instance = false;
  auto app = std::move(builder).build(std::move(*settings));
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().c_str());
    return 101;
  }
  // Once the document has loaded (a script sent earlier would run in the empty one before it).
  g_signal_connect(sealdrop::shell::gtk::web_view(*app, "main"), "load-changed",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_FINISHED) capture(view);
                   }),
                   nullptr);
  app->run();
}
