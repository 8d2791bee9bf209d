/*
 * Runs form posts against loopback servers, an in-process stub and hand-made transports, and
 * checks what goes out and how the outcome comes back. The usual path is to choose settings or a
 * transport, post a form with a callback, wait for the worker where the real transport is used,
 * then pump so that the callback runs on the test's own thread. The transport, the queue, the
 * record of sent requests and the setting overrides are global, so the fixture resets them around
 * each test. Direct calls that bypass the queue, the reachability check and the regular-expression
 * helper are covered as well.
 */
#include "engine/net/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/log/log.h"
#include "engine/net/curl_api.h"
#include "engine/net/reachability.h"
#include "engine/net/regex.h"
#include "engine/settings/settings.h"
#include "test/support/loopback_server.h"

namespace net = engine::net;
using namespace std::chrono_literals;

namespace {

using vmtest::closed_port;
using vmtest::LoopbackServer;

// The network layer and the settings keep their state outside the fixture, so it is cleared on
// both sides of a test: nothing queued, overridden or recorded in one test can be seen by the
// next.
class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    net::reset();
    engine::set_log_to_stderr(false);
  }
  void TearDown() override {
    // An empty name makes the library loadable again. Done here as well as in the test that takes
    // the library away, because a failed ASSERT there returns before its own restoring line.
    net::set_curl_library({});
    net::reset();
    engine::settings::clear_overrides();
    net::Reachability::reset();
    engine::set_log_to_stderr(true);
  }
  // Lets the worker finish and delivers on this thread.
  static void settle() {
    ASSERT_TRUE(net::wait_worker_idle(10s));
    net::pump_main_thread();
  }
};

TEST_F(NetTest, FormEncodingEscapesBothSidesAndKeepsOrder) {
  // A space becomes %20 and not a plus, and a real plus becomes %2B. An ampersand or equals sign
  // inside a value is escaped so that it cannot split the pair: "x & y=z%" gives
  // x%20%26%20y%3Dz%25. Text beyond ASCII is escaped byte by byte from its UTF-8 form, so one
  // Greek letter yields two escapes and the reference mark three. A field with an empty value
  // keeps its equals sign.
  const std::vector<std::pair<net::FormFields, std::string>> cases = {
      {{{"myform_hash", "abc"}, {"myform_email", "a+b@c.d"}}, "myform_hash=abc&myform_email=a%2Bb%40c.d"},
      {{{"myform_message", "<br>x & y=z%"}}, "myform_message=%3Cbr%3Ex%20%26%20y%3Dz%25"},
      {{{"hp", ""}, {"boolean", "true"}}, "hp=&boolean=true"},
      {{{"name", "Ελένη ※"}}, "name=%CE%95%CE%BB%CE%AD%CE%BD%CE%B7%20%E2%80%BB"},
      {{{"k y", "\n"}}, "k%20y=%0A"},
      {{}, ""},
  };
  for (auto& [fields, body] : cases) EXPECT_EQ(net::encode_form(fields), body);
}

TEST_F(NetTest, CurlPostsTheFormAndReadsTheReply) {
  LoopbackServer server(200, "ok|sent|ok");
  auto r = net::curl_post(server.url(), {{"myform_email", "a@b.c"}, {"myform_subject", "S & T"}});
  EXPECT_FALSE(r.network_error);
  EXPECT_FALSE(r.http_error);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.text, "ok|sent|ok");
  EXPECT_TRUE(r.error.empty());
  const std::string req = server.last_request();
  EXPECT_TRUE(req.starts_with("POST /form HTTP/1.1\r\n")) << req;
  EXPECT_NE(req.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << req;
  // The match begins at the blank line that ends the headers, so the body must be exactly these
  // two pairs, in the order given, with nothing before or after them.
  EXPECT_TRUE(req.ends_with("\r\n\r\nmyform_email=a%40b.c&myform_subject=S%20%26%20T")) << req;
}

// Each way a post can fail, and how it is reported: a reply with an error status is an HTTP
// error that keeps its status; everything without a usable reply is a network error with no
// status and no text. Every failure says what went wrong.
TEST_F(NetTest, CurlFailuresAreClassified) {
  LoopbackServer failing(500, "|sent|");
  // The reply is held back for 3 s while the quick options allow 300 ms in total, so the limit
  // runs out long before the answer comes.
  LoopbackServer slow(200, "late", 3s);
  // 5000 bytes against a cap of 1024. The reply has status 200, yet going over the cap turns it
  // into a network error, and the part already read is not handed on as text.
  LoopbackServer big(200, std::string(5000, 'x'));
  net::CurlOptions quick;
  quick.total_timeout_ms = 300;
  net::CurlOptions capped;
  capped.max_reply_bytes = 1024;
  struct Case {
    const char* what;
    std::string url;
    net::CurlOptions options;
    bool http_error;
    // A piece of the message to look for. The time-out case leaves off the first letter so that
    // either capitalisation matches.
    const char* error_says;
  };
  const Case cases[] = {
      {"status 500", failing.url(), {}, true, ""},
      {"connection refused", "http://127.0.0.1:" + std::to_string(closed_port()) + "/", {}, false, ""},
      {"total time-out", slow.url(), quick, false, "imed out"},
      {"reply over the cap", big.url(), capped, false, "larger than"},
      {"a scheme other than http and https", "file:///etc/passwd", {}, false, ""},
      {"not a URL", "not a url at all", {}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Called directly, without the queue or the worker, so the result is there on return and no
    // pump is needed.
    const net::HttpResult r = net::curl_post(c.url, {}, c.options);
    EXPECT_EQ(r.http_error, c.http_error);
    // Exactly one of the two flags is set for a failure, so a caller can tell a server that
    // answered with an error from one that gave no usable reply.
    EXPECT_EQ(r.network_error, !c.http_error);
    if (c.http_error) {
      EXPECT_EQ(r.status, 500);
    } else {
      EXPECT_EQ(r.status, 0);
      EXPECT_TRUE(r.text.empty());
    }
    EXPECT_FALSE(r.error.empty());
    EXPECT_NE(r.error.find(c.error_says), std::string::npos) << r.error;
  }
}

TEST_F(NetTest, WorkerRepliesArriveOnTheMainThreadAndGoneOwnersAreDropped) {
  LoopbackServer server(200, "|sent|");
  // The fixture's reset leaves the stub in place, so the real transport has to be chosen before
  // posting.
  net::use_curl_transport();
  const auto main_id = std::this_thread::get_id();
  int delivered = 0;
  auto owner = std::make_shared<int>(0);
  net::post_form(
      server.url(), {{"a", "1"}},
      [&](const net::HttpResult& r) {
        // The request is made on the worker, but the callback must run on the thread that pumps;
        // app code can then touch its own state without locks.
        EXPECT_EQ(std::this_thread::get_id(), main_id);
        EXPECT_EQ(r.text, "|sent|");
        ++delivered;
      },
      owner);
  ASSERT_TRUE(net::wait_worker_idle(10s));
  EXPECT_EQ(delivered, 0);  // not before the pump
  // A request counts as pending until its reply is delivered, not merely until the worker has
  // finished with it.
  EXPECT_EQ(net::pending_requests(), 1u);
  net::pump_main_thread();
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(net::pending_requests(), 0u);

  // Owner destroyed while the reply is under way: the callback never runs.
  auto short_lived = std::make_shared<int>(0);
  net::post_form(
      server.url(), {{"b", "2"}}, [&](const net::HttpResult&) { ++delivered; }, short_lived);
  ASSERT_TRUE(net::wait_worker_idle(10s));
  // The worker is idle by now, so the reply is already waiting and only its delivery is left to
  // drop. This also shows that the queue does not keep the owner alive: if it did, the reset would
  // change nothing and the callback would run.
  short_lived.reset();
  net::pump_main_thread();
  EXPECT_EQ(delivered, 1);

  // The record lists what was posted, in order, including the request whose callback was dropped.
  // Taking it empties it, so a second call returns nothing.
  auto sent = net::take_sent_requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].url, server.url());
  EXPECT_EQ(sent[0].fields, (net::FormFields{{"a", "1"}}));
  EXPECT_EQ(sent[1].fields, (net::FormFields{{"b", "2"}}));
  EXPECT_TRUE(net::take_sent_requests().empty());
}

// Delivers replies until done() holds, waiting for the worker in real time (at most 10 s).
bool pump_until(const std::function<bool()>& done) {
  // The deadline is checked only after done() has failed, so a reply delivered by the last pump
  // still counts. The loop pumps once before the first check, and running out of time returns
  // false instead of hanging the test.
  const auto end = std::chrono::steady_clock::now() + 10s;
  for (net::pump_main_thread(); !done(); net::pump_main_thread()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A request that hangs holds back no other one, up to the bound on requests under way.
TEST_F(NetTest, AHungRequestHoldsBackNoOther) {
  // With four allowed at once the quick reply overtakes the held one. With one allowed the second
  // request must wait its turn, so the replies come in the order of posting.
  struct Case {
    std::size_t parallel;
    std::vector<std::string> order;  // replies in the order they were delivered
  };
  for (const Case& c : {Case{4, {"quick", "late"}}, Case{1, {"late", "quick"}}}) {
    LoopbackServer hung(200, "late"), quick(200, "quick");
    // Held before anything is posted, so this server cannot answer early and spoil the expected
    // order.
    hung.hold();
    net::CurlOptions options;
    options.max_parallel = c.parallel;
    net::use_curl_transport(options);
    std::vector<std::string> order;
    auto cb = [&](const net::HttpResult& r) { order.push_back(r.text); };
    net::post_form(hung.url(), {}, cb);
    net::post_form(quick.url(), {}, cb);
    // The hung one is released once the quick one is back, or, where only one may be under
    // way, once it has reached its server.
    if (c.parallel > 1) ASSERT_TRUE(pump_until([&] { return !order.empty(); })) << c.parallel;
    else ASSERT_TRUE(pump_until([&] { return hung.requests() == 1; })) << c.parallel;
    hung.release();
    ASSERT_TRUE(pump_until([&] { return order.size() == 2; })) << c.parallel;
    EXPECT_EQ(order, c.order) << c.parallel;
    // The callbacks refer to this round's order and servers are rebuilt for the next, so the queue
    // and the transport are cleared before either goes out of scope.
    net::reset();
  }
}

// Where a form may go: a url without a scheme means https; plain http only to loopback.
TEST_F(NetTest, HttpsOnlyExceptToLoopback) {
  // Without this the stub answers with a network error, which would look the same as a refusal.
  // With status 200, a network error can only mean that the url was turned down.
  engine::settings::set_override("http_stub_status", "200");
  struct Case {
    const char* url;
    std::string sent;  // "" = refused, nothing goes out
  };
  const std::vector<Case> cases = {
      {"mail.test/x", "https://mail.test/x"},
      {"mail.test:8443/x", "https://mail.test:8443/x"},
      {"https://mail.test/x", "https://mail.test/x"},
      {"HTTPS://mail.test/x", "https://mail.test/x"},
      {"http://mail.test/x", ""},
      {"HTTP://mail.test/x", ""},
      {"http://127.0.0.1:8080/x", "http://127.0.0.1:8080/x"},
      {"http://127.200.3.4/x", "http://127.200.3.4/x"},
      {"http://localhost:81/x", "http://localhost:81/x"},
      {"http://[::1]:81/x", "http://[::1]:81/x"},
      {"http://127.0.0.1.mail.test/x", ""},
      {"http://128.0.0.1/x", ""},
      {"http://[::2]/x", ""},
      {"http://mail.test@127.0.0.1/x", "http://mail.test@127.0.0.1/x"},
      {"http://127.0.0.1@mail.test/x", ""},
      {"ftp://mail.test/x", ""},
      {"file:///etc/passwd", ""},
      {"not a url at all", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::vector<net::HttpResult> got;
    net::post_form(c.url, {{"k", "v"}}, [&](const net::HttpResult& r) { got.push_back(r); });
    net::pump_main_thread();
    const auto sent = net::take_sent_requests();
    // A refused post still calls back exactly once, at the pump, so a caller waiting for an answer
    // is not left hanging.
    ASSERT_EQ(got.size(), 1u) << c.url;
    if (c.sent.empty()) {
      EXPECT_TRUE(sent.empty()) << c.url;
      EXPECT_TRUE(got[0].network_error) << c.url;
      EXPECT_FALSE(got[0].error.empty()) << c.url;
    } else {
      ASSERT_EQ(sent.size(), 1u) << c.url;
      EXPECT_EQ(sent[0].url, c.sent) << c.url;
      EXPECT_EQ(got[0].status, 200) << c.url;
    }
  }
  // The real transport keeps to the same rule.
  EXPECT_TRUE(net::curl_post("http://mail.test/x", {}).network_error);
}

TEST_F(NetTest, RequestOfAGoneOwnerIsNotSent) {
  LoopbackServer server(200, "x");
  int delivered = 0;
  auto owner = std::make_shared<int>(0);
  // The transport and the callback raise the same counter, so a final zero proves that neither of
  // them ran.
  net::set_transport([&](const std::string&, const net::FormFields&) {
    ++delivered;
    return net::HttpResult{};
  });
  net::post_form(
      server.url(), {}, [&](const net::HttpResult&) { ++delivered; }, owner);
  owner.reset();
  net::pump_main_thread();
  EXPECT_EQ(delivered, 0);
  EXPECT_EQ(net::pending_requests(), 0u);
  // The record is made when the form is posted, before the owner is looked at, so it holds a
  // request that never reached the transport.
  EXPECT_EQ(net::take_sent_requests().size(), 1u);  // the app did post it
}

TEST_F(NetTest, StubAnswersFromSettingsAtTheNextPump) {
  std::vector<net::HttpResult> got;
  auto cb = [&](const net::HttpResult& r) { got.push_back(r); };
  net::post_form("https://mail.example.invalid/x", {{"k", "v"}}, cb);
  // The stub could answer at once, but the callback does not run inside post_form; a caller sees
  // the same order of events as with the real transport.
  EXPECT_TRUE(got.empty());
  net::pump_main_thread();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].network_error);

  engine::settings::set_override("http_stub_status", "200");
  engine::settings::set_override("http_stub_reply", "done|sent|");
  net::post_form("https://mail.example.invalid/x", {}, cb);
  net::pump_main_thread();
  ASSERT_EQ(got.size(), 2u);
  // Neither flag is set for a 200, and the text comes from the reply setting.
  EXPECT_FALSE(got[1].network_error || got[1].http_error);
  EXPECT_EQ(got[1].text, "done|sent|");

  // Each post is answered from the settings in force, so changing the status alone turns the next
  // answer into an HTTP error that keeps its 503.
  engine::settings::set_override("http_stub_status", "503");
  net::post_form("https://mail.example.invalid/x", {}, cb);
  net::pump_main_thread();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_TRUE(got[2].http_error);
  EXPECT_EQ(got[2].status, 503);
}

TEST_F(NetTest, HeldRepliesWaitUntilReleased) {
  int delivered = 0;
  net::set_transport([](const std::string&, const net::FormFields&) { return net::HttpResult{}; });
  net::hold_replies(true);
  net::post_form("u", {}, [&](const net::HttpResult&) { ++delivered; });
  // Two pumps show that a held reply is neither delivered late by a second pump nor lost: it still
  // counts as pending afterwards.
  net::pump_main_thread();
  net::pump_main_thread();
  EXPECT_EQ(delivered, 0);
  EXPECT_EQ(net::pending_requests(), 1u);
  net::hold_replies(false);
  net::pump_main_thread();
  EXPECT_EQ(delivered, 1);
}

TEST_F(NetTest, ReachabilityModes) {
  struct Case {
    const char* mode;
    bool exists;
    bool verified;
  };
  // "absent" means there is no instance at all, so callers must expect a null pointer, whereas
  // "none" gives an instance that is not verified. An unknown mode behaves as "verified".
  for (Case c : {Case{"verified", true, true}, Case{"absent", false, false}, Case{"none", true, false},
                 Case{"unverified", true, false}, Case{"garbage", true, true}}) {
    engine::settings::set_override("reachability", c.mode);
    // The override is set first and the old instance dropped after it, so the instance asked for
    // next belongs to this case's mode.
    net::Reachability::reset();
    auto* r = net::Reachability::instance();
    EXPECT_EQ(r != nullptr, c.exists) << c.mode;
    if (r) EXPECT_EQ(r->verified(), c.verified) << c.mode;
  }
  engine::settings::set_override("reachability", "none");
  net::Reachability::reset();
  // Starts from a mode that is not verified, so the true result below can only come from the
  // status set here.
  net::Reachability::instance()->set_status(net::ReachabilityStatus::Verified);
  EXPECT_TRUE(net::Reachability::instance()->verified());
}

TEST_F(NetTest, ReachabilityProbeReportsWhatTheHostDoes) {
  auto wait_settled = [](net::Reachability* r) {
    // Polls for at most about 5 s (500 times 10 ms). If the probe never settles, Pending is
    // returned and the comparison fails instead of the test hanging.
    for (int i = 0; i < 500 && r->status() == net::ReachabilityStatus::Pending; ++i)
      std::this_thread::sleep_for(10ms);
    return r->status();
  };
  LoopbackServer server(404, "");  // any reply means the host is reachable
  engine::settings::set_override("reachability", "probe");
  engine::settings::set_override("reachability_host", server.url("/"));
  net::Reachability::reset();
  EXPECT_EQ(wait_settled(net::Reachability::instance()), net::ReachabilityStatus::Verified);
  // The probe asks for headers only, at the path given in the host setting.
  EXPECT_TRUE(server.last_request().starts_with("HEAD / "));

  engine::settings::set_override("reachability_host",
                                 "http://127.0.0.1:" + std::to_string(closed_port()) + "/");
  net::Reachability::reset();
  EXPECT_EQ(wait_settled(net::Reachability::instance()), net::ReachabilityStatus::NotVerified);
}

// The network library is loaded when first needed; where it cannot be, every way out fails
// as an unreachable network would, nothing is sent, and loading it later works again.
TEST_F(NetTest, WithoutTheNetworkLibraryNothingGoesOutAndEveryWayFails) {
  LoopbackServer server(200, "|sent|");
  // A name no library has, so loading must fail. The server stays up throughout, which means the
  // failures below come from the missing library and not from the network.
  net::set_curl_library("libvellmira-no-such-network-library.so");
  std::string why;
  EXPECT_EQ(net::curl_api(&why), nullptr);
  EXPECT_NE(why.find("cannot be loaded"), std::string::npos) << why;
  EXPECT_NE(net::check_url(server.url()).refused.find("not reachable"), std::string::npos);
  EXPECT_EQ(net::encode_form({{"a b", "c&d"}}), "a%20b=c%26d");  // needs no library

  // The stub would now answer 200, so its failure in the loop shows that the url is refused before
  // any transport is asked.
  engine::settings::set_override("http_stub_status", "200");
  for (const bool real : {true, false}) {
    if (real) net::use_curl_transport();
    else net::use_stub_transport();
    std::vector<net::HttpResult> got;
    net::post_form(server.url(), {{"k", "v"}}, [&](const net::HttpResult& r) { got.push_back(r); });
    ASSERT_TRUE(net::wait_worker_idle(10s));
    net::pump_main_thread();
    ASSERT_EQ(got.size(), 1u) << real;
    EXPECT_TRUE(got[0].network_error) << real;
    EXPECT_NE(got[0].error.find("not reachable"), std::string::npos) << got[0].error;
    // Unlike the request of a gone owner, a refused one is not recorded as sent.
    EXPECT_TRUE(net::take_sent_requests().empty()) << real;
    EXPECT_EQ(net::pending_requests(), 0u) << real;
  }
  const net::HttpResult direct = net::curl_post(server.url(), {{"k", "v"}});
  EXPECT_TRUE(direct.network_error);
  EXPECT_NE(direct.error.find("not reachable"), std::string::npos) << direct.error;
  EXPECT_FALSE(net::probe_host(server.url("/"), 500ms));
  engine::settings::set_override("reachability", "probe");
  engine::settings::set_override("reachability_host", server.url("/"));
  net::Reachability::reset();
  auto* reach = net::Reachability::instance();
  for (int i = 0; i < 500 && reach->status() == net::ReachabilityStatus::Pending; ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(reach->status(), net::ReachabilityStatus::NotVerified);
  net::Reachability::reset();
  // Counted after the posts, the direct call and both probes, so none of them reached the server
  // by another way.
  EXPECT_EQ(server.requests(), 0);

  net::set_curl_library({});
  // The earlier failure to load is not remembered for good: once the name is cleared, the library
  // loads and the same server gets its first request.
  ASSERT_NE(net::curl_api(), nullptr);
  EXPECT_EQ(net::curl_post(server.url(), {{"k", "v"}}).text, "|sent|");
  EXPECT_EQ(server.requests(), 1);
}

TEST(Regex, SearchOrWholeTextWithCaseOptionsAndACap) {
  const std::string email =
      "[a-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*@(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\\.)+"
      "[a-z0-9](?:[a-z0-9-]*[a-z0-9])?";
  // Guards the pattern, which is split over two literals, against a character lost or added in
  // editing.
  ASSERT_EQ(email.size(), 133u);
  const engine::RegexOptions search{}, whole{.whole_text = true},
      whole_any_case{.whole_text = true, .ignore_case = true};
  struct Case {
    std::string text;
    bool search, whole, whole_any_case;
  };
  const std::vector<Case> cases = {
      {"ada@example.com", true, true, true},
      {"first.last+tag@sub.example.co", true, true, true},
      {"  say ada@example.com please", true, false, false},
      {"Ada@example.com", true, false, true},  // a search finds the lower-case tail
      {"ADA@EXAMPLE.COM", false, false, true},
      {"ada@example", false, false, false},
      {"ada.example.com", false, false, false},
      {"@example.com", false, false, false},
      {"ada@-example.com", false, false, false},
      {"", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::regex_matches(email, c.text, 254, search), c.search) << c.text;
    EXPECT_EQ(engine::regex_matches(email, c.text, 254, whole), c.whole) << c.text;
    EXPECT_EQ(engine::regex_matches(email, c.text, 254, whole_any_case), c.whole_any_case) << c.text;
  }

  // 300 letters and the 12 of "@example.com" make 312 characters: over the cap of 254, within
  // 1000. The same text passes under the larger cap, so the first result is due to its length
  // alone.
  const std::string long_text = std::string(300, 'a') + "@example.com";
  EXPECT_FALSE(engine::regex_matches(email, long_text, 254, whole));
  EXPECT_TRUE(engine::regex_matches(email, long_text, 1000, whole));
  EXPECT_FALSE(engine::regex_matches(email, std::string(100000, 'a'), 254));  // no deep recursion

  // This test has no fixture, so it silences the log itself and turns it back on. A pattern that
  // does not compile gives false rather than an exception, even though the text contains the word.
  engine::set_log_to_stderr(false);
  EXPECT_FALSE(engine::regex_matches("(unclosed", "unclosed", 100));
  engine::set_log_to_stderr(true);
}

}  // namespace
