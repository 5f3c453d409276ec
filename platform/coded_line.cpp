// Encoding on the way out and decoding on the way in, over any line device.
#include "platform/coded_line.hpp"

#include <algorithm>

namespace platform {

namespace {

// Door bytes encoded per write: the output the door gathers between two waits, so a screen goes
// out in one write.
constexpr size_t kChunk = 16 * 1024;

}  // namespace

CodedLine::CodedLine(std::unique_ptr<LineDevice> inner, std::unique_ptr<LineCodec> codec)
    : inner_(std::move(inner)), codec_(std::move(codec)) {}

CodedLine::~CodedLine() {
  // The line goes back before the codec its sink calls into.
  inner_->Close();
}

void CodedLine::StartReceiver(std::function<void(uint8_t)> sink) {
  inner_->StartReceiver([this, sink = std::move(sink)](uint8_t byte) {
    decoded_.clear();
    codec_->Decode(byte, decoded_);
    for (char c : decoded_) sink(static_cast<uint8_t>(c));
  });
}

WriteResult CodedLine::FlushPending(int64_t deadlineMs) {
  while (!pending_.empty()) {
    size_t sent = 0;
    WriteResult r = inner_->WriteSome(reinterpret_cast<const uint8_t*>(pending_.data()),
                                      pending_.size(), deadlineMs, &sent);
    pending_.erase(0, sent);
    if (r != WriteResult::kSent) return r;
    if (sent == 0) return WriteResult::kTimedOut;
  }
  return WriteResult::kSent;
}

WriteResult CodedLine::WriteSome(const uint8_t* bytes, size_t count, int64_t deadlineMs,
                                 size_t* written) {
  *written = 0;
  WriteResult r = FlushPending(deadlineMs);
  if (r != WriteResult::kSent || count == 0) return r;

  const size_t take = std::min(count, kChunk);
  encoded_.clear();
  ends_.clear();
  for (size_t i = 0; i < take; ++i) {
    codec_->Encode(bytes[i], encoded_);
    ends_.push_back(static_cast<uint32_t>(encoded_.size()));
  }
  size_t sent = 0;
  r = inner_->WriteSome(reinterpret_cast<const uint8_t*>(encoded_.data()), encoded_.size(),
                        deadlineMs, &sent);
  if (sent == 0) return r == WriteResult::kSent ? WriteResult::kTimedOut : r;

  // The door bytes whose encoding went out whole, and the one cut short, if any.
  size_t whole =
      static_cast<size_t>(std::upper_bound(ends_.begin(), ends_.end(), sent) - ends_.begin());
  size_t done = whole == 0 ? 0 : ends_[whole - 1];
  if (whole < take && sent > done) {
    pending_.assign(encoded_, sent, ends_[whole] - sent);
    ++whole;
  }
  *written = whole;
  return WriteResult::kSent;
}

}  // namespace platform
