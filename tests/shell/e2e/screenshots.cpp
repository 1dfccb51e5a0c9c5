// Takes the screenshots the AppStream metadata shows, from a scripted run of the real app:
// the example files in EXAMPLES picked for encryption into OUTPUT_FOLDER, the window ready to
// start and then with every file done, in the light and the dark theme, with the page in
// LANGUAGE (zh or en). Writes, in DEST, main-window.png, encrypt-results.png and their -dark
// twins (named en-… for English), each with a JSON file of what the page showed (its
// language, banners, theme, folder and result rows) for the package test.
//
//   sealdrop_screenshots LANGUAGE EXAMPLES OUTPUT_FOLDER DEST
//
// tools/make-screenshots.sh runs it with tidy paths and puts the JSON into the images.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string_view>

#include "e2e/harness.hpp"
#include "e2e/page.hpp"
#include "e2e/page_parts.hpp"

namespace sealdrop::e2e {
namespace {

namespace fs = std::filesystem;

// What the page shows now: the language, the banners, the theme, the output folder and the
// result rows.
constexpr char kShown[] = R"JS(
  return {
    language: document.documentElement.lang.startsWith('en') ? 'en' : 'zh',
    banners: [...document.querySelectorAll('.carousel img')].map((e) => e.currentSrc.split('/').pop()),
    theme: document.querySelector('.app-container').classList.contains('dark') ? 'dark' : 'light',
    folder: document.querySelector('.form-section input[readonly]')?.value ?? '',
    files: [...document.querySelectorAll('.file-list .file-name')].map((e) => e.textContent),
    rows: [...document.querySelectorAll('.results-list .ant-list-item')].map((e) => ({
      text: e.textContent, success: e.classList.contains('result-success') })),
  };
)JS";

bool fail(const std::string& why) {
  std::cerr << "sealdrop_screenshots: " << why << "\n";
  return false;
}

bool shoot(Harness& h, const fs::path& dest, const std::string& name) {
  Page(h).park_pointer();
  // As a user who has filled the form sees it at rest: no field focused, the form from its top.
  h.eval_js(
      "document.activeElement?.blur(); document.querySelector('.form-section')?.scrollTo(0, 0);"
      " return null;");
  h.pump(800ms);  // tooltips and the pointer's hover look fade
  const JsResult shown = h.eval_js(kShown);
  if (!shown.ok) return fail("the page could not be read: " + shown.value.dump());
  std::ofstream(dest / (name + ".json")) << shown.value.dump(2) << "\n";
  if (!h.snapshot(dest / (name + ".png"))) return fail("no snapshot of " + name);
  std::cout << name << ".png: " << shown.value.dump() << "\n";
  return true;
}

bool run(const std::string& language, const std::vector<fs::path>& examples, const fs::path& out,
         const fs::path& dest) {
  Harness h;
  Page page(h);
  const std::string prefix = language == "zh" ? "" : language + "-";
  for (const bool dark : {false, true}) {
    const std::string suffix = dark ? "-dark" : "";
    for (const auto& entry : fs::directory_iterator(out)) fs::remove_all(entry.path());
    h.eval_js("localStorage.setItem('sealdrop.language', " + Json(language).dump() +
              "); return null;");
    if (!h.reload_page()) return fail("the page did not load");
    const Json shown = h.eval_js(kShown).value;
    if (shown["language"] != language) return fail("the page is not in " + language);
    if (shown["theme"] != (dark ? "dark" : "light") && !page.click(kThemeToggle))
      return fail("no theme toggle");
    Json picked = Json::array();
    for (const auto& path : examples) picked.push_back(path.string());
    h.queue_dialog_answer(picked);
    if (!page.click(kFilesButton)) return fail("no file button");
    if (!h.wait_for("document.querySelectorAll('.file-list .file-item').length === " +
                    std::to_string(examples.size())))
      return fail("the files were not listed");
    h.queue_dialog_answer(out.string());
    if (!page.click(kFolderButton)) return fail("no folder button");
    if (!page.type(kPassword, "Sunset-2026") || !page.type(kConfirmation, "Sunset-2026"))
      return fail("no password fields");
    if (!h.wait_for("document.querySelector('.form-section input[readonly]')?.value === " +
                    Json(out.string()).dump()))
      return fail("the folder was not shown");
    if (!shoot(h, dest, prefix + "main-window" + suffix)) return false;

    if (!page.click(".submit-btn")) return fail("no submit button");
    if (!h.wait_for("document.querySelectorAll('.results-list .result-success').length === " +
                        std::to_string(examples.size()),
                    60s))
      return fail("not every file was encrypted");
    if (!shoot(h, dest, prefix + "encrypt-results" + suffix)) return false;
  }
  return true;
}

}  // namespace
}  // namespace sealdrop::e2e

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 5 || (std::string_view(argv[1]) != "zh" && std::string_view(argv[1]) != "en")) {
    std::cerr << "usage: sealdrop_screenshots zh|en EXAMPLES OUTPUT_FOLDER DEST\n";
    return 2;
  }
  std::vector<fs::path> examples;
  for (const auto& entry : fs::directory_iterator(argv[2]))
    if (entry.is_regular_file()) examples.push_back(entry.path());
  std::sort(examples.begin(), examples.end());
  fs::create_directories(argv[3]);
  fs::create_directories(argv[4]);
  try {
    const bool done = sealdrop::e2e::run(argv[1], examples, argv[3], argv[4]);
    std::fflush(nullptr);
    _exit(done ? 0 : 1);
  } catch (const std::exception& error) {
    std::cerr << "sealdrop_screenshots: " << error.what() << "\n";
    _exit(1);
  }
}
