// Files that were at an output's name before a batch, through the batch
// commands' `conflicts` argument, the `file-conflict` event and
// resolve_conflict, as the page drives them.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <optional>
#include <set>

#include "lib/command_router.hpp"
#include "test_support.hpp"

namespace sealdrop {
namespace {

using namespace test;

// Routes through a fresh router and expects the answer to be ready at once, with a zero-length
// wait. It is called from inside a batch's emit, where a command that waits for the batch would
// stall it.
Answer handle_now(Call& call) {
  CommandRouter router;
  EXPECT_TRUE(router.handle(call.invocation)) << call.invocation.command;
  // Answered inside the router call, whatever the batches are doing.
  EXPECT_EQ(call.answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  return call.wait();
}

// A page: answers each `file-conflict` with the next of its scripted answers
// (`{"choice", "applyToRest"}`), from inside the event as a page's listener may;
// with none left it records the question and leaves it waiting.
class AnsweringWindow final : public RecordingWindow {
 public:
  // The script is consumed front to back, one entry per file-conflict event.
  explicit AnsweringWindow(std::deque<Json> script = {}) : script_(std::move(script)) {}

  // Every event is recorded first. Only file-conflict events become questions and wake
  // wait_for_questions. With the script empty, the question is left waiting.
  void emit(std::string_view event, const Json& payload) override {
    RecordingWindow::emit(event, payload);
    if (event != "file-conflict") return;
    std::optional<Json> next;
    {
      std::lock_guard lock(mutex_);
      questions_.push_back(payload);
      changed_.notify_all();
      if (script_.empty()) return;
      next = script_.front();
      script_.pop_front();
    }
    // The lock has already been released, so the answering calls below run without mutex_. The
    // scripted answer is copied, and the question's id is added to it.
    Json args = *next;
    args["id"] = payload["id"];
    // Another window may not answer this one's question.
    Call stranger("resolve_conflict", args, std::make_shared<RecordingWindow>());
    const Answer refused = handle_now(stranger);
    Call own("resolve_conflict", args, self());
    const Answer answered = handle_now(own);
    Call again("resolve_conflict", args, self());
    // Answering the same id again must be refused, because the first answer settled it.
    const Answer repeated = handle_now(again);
    std::lock_guard lock(mutex_);
    answers_.push_back({refused, answered, repeated});
  }

  struct Answers {
    Answer from_a_stranger;
    Answer first;
    Answer repeated;
  };
  std::vector<Answers> answers() const {
    std::lock_guard lock(mutex_);
    return answers_;
  }
  std::vector<Json> questions() const {
    std::lock_guard lock(mutex_);
    return questions_;
  }
  bool wait_for_questions(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30),
                             [&] { return questions_.size() >= count; });
  }
  // This window as the shell hands it to a command: the same sink, not owned.
  std::shared_ptr<EventSink> self() {
    return std::shared_ptr<EventSink>(std::shared_ptr<void>(), this);
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Json> script_;
  std::vector<Json> questions_;
  std::vector<Answers> answers_;
};

// Builds resolve_conflict arguments without an id; AnsweringWindow adds the id of the question
// being answered.
Json answer(std::string_view choice, bool apply_to_rest = false) {
  return Json{{"choice", choice}, {"applyToRest", apply_to_rest}};
}

class Conflicts : public testing::Test {
 protected:
  // Each test starts with in/ holding a.txt, b.txt and c.txt, whose contents are "new a", "new b"
  // and "new c", and an empty out/.
  Conflicts() {
    fs::create_directory(dir_ / "in");
    fs::create_directory(dir_ / "out");
    for (const char* stem : {"a", "b", "c"}) {
      inputs_.push_back(in(std::string(stem) + ".txt"));
      write_file(inputs_.back(), bytes_of(std::string("new ") + stem));
    }
  }
  std::string in(std::string_view name) const { return dir_ / ("in/" + std::string(name)); }
  std::string out(std::string_view name) const { return dir_ / ("out/" + std::string(name)); }

  // nullopt leaves the conflicts key out entirely, which differs from setting it to JSON null.
  Json batch_args(std::optional<Json> conflicts) const {
    Json args{{"inputPaths", inputs_}, {"outputDir", dir_ / "out"}, {"key", "k"}};
    if (conflicts) args["conflicts"] = *conflicts;
    return args;
  }
  // The plaintext the container at `name` holds, or the earlier file's text.
  std::string held_by(std::string_view name) const {
    const Bytes content = read_file(out(name));
    const auto opened = decrypt_data(content, normalize_key("k"));
    const Bytes& text = opened ? *opened : content;
    return std::string(text.begin(), text.end());
  }

  TempDir dir_;
  std::vector<std::string> inputs_;
};

// What each policy makes of a.enc, b.enc and c.enc from before the batch.
struct Expected {
  std::vector<std::string> outputs;  // per input; empty for a skipped row
  std::vector<std::string> held;     // what out/a.enc, b.enc, c.enc hold afterwards
};

// Row i corresponds to input i, so its default output is a.enc, b.enc or c.enc. A skipped row
// still reports that existing path and is neither a success nor a failure. The counts follow: for
// example, outputs {"", "b.enc", "c.enc"} give skip_count 1 and success_count 2.
void expect_rows(const Json& batch, const Expected& expected,
                 const std::function<std::string(std::string_view)>& out) {
  std::uint64_t skipped = 0;
  for (std::size_t i = 0; i < expected.outputs.size(); ++i) {
    const Json& row = batch["results"][i];
    SCOPED_TRACE(row.dump());
    if (expected.outputs[i].empty()) {
      ++skipped;
      EXPECT_EQ(row["success"], false);
      EXPECT_EQ(row["skipped"], true);
      EXPECT_EQ(row["message"], "已跳过: 文件已存在");
      EXPECT_EQ(row["output_path"], out(std::string(1, char('a' + i)) + ".enc"));
    } else {
      EXPECT_EQ(row["success"], true);
      EXPECT_EQ(row["skipped"], false);
      EXPECT_EQ(row["output_path"], out(expected.outputs[i]));
    }
  }
  EXPECT_EQ(batch["skip_count"], skipped);
  EXPECT_EQ(batch["fail_count"], 0);
  EXPECT_EQ(batch["success_count"], expected.outputs.size() - skipped);
}

// An absent conflicts argument, null and "replace" all overwrite. "keepBoth" writes "a (1).enc"
// and so on beside the earlier files. "skip" writes nothing. No question is asked for any of these
// policies.
TEST_F(Conflicts, EachPolicySettlesEveryEarlierFile) {
  struct Case {
    std::optional<Json> conflicts;  // nullopt: the argument is left out
    Expected expected;
  };
  const Expected replaced{{"a.enc", "b.enc", "c.enc"}, {"new a", "new b", "new c"}};
  const Case cases[] = {
      {std::nullopt, replaced},
      {Json(nullptr), replaced},
      {Json("replace"), replaced},
      {Json("keepBoth"),
       {{"a (1).enc", "b (1).enc", "c (1).enc"}, {"earlier a", "earlier b", "earlier c"}}},
      {Json("skip"), {{"", "", ""}, {"earlier a", "earlier b", "earlier c"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.conflicts ? c.conflicts->dump() : "absent");
    // out/ is rebuilt for each case, so files from an earlier case, such as a (1).enc, do not
    // change the next case's naming.
    fs::remove_all(dir_ / "out");
    fs::create_directory(dir_ / "out");
    for (const char* stem : {"a", "b", "c"}) {
      write_file(out(std::string(stem) + ".enc"), bytes_of(std::string("earlier ") + stem));
    }
    auto window = std::make_shared<AnsweringWindow>();
    Call call("batch_encrypt_files", batch_args(c.conflicts), window);
    const Answer answer = route(call);
    ASSERT_TRUE(answer.ok) << answer.value.dump();
    expect_rows(answer.value, c.expected, [&](std::string_view n) { return out(n); });
    EXPECT_EQ((std::vector<std::string>{held_by("a.enc"), held_by("b.enc"), held_by("c.enc")}),
              c.expected.held);
    EXPECT_TRUE(window->questions().empty()) << "asked without \"ask\"";
  }
}

TEST_F(Conflicts, AskPutsEachEarlierFileToThePageInTurn) {
  struct Case {
    std::deque<Json> script;  // the page's answers, in the order asked
    std::size_t questions;    // how many are asked
    Expected expected;
  };
  // With applyToRest true, the choice settles every later file without a question: skip then
  // replace-for-rest asks twice, and a first answer with applyToRest true asks once. An
  // applyToRest of null or absent counts as false, so the last case is asked all three times.
  const Case cases[] = {
      {{answer("replace"), answer("keepBoth"), answer("skip")},
       3,
       {{"a.enc", "b (1).enc", ""}, {"new a", "earlier b", "earlier c"}}},
      {{answer("skip"), answer("replace", true)},
       2,
       {{"", "b.enc", "c.enc"}, {"earlier a", "new b", "new c"}}},
      {{answer("keepBoth", true)},
       1,
       {{"a (1).enc", "b (1).enc", "c (1).enc"}, {"earlier a", "earlier b", "earlier c"}}},
      {{answer("skip", true)}, 1, {{"", "", ""}, {"earlier a", "earlier b", "earlier c"}}},
      {{Json{{"choice", "replace"}, {"applyToRest", nullptr}}, Json{{"choice", "replace"}},
        answer("replace")},
       3,
       {{"a.enc", "b.enc", "c.enc"}, {"new a", "new b", "new c"}}},
  };
  // Shared across all cases, so question ids must stay unique across separate batches, not just
  // within one batch.
  std::set<std::uint64_t> ids;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script.front().dump());
    fs::remove_all(dir_ / "out");
    fs::create_directory(dir_ / "out");
    for (const char* stem : {"a", "b", "c"}) {
      write_file(out(std::string(stem) + ".enc"), bytes_of(std::string("earlier ") + stem));
    }
    auto window = std::make_shared<AnsweringWindow>(c.script);
    Call call("batch_encrypt_files", batch_args(Json("ask")), window);
    const Answer answer = route(call);
    ASSERT_TRUE(answer.ok) << answer.value.dump();
    expect_rows(answer.value, c.expected, [&](std::string_view n) { return out(n); });
    EXPECT_EQ((std::vector<std::string>{held_by("a.enc"), held_by("b.enc"), held_by("c.enc")}),
              c.expected.held);

    const auto questions = window->questions();
    ASSERT_EQ(questions.size(), c.questions);
    // Questions come in input order, so question i concerns the i-th letter's .enc.
    for (std::size_t i = 0; i < questions.size(); ++i) {
      const std::string name = std::string(1, char('a' + i)) + ".enc";
      ASSERT_TRUE(questions[i]["id"].is_number_unsigned()) << questions[i].dump();
      EXPECT_TRUE(ids.insert(questions[i]["id"].get<std::uint64_t>()).second) << "id reused";
      // The payload is exactly id, path and name, in that key order.
      EXPECT_EQ(questions[i].dump(),
                Json({{"id", questions[i]["id"]}, {"path", out(name)}, {"name", name}}).dump());
    }
    for (const auto& answered : window->answers()) {
      EXPECT_FALSE(answered.from_a_stranger.ok);
      EXPECT_TRUE(answered.first.ok) << answered.first.value.dump();
      // An accepted answer resolves with null.
      EXPECT_EQ(answered.first.value, nullptr);
      EXPECT_FALSE(answered.repeated.ok) << "answered twice";
    }
  }
}

TEST_F(Conflicts, ACancelWhileAFileWaitsEndsTheBatch) {
  // Every name taken: a file read whole before the cancel would be asked about too.
  for (const char* stem : {"a", "b", "c"}) {
    write_file(out(std::string(stem) + ".enc"), bytes_of(std::string("earlier ") + stem));
  }
  // With no script, the first question stays waiting, holding the batch at a.enc.
  auto window = std::make_shared<AnsweringWindow>();  // never answers
  Call call("batch_encrypt_files", batch_args(Json("ask")), window);
  CommandRouter router;
  ASSERT_TRUE(router.handle(call.invocation));
  // Waiting for the question first makes the cancel land while a file is waiting for an answer.
  ASSERT_TRUE(window->wait_for_questions(1));

  Call cancel("cancel_batches", Json::object(), window->self());
  // The cancel answers at once; the expected value, 1, is the single running batch.
  EXPECT_EQ(handle_now(cancel).value, 1);
  const Answer answer = call.wait();
  ASSERT_TRUE(answer.ok);
  // The waiting file and the two not yet reached all end as "已取消", not skipped, and nothing
  // succeeds.
  EXPECT_EQ(answer.value["results"][0]["message"], "已取消");
  EXPECT_EQ(answer.value["results"][0]["skipped"], false);
  EXPECT_EQ(answer.value["results"][1]["message"], "已取消");
  EXPECT_EQ(answer.value["results"][2]["message"], "已取消");
  EXPECT_EQ(answer.value["success_count"], 0);
  EXPECT_EQ(held_by("a.enc"), "earlier a");
  EXPECT_EQ(held_by("b.enc"), "earlier b");
  // Only one question was asked: the files after a.enc were not asked about once the cancel came.
  EXPECT_EQ(window->questions().size(), 1u) << "asked after the cancel";
  // out/ holds exactly the three earlier files: the cancel left no partial or renamed output
  // behind.
  EXPECT_EQ(list_dir(dir_ / "out"), (std::vector<std::string>{"a.enc", "b.enc", "c.enc"}));

  // The question was given up: its id is no longer answered.
  const Json id = window->questions()[0]["id"];
  Call late("resolve_conflict", Json{{"id", id}, {"choice", "replace"}}, window->self());
  const Answer refused = handle_now(late);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value,
            "no question " + id.dump() + " about an existing file is waiting for an answer");
}

// Each case is refused with its text before any event is emitted. The last case is well-formed,
// but its id names no waiting question, so it is refused in the same way.
TEST(ConflictArguments, AreCheckedBeforeAnythingHappens) {
  struct Case {
    std::string command;
    std::string args;  // JSON text
    std::string rejection;
  };
  const Case cases[] = {
      {"batch_encrypt_files", R"({"inputPaths":[],"outputDir":"o","key":"k","conflicts":"always"})",
       "invalid args `conflicts` for command `batch_encrypt_files`: unknown variant `always`, "
       "expected `replace`, `ask`, `keepBoth` or `skip`"},
      {"batch_decrypt_files", R"({"inputPaths":[],"outputDir":"o","key":"k","conflicts":1})",
       "invalid args `conflicts` for command `batch_decrypt_files`: invalid type: integer `1`, "
       "expected a string"},
      {"resolve_conflict", R"({"choice":"skip"})",
       "invalid args `id` for command `resolve_conflict`: command resolve_conflict missing "
       "required key id"},
      {"resolve_conflict", R"({"id":"7","choice":"skip"})",
       "invalid args `id` for command `resolve_conflict`: invalid type: string \"7\", expected "
       "u64"},
      {"resolve_conflict", R"({"id":-1,"choice":"skip"})",
       "invalid args `id` for command `resolve_conflict`: invalid value: integer `-1`, expected "
       "u64"},
      {"resolve_conflict", R"({"id":7})",
       "invalid args `choice` for command `resolve_conflict`: command resolve_conflict missing "
       "required key choice"},
      {"resolve_conflict", R"({"id":7,"choice":"keep"})",
       "invalid args `choice` for command `resolve_conflict`: unknown variant `keep`, expected "
       "`replace`, `keepBoth` or `skip`"},
      {"resolve_conflict", R"({"id":7,"choice":"skip","applyToRest":"yes"})",
       "invalid args `applyToRest` for command `resolve_conflict`: invalid type: string "
       "\"yes\", expected a boolean"},
      {"resolve_conflict", R"({"id":123456789,"choice":"skip","applyToRest":true})",
       "no question 123456789 about an existing file is waiting for an answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto window = std::make_shared<RecordingWindow>();
    Call call(c.command, Json::parse(c.args), window);
    const Answer answer = route(call);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, c.rejection);
    EXPECT_TRUE(window->events().empty());
  }
}

}  // namespace
}  // namespace sealdrop
