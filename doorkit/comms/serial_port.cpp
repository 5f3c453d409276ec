// The serial driver's operations over the line device.
#include "doorkit/comms/serial_port.hpp"

#include "platform/services/services.hpp"
#include "platform/system/wakeup.hpp"

namespace doorkit {

namespace {

LineOpener gOpener;

bool IsFlowByte(const SerialPort& port, uint8_t byte) {
  return port.softwareFlowControl && (byte == kXon || byte == kXoff);
}

// Lets a TxPut held by XOFF look again; the lock pairs the change with its wait.
void WakeTransmitter() {
  SerialPort& port = Port();
  { std::lock_guard<std::mutex> lock(port.waitMutex); }
  port.lineChanged.notify_all();
}

void ClearHeld() {
  if (Port().held.exchange(false)) WakeTransmitter();
}

// The receiver thread's sink. A full ring makes it wait for RxGet, so the kernel holds what
// follows and no byte is lost; the byte clears held first, so a held transmitter never waits on a
// full ring.
void ReceiveByte(uint8_t byte) {
  SerialPort& port = Port();
  if (!IsFlowByte(port, byte)) {
    ClearHeld();
    if (port.ring.Full()) {
      platform::NotifyInput();
      std::unique_lock<std::mutex> lock(port.waitMutex);
      port.receiverWaiting = true;
      port.roomFreed.wait(lock, [&] { return !port.ring.Full() || port.closing.load(); });
      port.receiverWaiting = false;
      if (port.closing.load()) return;
    }
  }
  SerialInterrupt(byte);
}

void ProgramLine() {
  SerialPort& port = Port();
  port.device->Configure(port.rate, port.dataBits, port.parity, port.stopBits);
}

bool FormatInRange(int16_t dataBits, int16_t parity, int16_t stopBits) {
  return dataBits >= 5 && dataBits <= 8 && parity >= 0 && parity <= 2 && stopBits >= 1 &&
         stopBits <= 2;
}

}  // namespace

SerialPort& Port() {
  static SerialPort port;
  return port;
}

void SetLineOpener(LineOpener opener) {
  gOpener = std::move(opener);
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
  port.ring.Reset();
  port.held = false;
  port.closing = false;
  port.receiverWaiting = false;
  port.rate = 0;
  port.dataBits = 8;
  port.parity = 0;
  port.stopBits = 1;
  PortSetFifo(14);
  port.open = true;
  port.device->SetLineEventHandler(WakeTransmitter);
  port.device->StartReceiver(ReceiveByte);
}

void PortClose() {
  SerialPort& port = Port();
  if (!port.open) return;
  port.open = false;
  PortSetFifo(0);
  // Release a receiver waiting for room, so the device can stop it.
  {
    std::lock_guard<std::mutex> lock(port.waitMutex);
    port.closing = true;
  }
  port.roomFreed.notify_all();
  port.lineChanged.notify_all();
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
  return Port().open && !Port().ring.Empty();
}

uint16_t RxGet() {
  SerialPort& port = Port();
  uint16_t byte = port.ring.Get();
  if (byte != 0xFFFF) {
    std::lock_guard<std::mutex> lock(port.waitMutex);
    if (port.receiverWaiting) port.roomFreed.notify_one();
  }
  return byte;
}

namespace {

// The waits before a byte goes out; false when it cannot go at all.
bool ReadyToSend() {
  SerialPort& port = Port();
  // A line that is gone, or a modem without carrier, takes nothing: never wait on it.
  if (!port.open || !port.device->Carrier()) return false;
  if (port.softwareFlowControl && port.held.load()) {
    // No time limit: XON, any other byte, carrier loss (or the sysop's SIGTERM) ends it.
    std::unique_lock<std::mutex> lock(port.waitMutex);
    port.lineChanged.wait(lock, [&] {
      return !port.held.load() || !port.device->Carrier() || port.closing.load() ||
             platform::TerminateReceived();
    });
    if (!port.device->Carrier()) return false;
  }
  return true;
}

// CTS (the kernel's RTS/CTS handshake) and the transmitter share the one budget.
int64_t BudgetDeadline() {
  return platform::Current().clock->MonotonicMs() + kTxBudgetMs;
}

}  // namespace

void TxPut(uint8_t byte) {
  if (ReadyToSend()) Port().device->Write(byte, BudgetDeadline());
}

void TxPutText(std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t left = bytes.size();
  while (left > 0) {
    if (!ReadyToSend()) return;  // the line is gone: the rest would go nowhere
    size_t written = 0;
    platform::WriteResult r = Port().device->WriteSome(p, left, BudgetDeadline(), &written);
    if (r == platform::WriteResult::kLineGone) return;
    // A timed-out byte is dropped, as TxPut drops it, and the next gets a budget of its own.
    if (r == platform::WriteResult::kTimedOut) written = 1;
    p += written;
    left -= written;
  }
}

bool CarrierPresent() {
  return Port().open && Port().device->Carrier();
}

void SerialInterrupt(uint8_t byte) {
  SerialPort& port = Port();
  if (IsFlowByte(port, byte)) {
    if (byte == kXoff) {
      port.held = true;
    } else {
      ClearHeld();
    }
    return;
  }
  ClearHeld();
  port.ring.Put(byte);
}

}  // namespace doorkit
