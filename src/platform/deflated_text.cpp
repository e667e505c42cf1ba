/*
 * Compresses appended text through one zlib stream into a list of 64 KB chunks, and inflates it
 * again through separate readers. append() gathers text in pending_, deflatePending() passes it to
 * zlib and writes the result after the bytes already held, and flush() or close() moves readable_
 * up to what has been written. A Reader takes readable_ as its limit when it is made, walks the
 * chunks by index and hands out views into its own buffer, which the next call may overwrite.
 */
#include "platform/deflated_text.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace bf {
namespace {

constexpr size_t kChunk = size_t(64) << 10;
// Text is deflated a few KB at a time: one call per frame's line would cost more.
constexpr size_t kPendingMax = size_t(16) << 10;
// Journal text deflates to about a fifth at the default level, at about a
// microsecond a frame; the highest level saves a few per cent for three times that.
constexpr int kLevel = Z_DEFAULT_COMPRESSION;

// zlib's own allocations, counted so bytesHeld() tells the whole cost.
struct Counted {
  size_t bytes = 0;
};

// The size asked for is stored in front of the block so that countedFree() can subtract it. The
// header takes sizeof(std::max_align_t), not sizeof(size_t), so that the address zlib gets keeps
// malloc's alignment.
void* countedAlloc(void* opaque, unsigned items, unsigned size) {
  const size_t wanted = size_t(items) * size;
  auto* block = static_cast<size_t*>(std::malloc(wanted + sizeof(std::max_align_t)));
  if (block == nullptr) return nullptr;
  *block = wanted;
  static_cast<Counted*>(opaque)->bytes += wanted;
  return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

void countedFree(void* opaque, void* address) {
  if (address == nullptr) return;
  auto* block = reinterpret_cast<size_t*>(static_cast<char*>(address) - sizeof(std::max_align_t));
  static_cast<Counted*>(opaque)->bytes -= *block;
  std::free(block);
}

}  // namespace

// Held by pointer so that both members keep their addresses when a DeflatedText is moved: zlib's
// state points back at the z_stream, and opaque points at counted.
struct DeflatedText::Stream {
  z_stream z{};
  Counted counted;
};

DeflatedText::DeflatedText() : stream_(std::make_unique<Stream>()) {
  z_stream& z = stream_->z;
  z.zalloc = countedAlloc;
  z.zfree = countedFree;
  z.opaque = &stream_->counted;
  if (deflateInit(&z, kLevel) != Z_OK) {
    failed_ = true;
    stream_.reset();
  }
}

DeflatedText::~DeflatedText() {
  if (stream_) deflateEnd(&stream_->z);
}

DeflatedText::DeflatedText(DeflatedText&&) noexcept = default;

DeflatedText& DeflatedText::operator=(DeflatedText&& other) noexcept {
  if (this != &other) {
    // Deleting the z_stream would not release what zlib allocated through it, so the old stream is
    // ended first.
    if (stream_) deflateEnd(&stream_->z);
    stream_ = std::move(other.stream_);
    chunks_ = std::move(other.chunks_);
    compressed_ = other.compressed_;
    readable_ = other.readable_;
    pending_ = std::move(other.pending_);
    size_ = other.size_;
    failed_ = other.failed_;
    closed_ = other.closed_;
  }
  return *this;
}

void DeflatedText::append(std::string_view text) {
  if (failed_ || closed_) return;
  size_ += text.size();
  if (pending_.capacity() < kPendingMax) pending_.reserve(kPendingMax);
  // With 16000 bytes pending, 1000 new ones are split: 384 fill the buffer to 16384 and it is
  // deflated, and the other 616 wait in pending_.
  while (!text.empty()) {
    const size_t room = kPendingMax - pending_.size();
    pending_.append(text.substr(0, room));
    text.remove_prefix(std::min(room, text.size()));
    if (pending_.size() == kPendingMax) deflatePending(Z_NO_FLUSH);
  }
}

void DeflatedText::deflatePending(int flushMode) {
  if (failed_ || !stream_) return;
  z_stream& z = stream_->z;
  z.next_in = reinterpret_cast<Bytef*>(pending_.data());
  z.avail_in = uInt(pending_.size());
  for (;;) {
    if (compressed_ == chunks_.size() * kChunk)
      chunks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(kChunk));
    // The write position inside the last chunk: 70000 compressed bytes in two chunks give 70000 -
    // 65536 = 4464, which leaves room for 61072.
    const size_t at = compressed_ - (chunks_.size() - 1) * kChunk;
    z.next_out = chunks_.back().get() + at;
    z.avail_out = uInt(kChunk - at);
    const int rc = deflate(&z, flushMode);
    compressed_ += kChunk - at - z.avail_out;
    if (rc == Z_STREAM_ERROR) {
      failed_ = true;
      break;
    }
    // When the output space is used up zlib may still hold more, so the loop goes round with a new
    // chunk. Without Z_FINISH it ends once the input is consumed and room is left over; with it,
    // only Z_STREAM_END will do.
    if (flushMode == Z_FINISH ? rc == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0) break;
  }
  pending_.clear();
}

void DeflatedText::flush() {
  if (failed_ || closed_) return;
  // A sync flush pushes out all pending output and ends on a byte boundary, so a reader can
  // inflate everything up to here although the stream has not ended.
  deflatePending(Z_SYNC_FLUSH);
  readable_ = compressed_;
}

void DeflatedText::close() {
  if (closed_) return;
  if (!failed_) deflatePending(Z_FINISH);
  if (stream_) deflateEnd(&stream_->z);
  stream_.reset();
  pending_ = std::string();
  readable_ = compressed_;
  closed_ = true;
}

size_t DeflatedText::bytesHeld() const {
  return chunks_.size() * kChunk + pending_.capacity() + (stream_ ? stream_->counted.bytes : 0);
}

// Reader -------------------------------------------------------------------------

struct DeflatedText::Reader::Stream {
  z_stream z{};
};

DeflatedText::Reader::Reader(const DeflatedText& text)
    : text_(&text), stream_(std::make_unique<Stream>()), limit_(text.readable_) {
  if (inflateInit(&stream_->z) != Z_OK) {
    failed_ = true;
    stream_.reset();
  }
}

DeflatedText::Reader::~Reader() {
  if (stream_) inflateEnd(&stream_->z);
}

DeflatedText::Reader::Reader(Reader&&) noexcept = default;

// Inflates more after end_ (the buffer has room); false when nothing came.
bool DeflatedText::Reader::inflateMore() {
  if (done_ || failed_) return false;
  z_stream& z = stream_->z;
  const size_t before = end_;
  // One round can consume input and yield no text, as with the stream's header or a flush marker,
  // so it repeats until text comes or the input ends.
  while (end_ == before) {
    const size_t position = chunk_ * kChunk + offset_;
    if (position >= limit_) {
      done_ = true;
      break;
    }
    const size_t input = std::min(kChunk - offset_, limit_ - position);
    z.next_in = text_->chunks_[chunk_].get() + offset_;
    z.avail_in = uInt(input);
    z.next_out = reinterpret_cast<Bytef*>(out_.data() + end_);
    z.avail_out = uInt(out_.size() - end_);
    const int rc = inflate(&z, Z_NO_FLUSH);
    const size_t used = input - z.avail_in;
    end_ = out_.size() - z.avail_out;
    offset_ += used;
    if (offset_ == kChunk) {
      ++chunk_;
      offset_ = 0;
    }
    if (rc == Z_STREAM_END) {
      done_ = true;
      break;
    }
    // Z_BUF_ERROR only says that zlib could not go further in this call; it counts as a failure
    // when no input was used and no text came.
    if ((rc != Z_OK && rc != Z_BUF_ERROR) || (used == 0 && end_ == before)) {
      failed_ = true;
      break;
    }
  }
  return end_ > before;
}

bool DeflatedText::Reader::next(std::string_view& piece) {
  if (begin_ == end_) {
    if (out_.size() < kChunk) out_.resize(kChunk);
    begin_ = end_ = 0;
    if (!inflateMore()) return false;
  }
  piece = std::string_view(out_.data() + begin_, end_ - begin_);
  begin_ = end_;
  return true;
}

bool DeflatedText::Reader::nextLine(std::string_view& line) {
  if (out_.size() < kChunk) out_.resize(kChunk);
  size_t searched = begin_;
  for (;;) {
    const void* found = std::memchr(out_.data() + searched, '\n', end_ - searched);
    if (found != nullptr) {
      const size_t length = size_t(static_cast<const char*>(found) - (out_.data() + begin_));
      line = std::string_view(out_.data() + begin_, length);
      begin_ += length + 1;
      return true;
    }
    // The line goes on past what is inflated: keep its start, make room, inflate more.
    std::memmove(out_.data(), out_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    searched = end_;
    // After the move the unfinished line starts at 0, so a full buffer means that line alone fills
    // it: one of 100000 bytes grows the buffer from 65536 to 131072.
    if (end_ == out_.size()) out_.resize(out_.size() * 2);
    if (!inflateMore()) {
      // After a failure the leftover bytes are not handed out, since they may be only part of a
      // line.
      if (end_ == 0 || failed_) return false;
      line = std::string_view(out_.data(), end_);
      begin_ = end_;
      return true;
    }
  }
}

}  // namespace bf
