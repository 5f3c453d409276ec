// The serial driver's operations over the line device.
#include "doorkit/comms/serial_port.hpp"

#include "platform/services.hpp"

namespace doorkit {

namespace {
LineOpener gOpener;
}

SerialPort& Port() {
  static SerialPort port;
  return port;
}

void SetLineOpener(LineOpener opener) { gOpener = std::move(opener); }

void PortOpen(int16_t com) {
  SerialPort& port = Port();
  if (port.open || com < 1 || com > 4 || !gOpener) return;
  port.device = gOpener(com);
  if (!port.device) return;
  port.ring.Reset();
  port.held = false;
  port.open = true;
  port.device->StartReceiver([](uint8_t b) { SerialInterrupt(b); });
}

void PortClose() {
  SerialPort& port = Port();
  if (!port.open) return;
  port.open = false;
  port.device->Close();
  port.device.reset();
}

void PortConfigure(int32_t rate, int16_t dataBits, int16_t parity, int16_t stopBits) {
  SerialPort& port = Port();
  if (!port.open) return;
  port.device->Configure(rate, dataBits, parity, stopBits);
}

bool RxReady() { return Port().open && !Port().ring.Empty(); }

uint16_t RxGet() { return Port().ring.Get(); }

void TxPut(uint8_t byte) {
  SerialPort& port = Port();
  if (!port.open) return;
  auto* clock = platform::Current().clock;
  port.device->Write(byte, clock->MonotonicMs() + 2160 * 10000 / 182);
}

bool CarrierPresent() { return Port().open && Port().device->Carrier(); }

void SerialInterrupt(uint8_t byte) {
  SerialPort& port = Port();
  if (port.softwareFlowControl && (byte == 0x13 || byte == 0x11)) {
    port.held = byte == 0x13;
    return;
  }
  port.held = false;
  port.ring.Put(byte);
}

}  // namespace doorkit
