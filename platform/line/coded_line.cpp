// Encoding on the way out and decoding on the way in, over any line device.
#include "platform/line/coded_line.hpp"

#include <algorithm>

#include "platform/line/fd_line_device.hpp"

namespace platform {

CodedLine::CodedLine(std::unique_ptr<LineDevice> inner, std::unique_ptr<LineCodec> codec)
    : inner_(std::move(inner)),
      codec_(std::move(codec)),
      sendsAsIs_(codec_->SendsAsIs()),
      plainWriteLine_(sendsAsIs_ ? dynamic_cast<FdLineDevice*>(inner_.get()) : nullptr) {}

CodedLine::~CodedLine() {
  // The line goes back before the codec its sink calls into.
  inner_->Close();
}

void CodedLine::StartReceiver(std::function<void(uint8_t)> sink) {
  byteSink_ = std::move(sink);
  StartRunReceiver({&CodedLine::ToByteSink, this});
}

void CodedLine::StartRunReceiver(ReceiveSink sink) {
  out_ = sink;
  inner_->StartRunReceiver({&CodedLine::Received, this});
}

void CodedLine::ToByteSink(void* self, const uint8_t* bytes, size_t count) {
  auto& line = *static_cast<CodedLine*>(self);
  for (size_t i = 0; i < count; ++i) line.byteSink_(bytes[i]);
}

void CodedLine::Received(void* self, const uint8_t* bytes, size_t count) {
  auto& line = *static_cast<CodedLine*>(self);
  // Most reads are a key or text the codec leaves as it is: handed on whole.
  const size_t plain = line.codec_->PassesAsIs(bytes, count);
  if (plain == count) [[likely]] {
    line.out_(bytes, count);
    return;
  }
  line.ReceivedMixed(bytes, count, plain);
}

void CodedLine::ReceivedMixed(const uint8_t* bytes, size_t count, size_t plain) {
  const uint8_t* const end = bytes + count;
  for (;;) {
    // What the codec leaves as it is goes on as one run; the byte after it on its own.
    if (plain > 0) {
      out_(bytes, plain);
      bytes += plain;
      if (bytes == end) return;
    }
    decoded_.clear();
    codec_->Decode(*bytes++, decoded_);
    if (!decoded_.empty()) {
      out_(reinterpret_cast<const uint8_t*>(decoded_.data()), decoded_.size());
    }
    if (bytes == end) return;
    plain = codec_->PassesAsIs(bytes, static_cast<size_t>(end - bytes));
  }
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
  // The common write: nothing left of the last one, and bytes that go out as they are.
  if (pending_.empty() && sendsAsIs_ && count > 0) [[likely]] {
    size_t sent = 0;
    WriteResult r = inner_->WriteSome(bytes, std::min(count, kCodedWriteMost), deadlineMs, &sent);
    if (sent == 0) return r == WriteResult::kSent ? WriteResult::kTimedOut : r;
    *written = sent;
    return WriteResult::kSent;
  }
  return WriteEncoded(bytes, count, deadlineMs, written);
}

WriteResult CodedLine::WriteEncoded(const uint8_t* bytes, size_t count, int64_t deadlineMs,
                                    size_t* written) {
  WriteResult r = FlushPending(deadlineMs);
  if (r != WriteResult::kSent || count == 0) return r;

  const size_t take = std::min(count, kCodedWriteMost);
  size_t sent = 0;
  if (sendsAsIs_) {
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
