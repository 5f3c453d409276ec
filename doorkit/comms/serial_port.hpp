// The caller's line: the serial driver's operations over a platform line device, with the
// 1024-byte receive ring and the XON/XOFF and CTS rules.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "doorkit/comms/receive_ring.hpp"
#include "platform/line_device.hpp"

namespace doorkit {

struct SerialPort {
  bool open = false;
  bool hardwareFlowControl = true;
  bool softwareFlowControl = true;
  std::atomic<bool> held{false};
  ReceiveRing ring;
  std::unique_ptr<platform::LineDevice> device;
};

SerialPort& Port();

// How PortOpen gets the device for COM 1-4; the command line and tests choose it.
using LineOpener = std::function<std::unique_ptr<platform::LineDevice>(int com)>;
void SetLineOpener(LineOpener opener);

void PortOpen(int16_t com);
void PortClose();
void PortConfigure(int32_t rate, int16_t dataBits, int16_t parity, int16_t stopBits);
bool RxReady();
uint16_t RxGet();
void TxPut(uint8_t byte);
bool CarrierPresent();
// The receive path: one byte from the line, with XON/XOFF taken out.
void SerialInterrupt(uint8_t byte);

}  // namespace doorkit
