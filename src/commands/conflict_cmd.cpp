/*
 * Decodes the page's answer to a conflict question and hands it to the process-wide question list,
 * which wakes the batch waiting on that id. The calling window is passed along, so a page can
 * answer only its own window's questions.
 */
#include "commands/conflict_cmd.hpp"

#include <array>
#include <string>
#include <string_view>

#include "commands/args.hpp"
#include "commands/conflict_questions.hpp"
#include "commands/guarded.hpp"

namespace sealdrop::commands {

void resolve_conflict(Invocation& invocation) {
  run_guarded(invocation, [&] {
    Args args(invocation.args, "resolve_conflict");
    const auto id = args.unsigned_integer("id");
    if (!id) return invocation.responder.reject(id.error());
    // Required: the first of the choices is not a default here.
    if (auto given = args.string("choice"); !given) {
      return invocation.responder.reject(given.error());
    }
    static constexpr std::array<std::string_view, 3> kNames = {"replace", "keepBoth", "skip"};
    static constexpr std::array<ConflictChoice, 3> kChoices = {
        ConflictChoice::replace, ConflictChoice::keep_both, ConflictChoice::skip};
    const auto choice = args.choice("choice", kNames);
    if (!choice) return invocation.responder.reject(choice.error());
    const auto apply_to_rest = args.boolean("applyToRest", false);
    if (!apply_to_rest) return invocation.responder.reject(apply_to_rest.error());

    // kChoices follows kNames index for index, so "keepBoth" at index 1 maps to keep_both.
    const ConflictAnswer answer{kChoices[*choice], *apply_to_rest};
    // False when the id is unknown, belongs to another window, or was already answered; the
    // rejection carries the id back to the page.
    if (!conflict_questions().answer(*id, invocation.window.get(), answer)) {
      return invocation.responder.reject(
          Coded{Code::no_waiting_question, {{"id", static_cast<std::int64_t>(*id)}}});
    }
    invocation.responder.resolve(nullptr);
  });
}

}  // namespace sealdrop::commands
