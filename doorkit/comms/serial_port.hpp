// The caller's line: the serial driver's operations over a platform line device, with the
// 1024-byte receive ring and the XON/XOFF and CTS rules.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "doorkit/comms/receive_ring.hpp"
#include "platform/line/line_device.hpp"

namespace doorkit {

inline constexpr uint8_t kXon = 0x11;
inline constexpr uint8_t kXoff = 0x13;
// 2160 changes of the 18.2 Hz tick count, about 118.6 seconds.
inline constexpr int64_t kTxBudgetMs = 2160 * 10000 / 182;

struct SerialPort {
  bool open = false;
  bool hardwareFlowControl = true;
  bool softwareFlowControl = true;
  std::atomic<bool> held{false};
  ReceiveRing ring;
  std::unique_ptr<platform::LineDevice> device;
  // The line as last programmed; rate 0 until PortSetRate gives one.
  int32_t rate = 0;
  int dataBits = 8;
  int parity = 0;
  int stopBits = 1;
  uint8_t fifoControl = 0;

  // The receiver waits here for room in the ring, a held TxPut for XON; neither polls.
  std::mutex waitMutex;
  std::condition_variable roomFreed;
  std::condition_variable lineChanged;
  bool receiverWaiting = false;  // under waitMutex
  std::atomic<bool> closing{false};
};

SerialPort& Port();

// How PortOpen gets the device for COM 1-4; the command line and tests choose it.
using LineOpener = std::function<std::unique_ptr<platform::LineDevice>(int com)>;
void SetLineOpener(LineOpener opener);

// A port that was refused or never opened has no carrier: a remote call without one ends at its
// first key wait, and TxPut and RxReady do nothing.
void PortOpen(int16_t com);
void PortClose();
void PortConfigure(int32_t rate, int16_t dataBits, int16_t parity, int16_t stopBits);
void PortSetRate(int32_t rate);
void PortSetFormat(int16_t dataBits, int16_t parity, int16_t stopBits);
void PortSetFifo(int16_t level);
bool RxReady();
uint16_t RxGet();
void TxPut(uint8_t byte);
// TxPut for each byte in turn, handing the device as many at once as it takes: the same hold,
// carrier and budget rules, an XOFF honoured between writes as a UART's FIFO would.
void TxPutText(std::string_view bytes);
bool CarrierPresent();
// The receive path: one byte from the line, with XON/XOFF taken out. Never blocks: with the ring
// full the byte is dropped, which the receiver thread prevents by waiting for room first.
void SerialInterrupt(uint8_t byte);

// The rate the 115200 divisor gives for a requested rate: 115200 div (115200 div rate). Rates
// above 115200 (divisor 0, which no UART runs at) are passed on for the device's next rate.
int32_t DivisorRate(int32_t rate);
// The FIFO control byte for a trigger level: 1, 4, 8 or 14, anything else off.
uint8_t FifoControlFor(int16_t level);

}  // namespace doorkit
