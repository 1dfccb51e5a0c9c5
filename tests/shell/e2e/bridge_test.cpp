// The bridge between the real page and the real host, driven from the page: what needs a
// real page (the dispatch itself is tested without one, in dispatch_test.cpp).
#include <gtest/gtest.h>

#include <thread>

#include "e2e/harness.hpp"
#include "shell/origin.hpp"

namespace sealdrop::e2e {
namespace {

// Each case reaches the app only through h, the Harness reference that harness() hands back; the
// fixture keeps no state of its own.
class Bridge : public testing::Test {
 protected:
  Harness& h = harness();
};

// Children under #root show the page's script actually rendered, and the href shows it was served
// under the app's own scheme and host. The snapshot is checked with EXPECT, so a failed capture
// fails the case without skipping the rest.
TEST_F(Bridge, PageRendersFromTheEmbeddedAssets) {
  EXPECT_TRUE(h.wait_for("document.getElementById('root')?.childElementCount > 0"));
  const JsResult location = h.eval_js("return location.href;");
  EXPECT_EQ(location.value, "sealdrop://localhost/index.html");
  EXPECT_TRUE(h.snapshot(SEALDROP_E2E_OUTPUT_DIR "/main-window.png"));
}

TEST_F(Bridge, TypedArrayCountsAsBytesPayload) {
  // A bare Uint8Array is the whole payload here, and the call must be refused with an error that
  // speaks of a bytes payload: the bridge has to have classified the typed array as bytes, not as
  // an object.
  const JsResult result =
      h.eval_js("return await window.__SEALDROP__.invoke('aes_encrypt', new Uint8Array([1]));");
  ASSERT_FALSE(result.ok);
  // The whole answer is streamed into the failure message, so an unexpected error text is visible
  // when the search misses.
  EXPECT_NE(result.value.get<std::string>().find("bytes payload"), std::string::npos)
      << result.value;
}

TEST_F(Bridge, WindowQueriesAnswer) {
  // The answers must match the main window's configuration: not maximized, undecorated, a 400 by
  // 600 inner size and the configured title.
  EXPECT_EQ(h.invoke("plugin:window|is_maximized").value, false);
  EXPECT_EQ(h.invoke("plugin:window|title").value, "文件加密工具");
  EXPECT_EQ(h.invoke("plugin:window|is_decorated").value, false);
  const JsResult size = h.invoke("plugin:window|inner_size");
  ASSERT_TRUE(size.ok) << size.value;
  // value() falls back to 0 when a key is missing, so an answer without width or height fails as 0
  // against 400 or 600 instead of throwing.
  EXPECT_EQ(size.value.value("width", 0), 400);
  EXPECT_EQ(size.value.value("height", 0), 600);
}

TEST_F(Bridge, EventsFromAWorkerReachTheListenerInOrder) {
  // listen answers with an id, which the unlisten call below passes back as
  // listening.value.dump().
  const JsResult listening = h.eval_js(R"JS(
    window.__e2eEvents = [];
    return await window.__SEALDROP__.listen('e2e-order', (p) => window.__e2eEvents.push(p));
  )JS");
  ASSERT_TRUE(listening.ok) << listening.value;

  // The 50 emissions come from a thread other than the main loop, each carrying its index as n.
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) h.app().emit("e2e-order", Json{{"n", i}});
  });
  // Joining first means every emit has been issued before the page is watched; only then does the
  // wait for 50 entries start.
  worker.join();
  ASSERT_TRUE(h.wait_for("window.__e2eEvents.length >= 50"));
  const JsResult seen = h.eval_js("return window.__e2eEvents.map((p) => p.n);");
  Json expected = Json::array();
  for (int i = 0; i < 50; ++i) expected.push_back(i);
  // Comparing against the exact list 0 to 49 fails on any reordering, loss or duplicate.
  EXPECT_EQ(seen.value, expected);

  // After unlisten nothing more arrives; a page emission reaches a second listener.
  ASSERT_TRUE(h.eval_js("await window.__SEALDROP__.unlisten('e2e-order', " +
                        listening.value.dump() + "); return null;")
                  .ok);
  // The payload 99 goes to the unlistened event, 'a' to a new listener; once 'a' has arrived, the
  // 99 sent just before it would have arrived too if unlisten had not taken effect.
  const JsResult emitted = h.eval_js(R"JS(
    window.__e2eSecond = [];
    await window.__SEALDROP__.listen('e2e-other', (p) => window.__e2eSecond.push(p));
    await window.__SEALDROP__.invoke('plugin:event|emit', { event: 'e2e-order', payload: 99 });
    await window.__SEALDROP__.invoke('plugin:event|emit', { event: 'e2e-other', payload: 'a' });
    return null;
  )JS");
  ASSERT_TRUE(emitted.ok) << emitted.value;
  ASSERT_TRUE(h.wait_for("window.__e2eSecond.length === 1"));
  // Still 50: the page's own emission of 99 did not reach the removed callback.
  EXPECT_EQ(h.eval_js("return window.__e2eEvents.length;").value, 50);
}

TEST_F(Bridge, DialogAnswersComeFromTheService) {
  // Answers are queued in order: the file list for the first open, then null for the directory
  // open, which the page receives as a cancel.
  h.queue_dialog_answer(Json::array({"/tmp/a.txt", "/tmp/b.txt"}));
  h.queue_dialog_answer(nullptr);
  const Json options = {{"multiple", true},
                        {"title", "选择文件"},
                        {"filters", {{{"name", "All"}, {"extensions", {"*"}}}}}};
  const JsResult picked = h.invoke("plugin:dialog|open", {{"options", options}});
  ASSERT_TRUE(picked.ok) << picked.value;
  EXPECT_EQ(picked.value, Json::array({"/tmp/a.txt", "/tmp/b.txt"}));
  const JsResult cancelled = h.invoke("plugin:dialog|open", {{"options", {{"directory", true}}}});
  ASSERT_TRUE(cancelled.ok);
  EXPECT_TRUE(cancelled.value.is_null());
  // The second-to-last recorded request is the first of the two opens; it must equal the options
  // exactly as sent. ASSERT_GE keeps the index from underflowing when fewer than two were
  // recorded.
  ASSERT_GE(h.dialog_requests().size(), 2u);
  EXPECT_EQ(h.dialog_requests()[h.dialog_requests().size() - 2], options);
}

// Only the bridge in the top frame holds the window's frame key; a message posted to the
// handler without it (as any other frame would have to) is refused before it is read.
TEST_F(Bridge, MessagesWithoutTheTopFrameKeyAreRefused) {
  // One call in four wrappings: the bare string, an object with no frame field, a wrong frame key
  // and an empty one.
  const std::string call = R"('{"cmd":"plugin:window|is_maximized"}')";
  for (const std::string& posted :
       {call, "{ message: " + call + " }", "{ frame: 'guess', message: " + call + " }",
        "{ frame: '', message: " + call + " }"}) {
    // Posting straight to the WebKit handler goes round window.__SEALDROP__. The refusal arrives
    // as a resolved answer holding err, not as a rejected promise, so answer.ok stays true.
    const JsResult answer = h.eval_js(
        "return await window.webkit.messageHandlers.sealdrop.postMessage(" + posted + ");");
    ASSERT_TRUE(answer.ok) << posted << ": " << answer.value;
    EXPECT_EQ(answer.value, Json({{"err",
                                   "IPC call refused: the message did not come from the page's top "
                                   "frame"}}))
        << posted;
  }
  // After the refusals, the normal bridge path still answers, so they did not leave the handler
  // unusable.
  EXPECT_TRUE(h.invoke("plugin:window|is_maximized").ok);
}

// Every response of the embedded assets carries the policy, and the engine enforces it: no
// inline script, no eval, no frame; the styles the page injects at run time still apply.
TEST_F(Bridge, ContentSecurityPolicyRefusesInlineScriptsAndFrames) {
  // The page's own fetch of the document shows the header the embedded asset handler sends, which
  // must equal the shell's policy constant.
  const JsResult header = h.eval_js(
      "const r = await fetch('/index.html'); return r.headers.get('Content-Security-Policy');");
  ASSERT_TRUE(header.ok) << header.value;
  EXPECT_EQ(header.value, shell::kContentSecurityPolicy);

  // The second of waiting gives violation events and the frame's load time to happen. Optional
  // chaining covers a frame whose document or window stays unreachable. The styles check needs
  // every style element to have a sheet and the tab list to be laid out as flex.
  const JsResult seen = h.eval_js(R"JS(
    const violations = [];
    const note = (e) => violations.push(e.effectiveDirective);
    document.addEventListener('securitypolicyviolation', note);
    const script = document.createElement('script');
    script.textContent = 'window.__e2eInline = true;';
    document.head.appendChild(script);
    const frame = document.createElement('iframe');
    frame.src = '/index.html';
    document.body.appendChild(frame);
    let evaluated = false;
    try { eval('evaluated = true'); } catch (e) { }
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const framed = Boolean(frame.contentDocument?.getElementById('root')) ||
                   Boolean(frame.contentWindow?.__SEALDROP__);
    frame.remove();
    script.remove();
    document.removeEventListener('securitypolicyviolation', note);
    // A refused style element gets no sheet; an unstyled tab list stacks its tabs.
    const styles = [...document.querySelectorAll('style')];
    const tabs = document.querySelector('.ant-tabs-nav-list');
    return { inline: window.__e2eInline === true, evaluated, framed,
             scriptRefused: violations.some((d) => d.startsWith('script-src')),
             frameRefused: violations.includes('frame-src'),
             styled: styles.length > 0 && styles.every((style) => style.sheet !== null) &&
                     tabs !== null && getComputedStyle(tabs).display === 'flex' };
  )JS");
  ASSERT_TRUE(seen.ok) << seen.value;
  // The whole object is compared at once, so a failure shows every field together.
  EXPECT_EQ(seen.value, Json({{"inline", false},
                              {"evaluated", false},
                              {"framed", false},
                              {"scriptRefused", true},
                              {"frameRefused", true},
                              {"styled", true}}));
}

TEST_F(Bridge, NavigationAwayAndNewWindowsAreRefused) {
  // The marker is set in the same script as the navigation: if the page were replaced, the new
  // document would not have it.
  ASSERT_TRUE(h.eval_js("window.__e2eMarker = 1; location.href = 'https://example.com/'; "
                        "return null;")
                  .ok);
  // Half a second gives a navigation the time to happen if it were let through.
  h.pump(500ms);
  EXPECT_EQ(h.eval_js("return location.href;").value, "sealdrop://localhost/index.html");
  EXPECT_EQ(h.eval_js("return window.__e2eMarker;").value, 1);  // same document

  // window.open returning null is how the page sees a refused new window.
  const JsResult opened = h.eval_js("return window.open('https://example.com/') === null;");
  EXPECT_EQ(opened.value, true);
  h.pump(300ms);
  EXPECT_EQ(h.eval_js("return location.href;").value, "sealdrop://localhost/index.html");
  EXPECT_TRUE(h.invoke("plugin:window|is_maximized").ok);  // the bridge still works
}

}  // namespace
}  // namespace sealdrop::e2e
