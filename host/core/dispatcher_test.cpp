/*
 * Tests how Dispatcher routes messages and words its errors. Each test uses the call helper from
 * fake_shell.h, which runs one message and returns the answer given during dispatch.
 * echo_dispatcher builds a fresh dispatcher for each test with three handlers: a synchronous one
 * that echoes the caller's label and arguments, one that throws, and an asynchronous one that
 * never replies. Each test then checks one rule: exact-name routing, default arguments, error
 * texts for bad messages, unanswered async commands, duplicate names, and the messages from the
 * argument readers.
 */
#include "core/dispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/fake_shell.h"

namespace tindral {
namespace {

Dispatcher echo_dispatcher() {
  Dispatcher d;
  d.add_sync("echo", [](const Call& call) -> Result<Json> {
    // call.label is the label given to dispatch, so the echo shows which window the message came
    // from.
    return Json{{"label", call.label}, {"args", call.args}};
  });
  d.add_sync("throws", [](const Call&) -> Result<Json> { throw std::runtime_error("boom"); });
  // The Reply is dropped without being called, so call() keeps its "<no reply>" default for this
  // command.
  d.add("later", [](const Call&, const Reply&) {});  // answers some other time
  return d;
}

TEST(Dispatcher, RoutesByExactNameWithTheCallerLabel) {
  const Dispatcher d = echo_dispatcher();
  const auto answer = call(d, {{"cmd", "echo"}, {"args", {{"x", 1}}}}, "capture");
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer.value(), (Json{{"label", "capture"}, {"args", {{"x", 1}}}}));
}

TEST(Dispatcher, MissingOrNullArgsAreAnEmptyObject) {
  const Dispatcher d = echo_dispatcher();
  EXPECT_EQ(call(d, {{"cmd", "echo"}}).value()["args"], Json::object());
  EXPECT_EQ(call(d, {{"cmd", "echo"}, {"args", nullptr}}).value()["args"], Json::object());
}

TEST(Dispatcher, RejectsUnknownAndMalformedCalls) {
  const Dispatcher d = echo_dispatcher();
  // Each message is paired with its exact error text. Names match case- and whitespace-exactly. A
  // non-object message or a non-string cmd is malformed. Array args are rejected by name. An
  // exception thrown by a handler becomes "<cmd> failed: <what()>".
  const std::vector<std::pair<Json, std::string>> cases = {
      {{{"cmd", "Echo"}}, "unknown command: Echo"},
      {{{"cmd", "echo "}}, "unknown command: echo "},
      {{{"cmd", "clerk_fetch"}}, "unknown command: clerk_fetch"},
      {{{"cmd", 5}}, "malformed message: expected { cmd, args }"},
      {Json::array({"echo"}), "malformed message: expected { cmd, args }"},
      {"echo", "malformed message: expected { cmd, args }"},
      {{{"cmd", "echo"}, {"args", {1, 2}}}, "invalid arguments for echo: expected an object"},
      {{{"cmd", "throws"}}, "throws failed: boom"},
  };
  for (const auto& [message, error] : cases) {
    const auto answer = call(d, message);
    ASSERT_FALSE(answer.ok()) << message;
    EXPECT_EQ(answer.error(), error);
  }
}

TEST(Dispatcher, AsyncCommandsAnswerLater) {
  const Dispatcher d = echo_dispatcher();
  // The handler was found, but without a reply the helper's placeholder error is what comes back.
  EXPECT_EQ(call(d, {{"cmd", "later"}}).error(), "<no reply>");
}

TEST(Dispatcher, ANameIsRegisteredOnce) {
  Dispatcher d = echo_dispatcher();
  // "echo" is already taken by echo_dispatcher, so registering it again must throw.
  EXPECT_THROW(d.add_sync("echo", [](const Call&) { return Result<Json>(Json()); }),
               std::logic_error);
}

TEST(Dispatcher, ArgumentReadersNameTheArgument) {
  const Json args{{"path", "/x"}, {"n", 3}, {"flag", true}};
  EXPECT_EQ(string_arg(args, "path").value(), "/x");
  EXPECT_EQ(string_arg(args, "missing").error(), "missing argument: missing");
  EXPECT_EQ(string_arg(args, "n").error(), "invalid argument: n");
  EXPECT_TRUE(optional_bool_arg(args, "flag", false).value());
  EXPECT_FALSE(optional_bool_arg(args, "missing", false).value());
  EXPECT_EQ(optional_bool_arg(args, "path", false).error(), "invalid argument: path");
}

}  // namespace
}  // namespace tindral
