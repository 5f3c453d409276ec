// The serial driver's operations over the line device.
#include "doorkit/comms/serial_port.hpp"

#include <poll.h>

#include <algorithm>
#include <exception>

#include "platform/services/services.hpp"
#include "platform/system/diagnostics.hpp"
#include "platform/system/wakeup.hpp"

namespace doorkit {

namespace {

LineOpener gOpener;
LineRoomWaiter gRoomWaiter = nullptr;
// How long the line may take none of what is left at the end of a call before it is dropped.
constexpr int64_t kCloseFlushMs = 250;

bool IsFlowByte(const SerialPort& port, uint8_t byte) {
  return port.softwareFlowControl && (byte == kXon || byte == kXoff);
}

int64_t NowMs() {
  return platform::Current().clock->MonotonicMs();
}

// A software XOFF from the caller holds the output; where the kernel runs flow control on the
// line it never reaches the door.
bool Held() {
  SerialPort& port = Port();
  return port.held && port.softwareFlowControl && !port.device->KernelFlowControl();
}

// The common answer (a line with no modem lines, not gone, no SIGHUP) without a call into the
// device; anything else asks it, which also notes a line that went.
bool DeviceCarrier(SerialPort& port) {
  if (port.deviceGone != nullptr && !*port.deviceGone && !platform::HangupReceived()) [[likely]] {
    return true;
  }
  return port.device->Carrier();
}

bool LineUp(SerialPort& port) {
  return port.open && !port.lost && DeviceCarrier(port);
}
bool LineUp() {
  return LineUp(Port());
}

void DropOutput() {
  SerialPort& port = Port();
  port.output.clear();
  port.outputAt = 0;
  port.stalledSinceMs = -1;
}

// Takes what the kernel holds into the ring, as far as the ring has room; the rest stays there.
// In the turn's own look, which is the common one.
[[gnu::always_inline]] inline void TakeLineInput(short revents) {
  SerialPort& port = Port();
  if (!port.open) return;
  size_t room = port.ring.Free();
  room = room > port.overflow.size() ? room - port.overflow.size() : 0;
  if (port.inputLine != nullptr) [[likely]] {
    port.inputLine->TakeInput(room, revents);
  } else {
    port.device->TakeInput(room, revents);
  }
}

int InputFd(const SerialPort& port) {
  return port.inputLine != nullptr ? port.inputLine->InputFd() : port.device->InputFd();
}

// The line in the door's one wait: gathered output first, then what to watch.
class PortLineWaiter final : public platform::LineWaiter {
 public:
  void BeforeWait() override {
    SerialPort& port = Port();
    port.budgetSpent = port.takenThisTurn >= kRxTurnBudget;
    port.takenThisTurn = 0;
    port.drainedThisTurn = false;
    const size_t pending = TxPending();
    TxFlush();
    // Room that came back just before the turn was used by its own flush: a text waiting for it
    // may go on, so the turn must not block waiting for that room again.
    tookForRoom_ = port.waitingForRoom && TxPending() < pending;
  }
  Watch WatchNow() override {
    SerialPort& port = Port();
    Watch watch;
    if (!port.open) return watch;
    if (port.goneUnseen) [[unlikely]] {
      return GoneWatch(port);
    }
    watch.inFd = InputFd(port);
    // A turn that ended on the budget left bytes for the door: the next one does not block.
    watch.ready = (port.budgetSpent && !port.ring.Empty()) || tookForRoom_;
    // A full ring leaves the bytes in the kernel, while a hang-up still ends the wait.
    watch.input = port.ring.Free() > port.overflow.size();
    if (TxPending() > 0 && !Held()) [[unlikely]] {
      WatchRoom(port, watch);
    }
    return watch;
  }
  void Polled(short inRevents) override {
    TakeLineInput(inRevents);
    // The device reads until the kernel has nothing more; with room left in the ring it had
    // nothing more, so a look for input later in this turn need not ask again.
    SerialPort& port = Port();
    port.drainedThisTurn = (inRevents & POLLIN) != 0 && port.ring.Free() > port.overflow.size();
  }

 private:
  // The line went while output waited: the turn ends at once for the door to see it.
  [[gnu::cold, gnu::noinline]] static Watch GoneWatch(SerialPort& port) {
    port.goneUnseen = false;
    Watch watch;
    watch.deadlineMs = NowMs();
    return watch;
  }
  // Output the line has not taken yet: the turn waits for room too, and for the budget's end.
  [[gnu::noinline]] static void WatchRoom(SerialPort& port, Watch& watch) {
    watch.outFd = port.device->OutputFd();
    watch.room = true;
    if (port.stalledSinceMs >= 0) watch.deadlineMs = port.stalledSinceMs + kTxBudgetMs;
  }

  bool tookForRoom_ = false;  // this turn's flush gave a text waiting for room some of it
};

PortLineWaiter gLineWaiter;

void ProgramLine() {
  SerialPort& port = Port();
  port.device->Configure(port.rate, port.dataBits, port.parity, port.stopBits);
}

bool FormatInRange(int16_t dataBits, int16_t parity, int16_t stopBits) {
  return dataBits >= 5 && dataBits <= 8 && parity >= 0 && parity <= 2 && stopBits >= 1 &&
         stopBits <= 2;
}

// The end of a call: what the line takes without stalling goes, the rest is dropped.
void FlushAtClose() {
  TxFlushWithin(kCloseFlushMs);
  DropOutput();
}

}  // namespace

// Made at compile time: no constructor runs for it, and no guard is looked at on each use.
PARLEYBOX_CONSTINIT SerialPort gPort;

void SetLineOpener(LineOpener opener) {
  gOpener = std::move(opener);
}

void SetLineRoomWaiter(LineRoomWaiter waiter) {
  gRoomWaiter = waiter;
}

int32_t DivisorRate(int32_t rate) {
  if (rate <= 0) return 0;
  uint16_t divisor = static_cast<uint16_t>(115200 / rate);
  if (divisor == 0) return rate;
  return 115200 / divisor;
}

uint8_t FifoControlFor(int16_t level) {
  switch (level) {
    case 1:
      return 0x01;
    case 4:
      return 0x41;
    case 8:
      return 0x81;
    case 14:
      return 0xC1;
    default:
      return 0x00;
  }
}

void PortOpen(int16_t com) {
  SerialPort& port = Port();
  if (port.open || com < 1 || com > 4 || !gOpener) return;
  port.device = gOpener(com);
  if (!port.device) return;
  // Taken beside the line's device, so that a turn's output and device share pages.
  port.output.reserve(kTxGatherLimit);
  port.ring.Reset();
  port.overflow.clear();
  port.held = false;
  port.lost = false;
  port.stoppedTaking = false;
  port.goneUnseen = false;
  port.waitingForRoom = false;
  port.runEnding = false;
  port.takenThisTurn = 0;
  port.budgetSpent = false;
  port.drainedThisTurn = false;
  DropOutput();
  port.rate = 0;
  port.dataBits = 8;
  port.parity = 0;
  port.stopBits = 1;
  PortSetFifo(14);
  port.open = true;
  port.device->StartRunReceiver(
      {[](void*, const uint8_t* bytes, size_t count) { SerialReceive(bytes, count); }, nullptr});
  port.deviceGone = port.device->GoneFlag();
  port.inputLine = port.device->InputLine();
  port.plainWriteLine = port.device->PlainWriteLine();
  if (platform::EventLoop* loop = platform::Current().loop) loop->SetLineWaiter(&gLineWaiter);
}

void PortClose() {
  SerialPort& port = Port();
  if (!port.open) return;
  FlushAtClose();
  port.open = false;
  PortSetFifo(0);
  // Out of the wait before the device closes its descriptors, which the wait may hold.
  if (platform::EventLoop* loop = platform::Current().loop) {
    if (loop->GetLineWaiter() == &gLineWaiter) loop->SetLineWaiter(nullptr);
  }
  port.deviceGone = nullptr;
  port.inputLine = nullptr;
  port.plainWriteLine = nullptr;
  port.device->Close();
  port.device.reset();
}

void PortConfigure(int32_t rate, int16_t dataBits, int16_t parity, int16_t stopBits) {
  SerialPort& port = Port();
  if (!port.open) return;
  // PortSetRate then PortSetFormat, given to the device in one step.
  if (rate > 0) port.rate = DivisorRate(rate);
  if (FormatInRange(dataBits, parity, stopBits)) {
    port.dataBits = dataBits;
    port.parity = parity;
    port.stopBits = stopBits;
  }
  ProgramLine();
}

void PortSetRate(int32_t rate) {
  SerialPort& port = Port();
  if (!port.open || rate <= 0) return;
  port.rate = DivisorRate(rate);
  ProgramLine();
}

void PortSetFormat(int16_t dataBits, int16_t parity, int16_t stopBits) {
  SerialPort& port = Port();
  if (!port.open || !FormatInRange(dataBits, parity, stopBits)) return;
  port.dataBits = dataBits;
  port.parity = parity;
  port.stopBits = stopBits;
  ProgramLine();
}

// The kernel's driver runs the UART's FIFO; the level is kept only as the register would hold it.
void PortSetFifo(int16_t level) {
  Port().fifoControl = FifoControlFor(level);
}

bool RxReady() {
  SerialPort& port = Port();
  if (!port.open || port.takenThisTurn >= kRxTurnBudget) return false;
  if (port.ring.Empty() && !port.drainedThisTurn) TakeLineInput(0);
  return !port.ring.Empty();
}

namespace {

// Rare (a codec gave more than the ring had room for): the byte kept beside the ring goes in.
[[gnu::cold, gnu::noinline]] void RefillFromOverflow(SerialPort& port) {
  port.ring.Put(static_cast<uint8_t>(port.overflow.front()));
  port.overflow.erase(0, 1);
}

}  // namespace

uint16_t RxGet() {
  SerialPort& port = Port();
  uint16_t byte = port.ring.Get();
  if (byte != 0xFFFF) ++port.takenThisTurn;
  if (byte != 0xFFFF && !port.overflow.empty()) [[unlikely]] {
    RefillFromOverflow(port);
  }
  return byte;
}

namespace {

// The line went while output waited for it: dropped, and the wait that follows ends at once so
// that the door looks at the carrier.
[[gnu::cold, gnu::noinline]] void DropForGoneLine() {
  DropOutput();
  Port().goneUnseen = true;
}

// A held line waits without limit: the budget counts only while the line could take output.
[[gnu::cold, gnu::noinline]] bool WaitsHeld(SerialPort& port) {
  if (!Held()) return false;
  port.stalledSinceMs = -1;
  return true;
}

// The rest of a flush the line did not take whole at once: more writes while it takes some, then
// the budget for a line that took nothing.
[[gnu::cold, gnu::noinline]] void FlushRest(SerialPort& port, platform::WriteResult r,
                                            size_t written) {
  bool progress = false;
  for (;;) {
    if (r == platform::WriteResult::kLineGone) {
      DropForGoneLine();
      return;
    }
    if (written == 0) break;
    port.outputAt += written;
    progress = true;
    if (TxPending() == 0) break;
    written = 0;
    r = port.device->WriteSome(reinterpret_cast<const uint8_t*>(port.output.data()) + port.outputAt,
                               TxPending(), 0, &written);
  }
  if (TxPending() == 0) {
    DropOutput();
    return;
  }
  const int64_t now = NowMs();
  if (progress || port.stalledSinceMs < 0) port.stalledSinceMs = now;
  if (now - port.stalledSinceMs >= kTxBudgetMs) {
    // Nothing taken for the whole budget: the line counts as gone with the rest of the output.
    port.lost = true;
    port.stoppedTaking = port.device->Carrier();
    if (port.stoppedTaking) platform::Diagnostic("the caller's line stopped taking output");
    DropForGoneLine();
  }
}

}  // namespace

void TxFlush() {
  SerialPort& port = Port();
  const size_t pending = TxPending();
  if (pending == 0) return;
  if (!LineUp(port)) [[unlikely]] {
    DropForGoneLine();
    return;
  }
  if (port.held && WaitsHeld(port)) [[unlikely]] {
    return;
  }
  // Nearly always the line takes all that was gathered in one write, most often straight on
  // its descriptor.
  const auto* bytes = reinterpret_cast<const uint8_t*>(port.output.data()) + port.outputAt;
  size_t written = 0;
  const platform::WriteResult r =
      port.plainWriteLine != nullptr
          ? port.plainWriteLine->Send(bytes, std::min(pending, platform::kCodedWriteMost), 0,
                                      &written)
          : port.device->WriteSome(bytes, pending, 0, &written);
  if (r == platform::WriteResult::kSent && written == pending) [[likely]] {
    DropOutput();
    return;
  }
  FlushRest(port, r, written);
}

void TxFlushWithin(int64_t ms) {
  SerialPort& port = Port();
  while (TxPending() > 0 && LineUp() && !Held()) {
    size_t written = 0;
    platform::WriteResult r =
        port.device->WriteSome(reinterpret_cast<const uint8_t*>(port.output.data()) + port.outputAt,
                               TxPending(), NowMs() + ms, &written);
    port.outputAt += written;
    if (r != platform::WriteResult::kSent || written == 0) break;
  }
  if (TxPending() == 0) DropOutput();
}

void TxPut(uint8_t byte) {
  TxPutText(std::string_view(reinterpret_cast<const char*>(&byte), 1));
}

namespace {

// The gathered output outgrew its limit: the line is given what it takes now, and the text
// waits for the rest to go. Rare, so apart from the common text, which only gathers.
[[gnu::cold, gnu::noinline]] void WaitPastGatherLimit() {
  SerialPort& port = Port();
  TxFlush();
  if (TxPending() < kTxGatherLimit || gRoomWaiter == nullptr) return;
  // Only the outermost text waits: what the sysop's keys print meanwhile is gathered behind it.
  // A wait that the end of the run cuts short is the last: the shutdown's texts only gather, and
  // the port's close writes what the line takes.
  port.waitingForRoom = true;
  struct Done {
    int unwinding = std::uncaught_exceptions();
    ~Done() {
      Port().waitingForRoom = false;
      if (std::uncaught_exceptions() > unwinding) Port().runEnding = true;
    }
  } done;
  gRoomWaiter([] { return TxPending() < kTxGatherLimit || !LineUp(); });
}

}  // namespace

void TxPutText(std::string_view bytes) {
  // Every text for the caller passes here, a few each frame of an animation: the port is looked
  // up once, and the carrier is left to the flush at the next wait (or at the limit below), which
  // drops what a line that has gone meanwhile was given. Every wait looks at the carrier anyway.
  SerialPort& port = Port();
  if (bytes.empty() || !port.open || port.lost) return;
  if (port.outputAt > 0 && port.outputAt == port.output.size()) DropOutput();
  port.output.append(bytes);
  if (port.output.size() - port.outputAt < kTxGatherLimit || port.waitingForRoom || port.runEnding)
      [[likely]] {
    return;
  }
  WaitPastGatherLimit();
}

bool CarrierPresent() {
  return LineUp(Port());
}

RunEndCause LineGoneCause() {
  return Port().stoppedTaking ? RunEndCause::kLineStalled : RunEndCause::kCarrierLoss;
}

namespace {

// Rare (a codec gave more than the ring had room for): apart, so the common path stays small.
[[gnu::cold, gnu::noinline]] void KeepBesideRing(SerialPort& port, uint8_t byte) {
  port.overflow += static_cast<char>(byte);
}

inline void Receive(SerialPort& port, uint8_t byte) {
  if (IsFlowByte(port, byte)) {
    port.held = byte == kXoff;
    return;
  }
  port.held = false;
  if (!port.overflow.empty() || !port.ring.Put(byte)) KeepBesideRing(port, byte);
}

}  // namespace

void SerialInterrupt(uint8_t byte) {
  Receive(Port(), byte);
}

void SerialReceive(const uint8_t* bytes, size_t count) {
  SerialPort& port = Port();
  for (size_t i = 0; i < count; ++i) Receive(port, bytes[i]);
}

}  // namespace doorkit
