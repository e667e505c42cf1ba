// Text kept deflated (zlib) in memory as it is appended, and read back in
// order a piece or a line at a time: a long journal costs a few bytes a frame
// instead of its whole text, and is only inflated when it is written out or
// replayed. The compressed bytes sit in fixed chunks, so growing never copies
// what is already held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bf {

class DeflatedText {
 public:
  DeflatedText();
  ~DeflatedText();
  DeflatedText(DeflatedText&&) noexcept;
  DeflatedText& operator=(DeflatedText&&) noexcept;
  DeflatedText(const DeflatedText&) = delete;
  DeflatedText& operator=(const DeflatedText&) = delete;

  // Adds `text` at the end. Ignored once the compressor failed (out of memory).
  void append(std::string_view text);
  // Makes everything appended so far readable (a reader sees only what was
  // flushed before it was made); appending may go on.
  void flush();
  // Ends the text for good and frees the compressor; append() is then ignored.
  void close();
  // The compressor could not get memory: some text is lost.
  bool failed() const { return failed_; }
  // Bytes appended.
  uint64_t size() const { return size_; }
  // What the text costs in memory: the compressed chunks, the input buffer
  // and the compressor's own state.
  size_t bytesHeld() const;

  // Inflates the text in order. Lives no longer than its DeflatedText, which
  // may take more text meanwhile (the reader stops where the flush before it did).
  class Reader {
   public:
    explicit Reader(const DeflatedText& text);
    ~Reader();
    Reader(Reader&&) noexcept;
    Reader& operator=(Reader&&) = delete;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // The next piece of text (up to 64 KB); false at the end or on an error.
    bool next(std::string_view& piece);
    // The next line without its '\n' (a last line without one is handed out as
    // it is); false at the end or on an error. Memory: the longest line.
    bool nextLine(std::string_view& line);
    // The compressed bytes did not inflate (never for bytes this program deflated).
    bool failed() const { return failed_; }

   private:
    bool inflateMore();
    struct Stream;
    const DeflatedText* text_;
    std::unique_ptr<Stream> stream_;
    size_t chunk_ = 0, offset_ = 0;  // the next compressed byte
    size_t limit_;                   // compressed bytes readable
    std::vector<char> out_;
    size_t begin_ = 0, end_ = 0;     // unread inflated bytes in out_
    bool done_ = false, failed_ = false;
  };

 private:
  void deflatePending(int flushMode);
  struct Stream;
  std::unique_ptr<Stream> stream_;
  std::vector<std::unique_ptr<uint8_t[]>> chunks_;
  size_t compressed_ = 0;  // bytes used in chunks_
  size_t readable_ = 0;    // compressed bytes flushed whole
  std::string pending_;    // appended, not deflated yet
  uint64_t size_ = 0;
  bool failed_ = false, closed_ = false;
};

}  // namespace bf
