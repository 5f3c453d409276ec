// The door log (--log=FILE): one line per event of a call, appended whole so that several nodes
// can share one file: who called on which line, pages and whether the sysop answered, chats, the
// shell, time given or taken, how the call ended, and every diagnostic the door reports.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "doorkit/session/door_session.hpp"
#include "doorkit/session/end_of_run.hpp"
#include "platform/system/local_calendar.hpp"

namespace doorkit {

// Opens the log for the run, and copies every diagnostic into it from then on. A log that cannot
// be opened is reported once, as a diagnostic, and the run goes on without it. An empty path
// logs nothing.
void OpenDoorLog(const std::string& path);
void CloseDoorLog();
bool DoorLogOpen();
// Where the log's times come from: the wall clock, or a fixed time in tests.
void SetDoorLogClock(std::function<platform::CalendarTime()> now);

// The session is read (node and caller are known): the line's kind and its rate.
void LogCallStart(std::string_view line, int32_t rate);
// A page has started; notify says whether the notify program was started, or why not.
void LogPage(const Text& reason, std::string_view notify);
// The page's prompt has had its key: "page-not-answered" unless a chat started during the page.
void LogPageEnded();
// The sysop asked for a chat that starts later (F10 while a tune plays): a page in progress was
// answered now, which its line says when the chat starts. Only the first ask counts.
void LogChatAsked();
// A chat starts: the answer to a page in progress, or a chat the sysop began on their own.
void LogChatStart();
void LogChatEnd();
void LogShellEscape(std::string_view program);
// The sysop's F6 or F7: minutes taken (negative) or given, and the limit after.
void LogTimeChange(int minutes, int limit);
// The end of the run, from main: an unanswered page is closed first.
void LogCallEnd(RunEndCause cause, int exitCode);
// A message the door reports to the sysop (UTF-8, without the program's name or a line end).
void LogDiagnostic(std::string_view text);

// The cause as the log names it: "quit", "carrier-loss", ...
std::string_view RunEndCauseName(RunEndCause cause);

}  // namespace doorkit
