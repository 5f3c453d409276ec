// Encoding on the way out and decoding on the way in, over any line device.
#include "platform/line/coded_line.hpp"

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

size_t CodedLine::TakenOf(const uint8_t* bytes, size_t count, size_t sent) {
  // Rare (the line took part of a write): each byte is encoded again to find where it ended.
  size_t end = 0;
  for (size_t i = 0; i < count; ++i) {
    one_.clear();
    codec_->Encode(bytes[i], one_);
    const size_t next = end + one_.size();
    if (next > sent) {
      if (sent == end) return i;
      pending_.assign(encoded_, sent, next - sent);
      return i + 1;
    }
    end = next;
  }
  return count;
}

WriteResult CodedLine::WriteSome(const uint8_t* bytes, size_t count, int64_t deadlineMs,
                                 size_t* written) {
  *written = 0;
  WriteResult r = FlushPending(deadlineMs);
  if (r != WriteResult::kSent || count == 0) return r;

  const size_t take = std::min(count, kChunk);
  size_t sent = 0;
  if (codec_->SendsAsIs()) {
    r = inner_->WriteSome(bytes, take, deadlineMs, &sent);
    if (sent == 0) return r == WriteResult::kSent ? WriteResult::kTimedOut : r;
    *written = sent;
    return WriteResult::kSent;
  }
  encoded_.clear();
  codec_->EncodeRun(bytes, take, encoded_);
  r = inner_->WriteSome(reinterpret_cast<const uint8_t*>(encoded_.data()), encoded_.size(),
                        deadlineMs, &sent);
  if (sent == 0) return r == WriteResult::kSent ? WriteResult::kTimedOut : r;
  *written = sent == encoded_.size() ? take : TakenOf(bytes, take, sent);
  return WriteResult::kSent;
}

}  // namespace platform
