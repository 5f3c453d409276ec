// The record of the current call, and the BBS packages whose drop files the door kit reads.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system/constant_init.hpp"

namespace doorkit {

// Texts are CP437 byte strings of at most 255 characters.
using Text = std::string;

struct StartTime {
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  bool operator==(const StartTime&) const = default;
};

// What the call is doing, for whoever watches it (an attach listing, the web console): at the
// menu while neither flag is set. Paging and chat write it; the console offer reads it.
struct CallActivity {
  bool paging = false;      // from the paging notice until the "Finished paging" prompt has its key
  bool chatting = false;    // in chat mode, which may answer a page that is still going
  Text pageReason;          // while paging
  int64_t pageStartMs = 0;  // the session clock's reading when the page began
  bool operator==(const CallActivity&) const = default;
};

struct DoorSession {
  // What every key wait and every frame of an animation reads (the status line's look, the
  // watchdog, the session clock) comes first, so that it shares one cache line.
  Text userName;
  bool ansiEnabled = true;
  int16_t securityLevel = 0;
  int32_t baudRate = 0;  // 0: a local session
  int16_t timeLimit = 60;
  // The milliseconds of the second that startTime fell in, and the monotonic reading taken with
  // it: elapsed time is measured on the monotonic clock, so a step of the wall clock changes
  // nothing.
  int16_t startMillisecond = 0;
  int64_t startMonotonicMs = 0;
  Text firstName;
  Text location;
  Text phoneNumber;
  Text bbsName;
  Text sysopName;
  int32_t lockedPortRate = 0;
  Text dropFilePath;
  Text alias;
  bool errorCorrected = false;
  int16_t nodeNumber = 1;
  int16_t nonstandardIrq = 0;
  // The door kit's own fields.
  int16_t comPort = 0;
  StartTime startTime;  // read through StartTimeOfDay, which fills it when the clock left it
  uint16_t videoSegment = 0xB800;
  // DOOR32.SYS: how the BBS hands over the caller's line (0 local, 1 serial, 2 socket; -1 when
  // the drop file does not say), and the descriptor that the door inherited for it.
  int16_t commType = -1;
  int32_t commHandle = -1;
  // The rate that DOOR32.SYS gives a line of comm type 0: the call is local unless a line option
  // makes it remote, and then runs at this rate (0 when the file gives none).
  int32_t statedRate = 0;
  CallActivity activity;

  bool operator==(const DoorSession&) const = default;
};

enum class BbsType { Gap, Pcb, Sf, Rbbs, Wc, TriBbs, Wwiv, Door32 };

// The one session of the run, looked at on every turn of a wait: reached without a call, and
// its first fields on a cache line of their own.
alignas(64) extern PARLEYBOX_CONSTINIT DoorSession gSession;
inline DoorSession& Session() {
  return gSession;
}

inline bool LocalMode() {
  return Session().baudRate == 0;
}

// The rate of a remote line whose drop file gives it none: the locked rate, else 115200. A rate
// of 0 would make the call local, and nothing would reach the caller.
inline int32_t UnstatedLineRate(const DoorSession& s) {
  return s.lockedPortRate > 0 ? s.lockedPortRate : 115200;
}

}  // namespace doorkit
