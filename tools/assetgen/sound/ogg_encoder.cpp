/*
 * Encodes one mono sound into an Ogg Vorbis file. Samples go to the encoder in small blocks;
 * finished packets are collected in an Ogg stream, which groups them into pages for the file. The
 * three header packets must come first, and a zero-length write must end the audio before the last
 * pages are flushed. A failed write stops further encoding, but the cleanup still runs.
 */
#include "sound/ogg_encoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace assetgen {

namespace {

constexpr int kSerial = 0x42664c6c;
constexpr int kBlock = 1024;

// Counts bytes, so a short write of either part is a failure.
bool writePage(std::FILE* file, const ogg_page& page) {
  return std::fwrite(page.header, 1, page.header_len, file) ==
             static_cast<size_t>(page.header_len) &&
         std::fwrite(page.body, 1, page.body_len, file) == static_cast<size_t>(page.body_len);
}

// Moves every finished packet of the encoder into the stream and writes the pages.
bool drain(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream,
           std::FILE* file) {
  ogg_packet packet;
  ogg_page page;
  // The encoder may need more input before it yields a block, so one call can write nothing or
  // several pages.
  while (vorbis_analysis_blockout(&dsp, &block) == 1) {
    vorbis_analysis(&block, nullptr);
    vorbis_bitrate_addblock(&block);
    while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
      ogg_stream_packetin(&stream, &packet);
      // Takes only pages that are ready; leftover packets wait in the stream for later calls or
      // the final flush.
      while (ogg_stream_pageout(&stream, &page))
        if (!writePage(file, page)) return false;
    }
  }
  return true;
}

}  // namespace

bool writeOggVorbis(const std::string& path, const std::vector<float>& samples, float quality) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
    return false;
  }
  vorbis_info info;
  vorbis_info_init(&info);
  // Nothing but the info exists yet, so this exit clears only that and the file.
  if (vorbis_encode_init_vbr(&info, 1, kSoundRate, quality) != 0) {
    std::fprintf(stderr, "assetgen: vorbis encoder refused its settings for %s\n", path.c_str());
    vorbis_info_clear(&info);
    std::fclose(file);
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "ENCODER", "brickfall assetgen");
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, kSerial);

  bool ok = true;
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  ogg_page page;
  // The headers get pages of their own, so audio starts on a fresh page.
  while (ok && ogg_stream_flush(&stream, &page)) ok = writePage(file, page);

  // The last block may be shorter: 2500 samples go in as 1024, 1024 and 452.
  for (size_t at = 0; ok && at < samples.size(); at += kBlock) {
    size_t count = std::min<size_t>(kBlock, samples.size() - at);
    float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
    std::memcpy(buffer[0], samples.data() + at, count * sizeof(float));
    vorbis_analysis_wrote(&dsp, static_cast<int>(count));
    ok = drain(dsp, block, stream, file);
  }
  // End of stream: the encoder flushes its last packets and marks the last page.
  vorbis_analysis_wrote(&dsp, 0);
  // Drains what the end mark released; the flush after it forces out the last, partly filled page.
  if (ok) ok = drain(dsp, block, stream, file);
  while (ok && ogg_stream_flush(&stream, &page)) ok = writePage(file, page);

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  // The encoder state refers to info, so info is cleared after it.
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  // Closing writes out buffered data, so an error here also means an incomplete file.
  if (std::fclose(file) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "assetgen: failed writing %s\n", path.c_str());
  return ok;
}

}  // namespace assetgen
