/*
 * Checks how a command name plus JSON arguments becomes one answer. A name is looked up in the
 * command table, its arguments are read, and the result or error text lands in an AnswerBox.
 * Synchronous commands fill the box on the calling thread before dispatch returns, while
 * asynchronous ones fill it later from the runtime's workers, so tests read it with now() or
 * wait() accordingly. The fixture's TestApp holds the state, the windows and the queue of
 * main-thread work that the commands share.
 */
#include "app/command_table.hpp"

#include "test_support.hpp"
#include "transfer/transfer_registry.hpp"

#include <gtest/gtest.h>

#include <future>
#include <set>

namespace velmar::app {
namespace {

using test::Answer;
using test::AnswerBox;

class Dispatch : public ::testing::Test {
 protected:
  explicit Dispatch(unsigned workers = 2) : app({{"main", {300, 200, 1000, 700}, 1.25}}, workers) {}

  // Any command's answer, waiting for asynchronous ones.
  Answer call(const std::string& name, Json args, const std::string& label = "main") {
    // The box is a local of this call, so the wait below also keeps it alive until an asynchronous
    // command has answered.
    AnswerBox box;
    EXPECT_TRUE(app.dispatch(name, std::move(args), box, label)) << name;
    auto answer = box.wait();
    EXPECT_TRUE(answer.has_value()) << name;
    // EXPECT_TRUE records a missing answer but does not stop, so the fallback avoids reading an
    // empty optional.
    return answer.value_or(Answer{});
  }

  test::TestApp app;
};

TEST(CommandTable, NamesAreUniqueAndFoundWhole) {
  std::set<std::string_view> names;
  for (const auto& entry : command_entries()) {
    // insert() reports false in second when the name was already in the set, which is how a
    // duplicate shows up.
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    // Comparing the two null checks for inequality is an exclusive or: an entry has a sync handler
    // or an async one, not both and not neither.
    EXPECT_NE(entry.sync == nullptr, entry.async == nullptr) << entry.name;
    // Addresses are compared, so the lookup has to return the table's own entry; an equal copy
    // would fail.
    EXPECT_EQ(find_command(entry.name), &entry);
  }
  EXPECT_TRUE(find_command("clip_get")->is_sync());
  EXPECT_FALSE(find_command("window_open")->is_sync());
}

TEST_F(Dispatch, UnknownNamesAreNotHandledAndGetNoAnswer) {
  // Near misses of real names: other case, one character too many or too few, a trailing space,
  // and a bare prefix. Matching is exact, and a false return goes with an untouched box, so a
  // caller can still answer the request itself.
  for (const char* name : {"Clip_get", "CLIP_GET", "clip_gets", "clip_ge", "clip_get ", "", "plugin:store|get",
                           "window_open2", "sftp_"}) {
    AnswerBox box;
    EXPECT_FALSE(app.dispatch(name, Json::object(), box)) << name;
    EXPECT_EQ(box.count(), 0) << name;
  }
}

TEST_F(Dispatch, SyncCommandsAnswerBeforeDispatchReturns) {
  AnswerBox box;
  ASSERT_TRUE(app.dispatch("clip_get", Json::object(), box));
  auto answer = box.now();
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->ok);
  // Nothing has been put on the clipboard yet, and that is a successful null, not an error.
  EXPECT_EQ(answer->value, nullptr);
  // The same thread id shows that the handler ran inside dispatch and was not handed to a worker.
  EXPECT_EQ(answer->thread, std::this_thread::get_id());
  EXPECT_EQ(box.count(), 1);
}

// With a single worker, one blocked coroutine is enough to stall the whole runtime.
class DispatchOnOneWorker : public Dispatch {
 protected:
  DispatchOnOneWorker() : Dispatch(1) {}
};

asio::awaitable<void> block_worker(std::shared_future<void> released) {
  // A blocking wait on purpose: co_await would suspend the coroutine and free the worker for other
  // commands. The future is taken by value, so the coroutine frame keeps its own copy.
  released.wait();
  co_return;
}

TEST_F(DispatchOnOneWorker, AsyncCommandsAnswerLaterFromTheRuntime) {
  // If an ASSERT below returns early, destroying the promise makes the future ready, so the worker
  // is not left blocked.
  std::promise<void> release;
  app.runtime.spawn(block_worker(release.get_future().share()));

  AnswerBox box;
  ASSERT_TRUE(app.dispatch("set_dock_icon", {{"accent", "jade"}}, box));
  EXPECT_FALSE(box.now().has_value()) << "the only worker is busy, so no answer yet";

  // Must come before the wait, since the command cannot run until the worker is free.
  release.set_value();
  auto answer = box.wait();
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->ok);
  EXPECT_NE(answer->thread, std::this_thread::get_id());
  EXPECT_EQ(box.count(), 1);
}

TEST_F(Dispatch, ArgumentErrorTexts) {
  struct Case {
    const char* command;
    Json args;
    std::string error;
  };
  // Null arguments count as an empty object, so the key is missing, whereas a key that is present
  // with null is a type error. Values are not converted: 1 is no boolean and "10" is no number.
  // For maxBytes, -1 is an integer outside the range and gives "invalid value", but 2.0 is a
  // floating point JSON number and gives "invalid type" although it is whole.
  const Case cases[] = {
      {"sftp_transfer_cancel", Json::object(), "command sftp_transfer_cancel missing required key transferId"},
      {"sftp_transfer_cancel", nullptr, "command sftp_transfer_cancel missing required key transferId"},
      {"sftp_transfer_cancel", {{"transferId", nullptr}},
       "invalid args `transferId` for command `sftp_transfer_cancel`: invalid type: null, expected a string"},
      {"sftp_transfer_cancel", {{"transferId", 5}},
       "invalid args `transferId` for command `sftp_transfer_cancel`: invalid type: integer `5`, expected a string"},
      {"window_boot_profile", {{"label", Json::array()}},
       "invalid args `label` for command `window_boot_profile`: invalid type: sequence, expected a string"},
      {"window_boot_profile", {{"label", true}},
       "invalid args `label` for command `window_boot_profile`: invalid type: boolean `true`, expected a string"},
      {"local_remove", {{"path", "/tmp/x"}, {"isDir", "true"}},
       "invalid args `isDir` for command `local_remove`: invalid type: string \"true\", expected a boolean"},
      {"local_remove", {{"path", "/tmp/x"}, {"isDir", 1}},
       "invalid args `isDir` for command `local_remove`: invalid type: integer `1`, expected a boolean"},
      {"local_read_text", {{"path", "/tmp/x"}, {"maxBytes", -1}},
       "invalid args `maxBytes` for command `local_read_text`: invalid value: integer `-1`, expected u64"},
      {"local_read_text", {{"path", "/tmp/x"}, {"maxBytes", 1.5}},
       "invalid args `maxBytes` for command `local_read_text`: invalid type: floating point `1.5`, expected u64"},
      {"local_read_text", {{"path", "/tmp/x"}, {"maxBytes", 2.0}},
       "invalid args `maxBytes` for command `local_read_text`: invalid type: floating point `2.0`, expected u64"},
      {"local_read_text", {{"path", "/tmp/x"}, {"maxBytes", "10"}},
       "invalid args `maxBytes` for command `local_read_text`: invalid type: string \"10\", expected u64"},
      {"set_dock_icon", Json::object(), "command set_dock_icon missing required key accent"},
      {"set_dock_icon", {{"accent", 7}},
       "invalid args `accent` for command `set_dock_icon`: invalid type: integer `7`, expected a string"},
  };
  for (const auto& c : cases) {
    Answer answer = call(c.command, c.args);
    EXPECT_FALSE(answer.ok) << c.command << " " << c.args.dump();
    EXPECT_EQ(answer.error, c.error);
  }
}

TEST_F(Dispatch, TransferCancelSetsOnlyARegisteredFlag) {
  auto& registry = app.state.get<transfer::TransferRegistry>();
  auto flag = registry.register_transfer("t-1");

  // Cancelling an id that is not registered succeeds with null and leaves the flags of other
  // transfers alone.
  Answer unknown = call("sftp_transfer_cancel", {{"transferId", "never-started"}});
  EXPECT_TRUE(unknown.ok);
  EXPECT_EQ(unknown.value, nullptr);
  EXPECT_FALSE(flag->load());

  // The second round shows that cancelling twice gives the same answer, because the first cancel
  // sets the flag and keeps the entry.
  for (int i = 0; i < 2; ++i) {
    Answer answer = call("sftp_transfer_cancel", {{"transferId", "t-1"}});
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, nullptr);
  }
  EXPECT_TRUE(flag->load());
  EXPECT_TRUE(registry.contains("t-1")) << "the transfer removes its own entry";
}

TEST_F(Dispatch, CursorClientPointInCssPixelsOfTheCaller) {
  // Client area at (300, 200), scale 1.25.
  app.windows.set_cursor({400, 250});
  // The client origin is subtracted first, then the scale divides: (400 - 300) / 1.25 = 80 and
  // (250 - 200) / 1.25 = 40.
  EXPECT_EQ(call("cursor_client_point", Json::object()).value, Json::array({80.0, 40.0}));

  // Left of the client area the result goes negative instead of being clamped: (250 - 300) / 1.25
  // = -40. The other value, 10.5 / 1.25 = 8.4, has no exact binary form, hence the tolerant
  // comparison.
  app.windows.set_cursor({250, 210.5});
  Json left = call("cursor_client_point", Json::object()).value;
  EXPECT_DOUBLE_EQ(left[0].get<double>(), -40.0);
  EXPECT_DOUBLE_EQ(left[1].get<double>(), 8.4);

  // The label passed to dispatch selects the calling window, and no window here is called w7.
  Answer missing = call("cursor_client_point", Json::object(), "w7");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, "window not found: w7");
}

TEST_F(Dispatch, PendingAsyncCommandDoesNotHoldUpSyncOnes) {
  // window_open waits for the main thread, which this test holds back.
  AnswerBox slow;
  ASSERT_TRUE(app.dispatch("window_open", Json::object(), slow));
  AnswerBox quick;
  ASSERT_TRUE(app.dispatch("clip_get", Json::object(), quick));
  EXPECT_TRUE(quick.now().has_value());
  EXPECT_FALSE(slow.now().has_value());

  // Runs the window creation queued for the main thread; before this step the slow box cannot be
  // filled, so waiting on it earlier would hang.
  ASSERT_TRUE(app.main_thread.run_next());
  auto opened = slow.wait();
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->value, "w2");
}

}  // namespace
}  // namespace velmar::app
