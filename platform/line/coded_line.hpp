// A line device that translates the bytes on their way: what the door sends is encoded before the
// device under it takes it, what the device receives is decoded before it reaches the door.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/line/line_device.hpp"

namespace platform {

// One translation, in both directions; each keeps its own state.
class LineCodec {
 public:
  virtual ~LineCodec() = default;
  // Appends the line's bytes for one byte from the door (at least one). They depend on that byte
  // alone, whatever went before it.
  virtual void Encode(uint8_t byte, std::string& out) = 0;
  // The same for a run of the door's bytes, with the bytes that need no change appended at once.
  virtual void EncodeRun(const uint8_t* bytes, size_t count, std::string& out) {
    for (size_t i = 0; i < count; ++i) Encode(bytes[i], out);
  }
  // True when every byte goes out as it is, so the line can hand on the door's own.
  virtual bool SendsAsIs() const { return false; }
  // Takes one byte from the line and appends the door's bytes it completes (maybe none).
  virtual void Decode(uint8_t byte, std::string& out) = 0;
  // How many of the line's bytes from the first on Decode would give back as they are, leaving
  // its state as it is: the line hands those to the door in one run.
  virtual size_t PassesAsIs(const uint8_t* bytes, size_t count) const {
    (void)bytes;
    (void)count;
    return 0;
  }
};

class CodedLine final : public LineDevice {
 public:
  CodedLine(std::unique_ptr<LineDevice> inner, std::unique_ptr<LineCodec> codec);
  ~CodedLine() override;

  void Configure(int32_t rate, int dataBits, int parity, int stopBits) override {
    inner_->Configure(rate, dataBits, parity, stopBits);
  }
  void StartReceiver(std::function<void(uint8_t)> sink) override;
  void StartRunReceiver(ReceiveSink sink) override;
  // A read of max bytes can decode to a few more than max (bytes a broken sequence held back):
  // the sink takes them all.
  void TakeInput(size_t max, short revents) override { inner_->TakeInput(max, revents); }
  int InputFd() const override { return inner_->InputFd(); }
  int OutputFd() const override { return inner_->OutputFd(); }
  bool KernelFlowControl() const override { return inner_->KernelFlowControl(); }
  WriteResult Write(uint8_t byte, int64_t deadlineMs) override {
    size_t written = 0;
    return WriteSome(&byte, 1, deadlineMs, &written);
  }
  // *written counts the door's bytes. A byte whose encoding went out only in part counts as
  // written: the rest goes first at the next write, so the line never carries half a character
  // followed by another.
  WriteResult WriteSome(const uint8_t* bytes, size_t count, int64_t deadlineMs,
                        size_t* written) override;
  bool Carrier() override { return inner_->Carrier(); }
  const bool* GoneFlag() const override { return inner_->GoneFlag(); }
  FdLineDevice* InputLine() override { return inner_->InputLine(); }
  // Bytes that go out as they are, straight over an fd line: its writes are this line's.
  FdLineDevice* PlainWriteLine() override { return plainWriteLine_; }
  bool ClearToSend() override { return inner_->ClearToSend(); }
  void Close() override { inner_->Close(); }

 private:
  // The line's bytes, decoded, to the door's sink.
  static void Received(void* self, const uint8_t* bytes, size_t count);
  static void ToByteSink(void* self, const uint8_t* bytes, size_t count);
  [[gnu::noinline]] void ReceivedMixed(const uint8_t* bytes, size_t count, size_t plain);
  WriteResult FlushPending(int64_t deadlineMs);
  WriteResult WriteEncoded(const uint8_t* bytes, size_t count, int64_t deadlineMs, size_t* written);
  // The door bytes of the run whose encoding went out with the first `sent` bytes of encoded_;
  // the rest of one cut short goes to pending_.
  size_t TakenOf(const uint8_t* bytes, size_t count, size_t sent);

  std::unique_ptr<LineDevice> inner_;
  std::unique_ptr<LineCodec> codec_;
  const bool sendsAsIs_;
  FdLineDevice* const plainWriteLine_;
  ReceiveSink out_;
  std::function<void(uint8_t)> byteSink_;  // a door that takes its bytes one by one
  std::string pending_;                    // the unsent tail of the last character
  std::string encoded_;                    // kept between writes, as is one byte's encoding
  std::string one_;
  std::string decoded_;
};

}  // namespace platform
