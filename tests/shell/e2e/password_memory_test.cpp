// No password typed into the page stays in the window host's memory once the calls that
// carried it have been answered. The host here is the app's own wiring (router, services,
// message handler, the web view's UI side) built in this process by the harness; the page
// runs in its web process, where the typed text lives on in the field, as it should.
//
// The passwords are typed as real key presses and never held here in the clear: each is
// kept xor a random pad, and another process (sealdrop_memory_scanner) unmasks it, stops
// this one and reads its memory.
#include <gtest/gtest.h>

#include <glib.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/keyboard.hpp"
#include "e2e/page.hpp"
#include "e2e/page_parts.hpp"

namespace sealdrop::e2e {
namespace {

namespace fs = std::filesystem;

void random_bytes(std::uint8_t* bytes, std::size_t size) {
  for (std::size_t filled = 0; filled < size;) {
    const ssize_t got = getrandom(bytes + filled, size - filled, 0);
    if (got > 0) filled += std::size_t(got);
  }
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

// A random password of letters and digits, held only as `masked` xor `pad`.
class MaskedPassword {
 public:
  explicit MaskedPassword(std::string label, std::size_t length = 24)
      : label_(std::move(label)), pad_(length), masked_(length) {
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<std::uint8_t> picks(length);
    random_bytes(picks.data(), length);
    random_bytes(pad_.data(), length);
    for (std::size_t i = 0; i < length; ++i)
      masked_[i] = std::uint8_t(kAlphabet[picks[i] % (sizeof kAlphabet - 1)]) ^ pad_[i];
  }

  // Presses its keys one character at a time.
  bool type(Keyboard& keyboard, Harness& h) const {
    for (std::size_t i = 0; i < pad_.size(); ++i) {
      const char one = char(masked_[i] ^ pad_[i]);
      if (!keyboard.type(std::string_view(&one, 1))) return false;
      h.pump(std::chrono::milliseconds(15));
    }
    return true;
  }

  // A page expression true when the field at `selector` holds exactly this password: the
  // page masks its text with the pad and compares.
  std::string held_by(const std::string& selector) const {
    return "(() => { const v = document.querySelector(" + Json(selector).dump() +
           ")?.value ?? ''; const pad = " + Json(pad_).dump() +
           ", masked = " + Json(masked_).dump() +
           "; return v.length === pad.length && [...v].every((c, i) => "
           "(c.charCodeAt(0) ^ pad[i]) === masked[i]); })()";
  }

  // Leaves the password in the clear in `utf8` and `utf16`, as a leak would: for the
  // scanner's own check only.
  void plant(std::vector<char>& utf8, std::vector<char>& utf16) const {
    for (std::size_t i = 0; i < pad_.size(); ++i) {
      utf8.push_back(char(masked_[i] ^ pad_[i]));
      utf16.push_back(char(masked_[i] ^ pad_[i]));
      utf16.push_back('\0');
    }
  }

  // LABEL:PAD:MASKED, as the scanner takes it.
  std::string scanner_argument() const { return label_ + ":" + hex(pad_) + ":" + hex(masked_); }

 private:
  std::string label_;
  std::vector<std::uint8_t> pad_;
  std::vector<std::uint8_t> masked_;
};

struct ScanResult {
  bool ran = false;
  std::uint64_t bytes_scanned = 0;
  std::vector<std::string> copies;  // one line per copy found: where, and the bytes around it
  std::string error;
};

// Looks for every password in this process's writable memory, from another process.
ScanResult scan_this_process(const std::vector<MaskedPassword>& passwords) {
  std::vector<std::string> arguments = {SEALDROP_MEMORY_SCANNER, std::to_string(getpid())};
  for (const MaskedPassword& password : passwords) arguments.push_back(password.scanner_argument());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  ScanResult result;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err,
                    &status, &error)) {
    result.error = error->message;
    g_error_free(error);
    return result;
  }
  result.ran = g_spawn_check_wait_status(status, nullptr);
  result.error = err ? err : "";
  std::istringstream lines(out ? out : "");
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("hit ")) result.copies.push_back(line.substr(4));
    if (line.starts_with("scanned ")) result.bytes_scanned = std::stoull(line.substr(8));
  }
  g_free(out);
  g_free(err);
  return result;
}

std::string listed(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

// The scanner finds what it is asked for, in both forms, in this very process: a scan that
// comes out clean below means something.
TEST(MemoryScanner, FindsACopyInThisProcess) {
  const MaskedPassword password("planted", 20);
  std::vector<char> utf8, utf16;
  password.plant(utf8, utf16);
  const ScanResult found = scan_this_process({password});
  ASSERT_TRUE(found.ran) << found.error;
  EXPECT_GT(found.bytes_scanned, 0u);
  const auto in_form = [&](const std::string& form) {
    return std::count_if(found.copies.begin(), found.copies.end(), [&](const std::string& line) {
      return line.starts_with("planted " + form + " ");
    });
  };
  EXPECT_GE(in_form("utf-8"), 1) << listed(found.copies);
  EXPECT_GE(in_form("utf-16"), 1) << listed(found.copies);
  std::fill(utf8.begin(), utf8.end(), '\0');
  std::fill(utf16.begin(), utf16.end(), '\0');
}

// What the user does with the password typed into the page.
enum class Call { batch, argument_error, strong_batch, cancelled_batch };

const char* name_of(Call call) {
  switch (call) {
    case Call::batch: return "a compatible batch";
    case Call::argument_error: return "an argument error";
    case Call::strong_batch: return "a strong batch";
    case Call::cancelled_batch: return "a cancelled strong batch";
  }
  return "?";
}

class PasswordMemory : public testing::Test {
 protected:
  // What the page's bridge offers, for a failure's message.
  std::string bridge_state() {
    return h
        .eval_js(
            "return { bridge: typeof window.__SEALDROP__, sealed: typeof "
            "window.__SEALDROP__?.invokeSealed, ready: document.readyState };",
            60s)
        .value.dump();
  }

  // A fresh page, with nothing a scenario before it left in its storage.
  void fresh_page() {
    ASSERT_TRUE(h.eval_js("localStorage.clear(); return null;", 60s).ok);
    ASSERT_TRUE(h.reload_page(120s)) << "the page did not load again";
  }

  int finished_batches() {
    const JsResult count = h.eval_js(std::string("return ") + kFinishedBatches + ";", 60s);
    return count.ok && count.value.is_number() ? count.value.get<int>() : -1;
  }

  // Scrolls the control into the form's view, at once, and clicks it with the pointer.
  bool click(const std::string& selector) {
    h.eval_js("document.querySelector(" + Json(selector).dump() +
                  ")?.scrollIntoView({ block: 'center', behavior: 'instant' }); return null;",
              60s);
    return page.click(selector);
  }

  // Clicks `button` until the page has asked for its dialog (a click that lands while the
  // form is still settling after the last change is lost), then waits for the answer shown.
  void pick(const std::string& button, Json answer, const std::string& shown) {
    const std::size_t asked = h.dialog_requests().size();
    h.queue_dialog_answer(std::move(answer));
    for (int attempt = 0; attempt < 5 && h.dialog_requests().size() == asked; ++attempt) {
      ASSERT_TRUE(click(button)) << button;
      for (int look = 0; look < 40 && h.dialog_requests().size() == asked; ++look) h.pump(50ms);
    }
    ASSERT_EQ(h.dialog_requests().size(), asked + 1) << button << " never asked for its dialog";
    ASSERT_TRUE(h.wait_for(shown, 60s)) << shown;
  }

  // Clicks the field and types the password into it with real keys.
  void type_into(const std::string& field, const MaskedPassword& password) {
    ASSERT_TRUE(click(field)) << field;
    ASSERT_TRUE(h.wait_for(
        "document.activeElement === document.querySelector(" + Json(field).dump() + ")", 60s));
    ASSERT_TRUE(password.type(keyboard, h));
    ASSERT_TRUE(h.wait_for(password.held_by(field), 120s))
        << "the keys did not all reach " << field;
  }

  // Fills the form and does what `call` says with the password, until every answer is in.
  void run(Call call, const MaskedPassword& password) {
    fresh_page();
    // Without the sealed route the page's calls fall back to script messages, whose copies
    // lie in the web engine's memory: say so before the scan does.
    ASSERT_TRUE(h.wait_for("typeof window.__SEALDROP__?.invokeSealed === 'function'", 60s))
        << "the page has no sealed route to the host: " << bridge_state();
    const bool strong = call == Call::strong_batch || call == Call::cancelled_batch;
    if (strong) {
      const std::string state = "document.querySelector(" + Json(kStrongSwitch).dump() +
                                ")?.getAttribute('aria-checked')";
      ASSERT_TRUE(h.wait_for(state + " === 'false'", 60s));
      ASSERT_TRUE(click(kStrongSwitch));
      ASSERT_TRUE(h.wait_for(state + " === 'true'", 60s));
    }
    std::vector<fs::path> inputs = {dir / "notes.txt"};
    write_file(inputs[0], {'n', 'o', 't', 'e', 's', '\n'});
    if (call == Call::cancelled_batch) {
      // Long enough to be caught running on a busy machine: sparse, read back as zeros.
      for (const char* name : {"a.mp4", "b.mp4"}) {
        inputs.push_back(dir / name);
        write_file(inputs.back(), {});
        fs::resize_file(inputs.back(), 200u << 20);
      }
    }
    const fs::path sealed = dir / ("sealed-" + std::to_string(++runs));
    fs::create_directory(sealed);
    Json paths = Json::array();
    for (const auto& input : inputs) paths.push_back(input.string());
    ASSERT_NO_FATAL_FAILURE(pick(kFilesButton, paths,
                                 "document.querySelectorAll('.file-list .file-item').length === " +
                                     std::to_string(inputs.size())));
    ASSERT_NO_FATAL_FAILURE(
        pick(kFolderButton, sealed.string(),
             "document.querySelector('.form-section input[readonly]')?.value === " +
                 Json(sealed.string()).dump()));
    ASSERT_NO_FATAL_FAILURE(type_into(kPassword, password));
    ASSERT_NO_FATAL_FAILURE(type_into(kConfirmation, password));

    const int before = finished_batches();
    ASSERT_GE(before, 0);
    const std::string answered = std::string(kFinishedBatches) + " > " + std::to_string(before);
    switch (call) {
      case Call::batch:
      case Call::strong_batch:
        ASSERT_TRUE(click(kSubmit));
        ASSERT_TRUE(h.wait_for(answered, 300s)) << "the batch was not answered";
        EXPECT_EQ(page.texts(".results-list .result-msg"), Json({"成功"}));
        break;
      case Call::argument_error: {
        // The page never sends a call the host refuses: the bridge is called the way the
        // page's host module calls it with a password, with the field's text, which this
        // process never sees.
        const JsResult refused = h.eval_js(
            "return await window.__SEALDROP__.invokeSealed('encrypt_file', { inputPath: 7, "
            "outputPath: "
            "'x.enc', key: document.querySelector(" +
                Json(std::string(kPassword)).dump() +
                ").value }).then(() => 'answered', (e) => ({ e }));",
            60s);
        ASSERT_TRUE(refused.ok) << refused.value;
        ASSERT_TRUE(refused.value.is_object()) << "the call was not refused: " << refused.value;
        break;
      }
      case Call::cancelled_batch: {
        ASSERT_TRUE(click(kSubmit));
        ASSERT_TRUE(
            h.wait_for("document.querySelector('.cancel-btn') !== null || " + answered, 300s));
        ASSERT_TRUE(page.click(kCancel)) << "the batch ended before it could be cancelled";
        ASSERT_TRUE(h.wait_for(answered, 300s)) << "the cancelled batch was not answered";
        const Json messages = page.texts(".results-list .result-msg");
        ASSERT_EQ(messages.size(), inputs.size());
        EXPECT_EQ(messages.back(), "已取消");
        break;
      }
    }
  }

  Harness& h = harness();
  Page page{h};
  Keyboard keyboard{h};
  TempDir dir;
  int runs = 0;
};

// The sealed route is the bridge's alone, and its calls meet the host's dispatch as script
// messages do: routed by name, answered with the same envelope, refused the same way.
TEST_F(PasswordMemory, TheSealedRouteIsTheBridgesAloneAndMeetsTheDispatch) {
  ASSERT_TRUE(h.wait_for("typeof window.__SEALDROP__?.invokeSealed === 'function'", 60s))
      << "the page has no sealed route to the host: " << bridge_state();
  const JsResult raw = h.eval_js("return typeof window.__SEALDROP_SEALED__;", 60s);
  ASSERT_TRUE(raw.ok);
  EXPECT_EQ(raw.value, "undefined") << "a page script can reach the extension's function";

  struct Case {
    const char* call;
    Json answer;  // what the promise settles with: {ok: value} or {err: text}
  };
  const Case cases[] = {
      {"invokeSealed('plugin:window|is_maximized')", {{"ok", false}}},
      {"invokeSealed('no_such_command', { key: 'k' })",
       {{"err", "Command no_such_command not found"}}},
      {"invokeSealed('plugin:app|no_such_operation', { key: 'k' })",
       {{"err", "Command plugin:app|no_such_operation not allowed by ACL"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    const JsResult settled = h.eval_js(std::string("return await window.__SEALDROP__.") + c.call +
                                           ".then((ok) => ({ ok }), (err) => ({ err }));",
                                       60s);
    ASSERT_TRUE(settled.ok) << settled.value;
    EXPECT_EQ(settled.value, c.answer);
  }
}

// Each call is made with a password of its own, typed into a fresh page. After its answers
// have arrived the host's memory is scanned for it and for every password typed before.
TEST_F(PasswordMemory, NoCopyOfATypedPasswordStaysInTheHost) {
  const std::vector<Call> calls = {Call::batch, Call::argument_error, Call::strong_batch,
                                   Call::cancelled_batch};
  std::vector<MaskedPassword> typed;
  for (const Call call : calls) {
    SCOPED_TRACE(std::string("after ") + name_of(call));
    typed.emplace_back("typed-" + std::to_string(typed.size() + 1));
    ASSERT_NO_FATAL_FAILURE(run(call, typed.back()));
    const ScanResult scan = scan_this_process(typed);
    ASSERT_TRUE(scan.ran) << scan.error;
    ASSERT_GT(scan.bytes_scanned, 0u);
    // One line per scan in the log, found or not: a copy that shows up once in many runs is
    // told apart from one that never does by the runs' logs alone.
    std::printf("scan after %s: %zu copies in %llu bytes\n", name_of(call), scan.copies.size(),
                static_cast<unsigned long long>(scan.bytes_scanned));
    EXPECT_TRUE(scan.copies.empty()) << scan.copies.size() << " copies in " << scan.bytes_scanned
                                     << " bytes of writable memory:" << listed(scan.copies);
  }
  ASSERT_TRUE(h.eval_js("localStorage.clear(); return null;", 60s).ok);
}

}  // namespace
}  // namespace sealdrop::e2e
