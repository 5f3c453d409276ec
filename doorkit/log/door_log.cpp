// The door log's events over the platform's appender.
#include "doorkit/log/door_log.hpp"

#include <memory>
#include <optional>
#include <vector>

#include "doorkit/log/door_log_line.hpp"
#include "doorkit/session/time_accounting.hpp"
#include "platform/services/services.hpp"
#include "platform/system/diagnostics.hpp"
#include "platform/system/log_appender.hpp"

namespace doorkit {

namespace {

// Turns the door's events into log lines and remembers just enough between them to give durations.
// The Log functions update the one shared state and pass their details to Write, which puts node,
// caller and event in front and appends the line. A page runs from LogPage through LogChatAsked
// and LogChatStart to LogPageEnded, and a chat from LogChatStart to LogChatEnd. LogCallEnd closes
// whatever is still open before its own line.
struct DoorLogState {
  std::unique_ptr<platform::LogAppender> appender;
  std::function<platform::CalendarTime()> now = platform::LocalCalendarNow;
  // Until LogCallStart sets this, Write puts "-" for node and caller instead of reading the
  // session.
  bool sessionKnown = false;
  std::optional<int64_t> pageStartMs;  // a page in progress
  bool pageAnswered = false;
  std::optional<int64_t> chatAskedMs;  // the page's answer, before its chat starts
  std::optional<int64_t> chatStartMs;
  bool writeFailureReported = false;
  int diagnosticSink = 0;  // every message the door reports is copied into the log
};

DoorLogState& State() {
  static DoorLogState state;
  return state;
}

int64_t NowMs() {
  platform::Clock* clock = platform::Current().clock;
  // With no clock each time is 0, so durations come out as "0s" instead of failing.
  return clock ? clock->MonotonicMs() : 0;
}

// Whole seconds, rounded down and never negative: 1999 ms gives "1s". The default end is read anew
// at each call.
std::string Seconds(int64_t fromMs, int64_t toMs = NowMs()) {
  int64_t ms = toMs - fromMs;
  return std::to_string(ms < 0 ? 0 : ms / 1000) + "s";
}

void Write(std::string_view event, std::vector<LogField> details) {
  DoorLogState& state = State();
  // With no log open the event is dropped here, so callers need not ask first; their page and chat
  // state is still kept.
  if (!state.appender) return;
  std::vector<LogField> fields;
  const DoorSession& session = Session();
  fields.push_back({"node", state.sessionKnown ? std::to_string(session.nodeNumber) : "-"});
  fields.push_back({"caller", state.sessionKnown ? Cp437ForLog(session.userName) : "-"});
  fields.push_back({"event", std::string(event)});
  for (LogField& f : details) fields.push_back(std::move(f));
  if (!state.appender->Append(FormatLogLine(state.now(), fields)) && !state.writeFailureReported) {
    // Reported once: its own copy into the log fails quietly.
    state.writeFailureReported = true;
    // The flag is set before this call because the message comes back through LogDiagnostic into
    // Write, where a second failure must not report again.
    platform::Diagnostic("the door log could not be written to");
  }
}

}  // namespace

void OpenDoorLog(const std::string& path) {
  // Closing first drops the earlier sink and page state, even when the new path is empty or cannot
  // be opened.
  CloseDoorLog();
  if (path.empty()) return;
  std::string error;
  auto appender = platform::LogAppender::Open(path, &error);
  if (!appender) {
    platform::Diagnostic("--log: " + path + ": " + error + "; the door runs without its log");
    return;
  }
  State().appender = std::move(appender);
  // Registered only once the appender is in place, so that copied messages have somewhere to go;
  // the number is kept for CloseDoorLog to remove the sink.
  State().diagnosticSink =
      platform::AddDiagnosticSink(LogDiagnostic, platform::SinkKeeps::kEveryMessage);
}

void CloseDoorLog() {
  DoorLogState& state = State();
  if (state.diagnosticSink != 0) platform::RemoveDiagnosticSink(state.diagnosticSink);
  // The reset would put the default clock back, so a clock set through SetDoorLogClock is carried
  // across it.
  auto now = std::move(state.now);
  state = DoorLogState{};
  state.now = std::move(now);
}

bool DoorLogOpen() {
  return State().appender != nullptr;
}

void SetDoorLogClock(std::function<platform::CalendarTime()> now) {
  // An empty function restores the platform's local time; calling it in Write would throw.
  State().now = now ? std::move(now) : platform::LocalCalendarNow;
}

void LogCallStart(std::string_view line, int32_t rate) {
  // Set before the write, so that this line already names the node and the caller.
  State().sessionKnown = true;
  Write("call-start", {{"line", std::string(line)}, {"rate", std::to_string(rate)}});
}

void LogPage(const Text& reason, std::string_view notify) {
  DoorLogState& state = State();
  // A new page starts afresh: the answer and asking time of an earlier one must not count for it.
  state.pageStartMs = NowMs();
  state.pageAnswered = false;
  state.chatAskedMs.reset();
  Write("page", {{"reason", Cp437ForLog(reason)}, {"notify", std::string(notify)}});
}

void LogPageEnded() {
  DoorLogState& state = State();
  // Makes a second call harmless, which lets LogCallEnd call this whether or not a page is open.
  if (!state.pageStartMs) return;
  if (!state.pageAnswered) Write("page-not-answered", {{"waited", Seconds(*state.pageStartMs)}});
  state.pageStartMs.reset();
  state.chatAskedMs.reset();
}

void LogChatAsked() {
  DoorLogState& state = State();
  // Only the first request during an unanswered page counts, so repeated ones do not lengthen the
  // logged wait.
  if (state.pageStartMs && !state.pageAnswered && !state.chatAskedMs) state.chatAskedMs = NowMs();
}

void LogChatStart() {
  DoorLogState& state = State();
  state.chatStartMs = NowMs();
  // The first chat during a page is logged as its answer, and any other as a plain start. The wait
  // ends when the chat was asked for, if that is known: a page at 10000 ms, asked at 14500 and
  // started at 20000, gives "4s".
  if (state.pageStartMs && !state.pageAnswered) {
    state.pageAnswered = true;
    Write("page-answered",
          {{"after", Seconds(*state.pageStartMs, state.chatAskedMs.value_or(NowMs()))}});
  } else {
    Write("chat-start", {});
  }
}

void LogChatEnd() {
  DoorLogState& state = State();
  if (!state.chatStartMs) return;
  Write("chat-end", {{"length", Seconds(*state.chatStartMs)}});
  state.chatStartMs.reset();
}

void LogShellEscape(std::string_view program) {
  Write("shell", {{"program", std::string(program)}});
}

void LogTimeChange(int minutes, int limit) {
  // The sign chooses the event and the number is written without it: -5 gives time-taken with
  // minutes=5, while 0 counts as given.
  Write(minutes < 0 ? "time-taken" : "time-given",
        {{"minutes", std::to_string(minutes < 0 ? -minutes : minutes)},
         {"limit", std::to_string(limit)}});
}

void LogCallEnd(RunEndCause cause, int exitCode) {
  // Chat and page are closed first, so their lines come before call-end, which ends the call's
  // record.
  LogChatEnd();
  LogPageEnded();
  std::vector<LogField> details = {{"cause", std::string(RunEndCauseName(cause))}};
  if (cause == RunEndCause::kFatalError) details.push_back({"error", std::to_string(exitCode)});
  details.push_back({"exit", std::to_string(exitCode)});
  // Left out when the run ends before LogCallStart.
  if (State().sessionKnown) details.push_back({"minutes", std::to_string(MinutesUsed())});
  Write("call-end", std::move(details));
}

void LogDiagnostic(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  if (text.empty()) return;
  Write("diagnostic", {{"message", std::string(text)}});
}

std::string_view RunEndCauseName(RunEndCause cause) {
  switch (cause) {
    case RunEndCause::kQuit:
      return "quit";
    case RunEndCause::kCarrierLoss:
      return "carrier-loss";
    case RunEndCause::kLineStalled:
      return "line-stalled";
    case RunEndCause::kIdle:
      return "idle";
    case RunEndCause::kTimeUsedUp:
      return "time-used-up";
    case RunEndCause::kSysopHangUp:
      return "sysop-f9";
    case RunEndCause::kTerminated:
      return "sigterm";
    case RunEndCause::kHangUp:
      return "sighup";
    case RunEndCause::kFatalError:
      return "fatal-error";
    case RunEndCause::kStartupError:
      return "start-up-error";
    case RunEndCause::kInternalError:
      return "internal-error";
  }
  // Reached only by a value outside the cases above; with no default label, compilers can warn
  // when a new cause lacks its name.
  return "unknown";
}

}  // namespace doorkit
