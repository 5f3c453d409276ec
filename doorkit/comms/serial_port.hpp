// The caller's line: the serial driver's operations over a platform line device, with the
// 1024-byte receive ring and the XON/XOFF and CTS rules.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "doorkit/comms/receive_ring.hpp"
#include "doorkit/session/end_of_run.hpp"
#include "platform/line/fd_line_device.hpp"
#include "platform/line/line_device.hpp"
#include "platform/system/constant_init.hpp"

namespace doorkit {

inline constexpr uint8_t kXon = 0x11;
inline constexpr uint8_t kXoff = 0x13;
// 2160 changes of the 18.2 Hz tick count, about 118.6 seconds.
inline constexpr int64_t kTxBudgetMs = 2160 * 10000 / 182;

// The caller's bytes the door takes in one turn of its wait loop: one ring's worth. Past it
// RxReady says no until the next turn, so a caller who floods the line never keeps the loop from
// the sysop's keys and the signals, and what the door does costs what the bytes cost.
inline constexpr size_t kRxTurnBudget = ReceiveRing::kSize;

// Output gathered for the caller goes out at the door's next wait or delay; past this much the
// text that adds to it waits for the line first.
inline constexpr size_t kTxGatherLimit = 16 * 1024;

// What every turn and every write looks at lies together, in the two cache lines after the
// ring's bytes (the ring's indices end them).
struct alignas(64) SerialPort {
  ReceiveRing ring;
  bool open = false;
  bool hardwareFlowControl = true;
  bool softwareFlowControl = true;
  bool held = false;
  // The line took nothing for a whole budget: it counts as gone.
  bool lost = false;
  bool stoppedTaking = false;    // lost that way, with its carrier still there
  bool goneUnseen = false;       // output was dropped for a line gone, and no wait has ended for it
  bool waitingForRoom = false;   // a text waits for the line to take what was gathered
  bool runEnding = false;        // the run ended while a text waited: nothing waits again
  bool budgetSpent = false;      // the last turn ended with its budget used up
  bool drainedThisTurn = false;  // this turn's poll took all the kernel held, not stopped by room
  size_t takenThisTurn = 0;      // bytes RxGet gave since the loop's last turn began
  // The device's gone flag where its carrier is nothing more (see LineDevice::GoneFlag).
  const bool* deviceGone = nullptr;
  // The fd line that reads under the device, asked straight each turn (see InputLine).
  platform::FdLineDevice* inputLine = nullptr;
  // Where the flush's writes go straight to the fd line under the device (see PlainWriteLine).
  platform::FdLineDevice* plainWriteLine = nullptr;
  std::unique_ptr<platform::LineDevice> device;
  // Output for the caller not yet taken by the line, from outputAt on.
  size_t outputAt = 0;
  std::string output;
  // Since when the line has taken none of the output; -1 while it takes it (or nothing waits).
  int64_t stalledSinceMs = -1;
  // Bytes decoded from one read beyond the ring's room (a codec can give more than it read);
  // they go into the ring first, before anything the kernel still holds is read.
  std::string overflow;
  // The line as last programmed; rate 0 until PortSetRate gives one.
  int32_t rate = 0;
  int dataBits = 8;
  int parity = 0;
  int stopBits = 1;
  uint8_t fifoControl = 0;
};

// The one port of the run, looked at many times a turn: reached without a call. The shutdown
// closes it.
extern PARLEYBOX_CONSTINIT SerialPort gPort;
inline SerialPort& Port() {
  return gPort;
}

// How PortOpen gets the device for COM 1-4; the command line and tests choose it.
using LineOpener = std::function<std::unique_ptr<platform::LineDevice>(int com)>;
void SetLineOpener(LineOpener opener);

// How a text waits until done() for the line to take the output gathered before it: the key
// input's wait, which serves the sysop's keys and the watchdog meanwhile (DoorWaitForLineRoom),
// installed by whoever opens the caller's line. Without one the output only gathers.
using LineRoomWaiter = void (*)(const std::function<bool()>& done);
void SetLineRoomWaiter(LineRoomWaiter waiter);

// A port that was refused or never opened has no carrier: a remote call without one ends at its
// first key wait, and TxPut and RxReady do nothing. PortClose first writes what the line takes
// of the gathered output, waiting for it only while it goes.
void PortOpen(int16_t com);
void PortClose();
void PortConfigure(int32_t rate, int16_t dataBits, int16_t parity, int16_t stopBits);
void PortSetRate(int32_t rate);
void PortSetFormat(int16_t dataBits, int16_t parity, int16_t stopBits);
void PortSetFifo(int16_t level);
// Looks at what the kernel holds when the ring is empty. False once this turn's budget of bytes
// has been taken, until the next turn of the wait loop.
bool RxReady();
uint16_t RxGet();
void TxPut(uint8_t byte);
// Adds the bytes to the output gathered for the caller, which goes out where the door waits,
// delays or plays a note. A line that is gone takes nothing: the flush drops it. When the gathered
// output outgrows kTxGatherLimit, this waits for the line to take it, serving the sysop's keys
// meanwhile.
void TxPutText(std::string_view bytes);
// Writes what the line takes now of the gathered output, never waiting: with a software XOFF
// holding the line nothing goes, and a line that has taken nothing for the whole budget is
// lost with the rest.
void TxFlush();
// Writes the gathered output, waiting for the line to take it while it goes on taking some
// within ms of each write: for what must reach the caller before the door stops serving the line
// (the shell escape's notice). What the line leaves is kept for the next wait.
void TxFlushWithin(int64_t ms);
// Bytes gathered and not yet taken by the line.
inline size_t TxPending() {
  return gPort.output.size() - gPort.outputAt;
}
bool CarrierPresent();
// Why the line counts as gone, for the log: it dropped, or it took none of the output for the
// whole budget (a caller's program that stopped reading, a line held by its own flow control).
RunEndCause LineGoneCause();
// The receive path: one byte from the line, with XON/XOFF taken out. Never blocks, and never
// loses a byte: what the ring has no room for waits beside it.
void SerialInterrupt(uint8_t byte);
// The same for a run of bytes, in order.
void SerialReceive(const uint8_t* bytes, size_t count);

// The rate the 115200 divisor gives for a requested rate: 115200 div (115200 div rate). Rates
// above 115200 (divisor 0, which no UART runs at) are passed on for the device's next rate.
int32_t DivisorRate(int32_t rate);
// The FIFO control byte for a trigger level: 1, 4, 8 or 14, anything else off.
uint8_t FifoControlFor(int16_t level);

}  // namespace doorkit
