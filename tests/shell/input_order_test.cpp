// The order a window's input keeps: what the page receives, and when, for a script of input
// given, keys the page reports handled, and time passing.
#include "shell/input_order.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sealdrop::shell {
namespace {

using namespace std::chrono_literals;
using Input = InputOrder::Input;

constexpr auto kLimit = 1000ms;

// One window's gate: keys and buttons count as sent when they are delivered (the view gets
// them).
class Gate {
 public:
  void give(Input input, const std::string& name) {
    order.offer(input, now, [this, input, name] {
      if (input == Input::key) order.key_sent();
      if (input == Input::click) order.button_sent();
      delivered.push_back(name);
    });
  }
  void page_handled(std::uint64_t keys, std::uint64_t buttons) {
    order.handled(keys, buttons, now);
  }
  void wait(std::chrono::milliseconds time) {
    now += time;
    order.expire(now);
  }

  InputOrder order{kLimit};
  InputOrder::Clock::time_point now{};
  std::vector<std::string> delivered;
};

using Names = std::vector<std::string>;

TEST(InputOrder, AClickWaitsForTheKeysBeforeItAndAKeyForTheClicksBeforeIt) {
  Gate gate;
  gate.give(Input::key, "a down");
  gate.give(Input::key, "a up");
  gate.give(Input::click, "press");
  gate.give(Input::other, "motion");
  gate.give(Input::key, "b down");
  gate.give(Input::click, "release");
  EXPECT_EQ(gate.delivered, (Names{"a down", "a up"}));
  EXPECT_EQ(gate.order.held(), 4u);

  gate.page_handled(1, 0);
  EXPECT_EQ(gate.delivered.size(), 2u) << "one key is still on its way";
  // The press goes, and the motion after it; the key waits for the press in turn.
  gate.page_handled(2, 0);
  EXPECT_EQ(gate.delivered, (Names{"a down", "a up", "press", "motion"}));
  gate.page_handled(2, 1);
  EXPECT_EQ(gate.delivered, (Names{"a down", "a up", "press", "motion", "b down"}));
  gate.page_handled(3, 1);
  EXPECT_EQ(gate.delivered, (Names{"a down", "a up", "press", "motion", "b down", "release"}));
  EXPECT_EQ(gate.order.held(), 0u);
  EXPECT_FALSE(gate.order.next_deadline());
}

TEST(InputOrder, InputThatNeedNotWaitGoesAtOnce) {
  struct Case {
    const char* name;
    std::vector<std::pair<Input, std::string>> given;
  };
  const Case cases[] = {
      {"clicks with no key before them", {{Input::click, "press"}, {Input::click, "release"}}},
      {"keys with no click before them", {{Input::key, "k"}, {Input::key, "l"}}},
      {"pointer moves while keys are on their way", {{Input::key, "k"}, {Input::other, "move"}}},
      {"pointer moves while a click is on its way",
       {{Input::click, "press"}, {Input::other, "move"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gate gate;
    Names names;
    for (const auto& [input, name] : c.given) {
      gate.give(input, name);
      names.push_back(name);
    }
    EXPECT_EQ(gate.delivered, names);
  }
}

TEST(InputOrder, NothingWaitsLongerThanTheLimit) {
  Gate gate;
  gate.give(Input::key, "k");
  gate.give(Input::click, "press");
  ASSERT_TRUE(gate.order.next_deadline());
  EXPECT_EQ(*gate.order.next_deadline(), gate.now + kLimit);
  gate.wait(600ms);
  gate.give(Input::click, "release");  // it waits behind the press, its own limit later
  gate.wait(399ms);
  EXPECT_EQ(gate.delivered, (Names{"k"}));
  gate.wait(1ms);
  EXPECT_EQ(gate.delivered, (Names{"k", "press", "release"}));

  // The page that never answered has been given up on: the next click does not wait for
  // the key it never counted.
  gate.give(Input::click, "second press");
  EXPECT_EQ(gate.delivered.back(), "second press");
  // A key waits for the clicks, and nothing longer than the limit.
  gate.give(Input::key, "m");
  EXPECT_EQ(gate.delivered.back(), "second press");
  gate.wait(1000ms);
  EXPECT_EQ(gate.delivered.back(), "m");
  // The page's counts catch up: nothing is on its way.
  gate.page_handled(2, 3);
  gate.give(Input::click, "third press");
  EXPECT_EQ(gate.delivered.back(), "third press");
}

TEST(InputOrder, ANewDocumentWaitsForNothingSentToTheOldOne) {
  Gate gate;
  gate.give(Input::key, "k");
  gate.give(Input::click, "press");
  gate.order.new_document(gate.now);
  EXPECT_EQ(gate.delivered, (Names{"k", "press"}));
  // Its own counts start at zero: the press went to it.
  gate.give(Input::key, "n");
  EXPECT_EQ(gate.delivered.back(), "press");
  gate.page_handled(0, 1);
  EXPECT_EQ(gate.delivered.back(), "n");
  gate.give(Input::click, "click");
  EXPECT_EQ(gate.delivered.back(), "n");
  gate.page_handled(1, 1);
  EXPECT_EQ(gate.delivered.back(), "click");
}

TEST(InputOrder, ACountAboveWhatWasSentReleasesAndResetsTheCount) {
  Gate gate;
  gate.give(Input::key, "k");
  gate.give(Input::click, "press");
  gate.page_handled(5, 0);  // the page saw keys the host never counted
  EXPECT_EQ(gate.delivered, (Names{"k", "press"}));
  EXPECT_EQ(gate.order.keys_pending(), 0u);
  gate.page_handled(5, 1);
  gate.give(Input::key, "l");
  EXPECT_EQ(gate.order.keys_pending(), 1u) << "keys after it count from the page's count";
  gate.give(Input::click, "click");
  EXPECT_EQ(gate.delivered.back(), "l");
  gate.page_handled(6, 1);
  EXPECT_EQ(gate.delivered.back(), "click");
}

}  // namespace
}  // namespace sealdrop::shell
