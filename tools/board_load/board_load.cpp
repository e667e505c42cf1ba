// Readers for the world board: N connections kept alive, each asking for the
// same address again as soon as it has its answer (or, with a RATE, at that
// many reads a second in all, spread evenly), for a bounded time and count;
// prints the reads a second and the latencies' median and 99th percentile.
// Run by tools/board_load.sh, on loopback only.
//   board_load URL READERS SECONDS [THREADS [RATE]]
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxRequests = 5'000'000;  // whatever the time, no more than this

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

struct Totals {
  std::mutex mutex;
  std::vector<double> latencies;  // milliseconds, on connections already open
  std::vector<double> firsts;     // each connection's first read, opening it
  size_t failures = 0;
};

// `rate`: reads a second this thread sends at most (0: as fast as answered).
void readers(const std::string& url, int count, double rate, Clock::time_point end, std::atomic<size_t>& started,
             Totals& totals) {
  CURLM* multi = curl_multi_init();
  curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, long(count + 16));
  std::vector<CURL*> handles;
  std::vector<Clock::time_point> sent(static_cast<size_t>(count));
  // Each connection's first answer includes opening it: counted apart.
  std::vector<bool> warm(static_cast<size_t>(count), false);
  std::vector<double> firsts;
  std::vector<double> latencies;
  size_t failures = 0;
  for (int i = 0; i < count; ++i) {
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(h, CURLOPT_PRIVATE, reinterpret_cast<char*>(intptr_t(i)));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
    handles.push_back(h);
  }
  // Unpaced, every reader starts at once; paced, each when the schedule says.
  int running = 0;
  std::deque<CURL*> idle;  // in turn, so every connection is used
  if (rate > 0) {
    idle.assign(handles.begin(), handles.end());
  } else {
    for (int i = 0; i < count; ++i) {
      sent[size_t(i)] = Clock::now();
      started.fetch_add(1);
      curl_multi_add_handle(multi, handles[size_t(i)]);
      ++running;
    }
  }
  Clock::time_point rateStart = Clock::now();
  size_t rateSent = 0;
  while (running > 0 || (!idle.empty() && Clock::now() < end)) {
    // Paced: an idle reader goes again when the schedule allows one more read.
    while (rate > 0 && !idle.empty()) {
      double due = double(rateSent) / rate;
      if (std::chrono::duration<double>(Clock::now() - rateStart).count() < due) break;
      if (Clock::now() >= end || started.fetch_add(1) >= kMaxRequests) {
        idle.clear();
        break;
      }
      CURL* h = idle.front();
      idle.pop_front();
      char* p = nullptr;
      curl_easy_getinfo(h, CURLINFO_PRIVATE, &p);
      sent[size_t(intptr_t(p))] = Clock::now();
      curl_multi_add_handle(multi, h);
      ++running;
      ++rateSent;
    }
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      CURL* h = m->easy_handle;
      char* p = nullptr;
      curl_easy_getinfo(h, CURLINFO_PRIVATE, &p);
      size_t i = size_t(intptr_t(p));
      long status = 0;
      curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
      Clock::time_point now = Clock::now();
      if (m->data.result == CURLE_OK && status == 200)
        (warm[i] ? latencies : firsts).push_back(std::chrono::duration<double, std::milli>(now - sent[i]).count());
      else
        ++failures;
      warm[i] = true;
      curl_multi_remove_handle(multi, h);
      if (rate > 0) {
        idle.push_back(h);
      } else if (now < end && started.fetch_add(1) < kMaxRequests) {
        sent[i] = Clock::now();
        curl_multi_add_handle(multi, h);
        ++running;
      }
    }
    curl_multi_poll(multi, nullptr, 0, rate > 0 ? 1 : 100, nullptr);
  }
  for (CURL* h : handles) curl_easy_cleanup(h);
  curl_multi_cleanup(multi);
  std::lock_guard lock(totals.mutex);
  totals.latencies.insert(totals.latencies.end(), latencies.begin(), latencies.end());
  totals.firsts.insert(totals.firsts.end(), firsts.begin(), firsts.end());
  totals.failures += failures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: board_load URL READERS SECONDS [THREADS [RATE]]\n");
    return 2;
  }
  std::string url = argv[1];
  if (url.rfind("http://127.0.0.1:", 0) != 0 && url.rfind("http://[::1]:", 0) != 0) {
    std::fprintf(stderr, "board_load: loopback addresses only (http://127.0.0.1:PORT/...)\n");
    return 2;
  }
  int count = std::clamp(std::atoi(argv[2]), 1, 5000);
  double seconds = std::clamp(std::atof(argv[3]), 0.5, 120.0);
  int threads = argc > 4 ? std::clamp(std::atoi(argv[4]), 1, 16) : 1;
  double rate = argc > 5 ? std::clamp(std::atof(argv[5]), 0.0, 1e6) : 0.0;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  Totals totals;
  std::atomic<size_t> started{0};
  Clock::time_point begin = Clock::now();
  Clock::time_point end = begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    int share = count / threads + (t < count % threads ? 1 : 0);
    pool.emplace_back([&, share] { readers(url, share, rate / threads, end, started, totals); });
  }
  for (auto& t : pool) t.join();
  double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
  std::vector<double>& l = totals.latencies;
  std::vector<double>& f = totals.firsts;
  std::sort(l.begin(), l.end());
  std::sort(f.begin(), f.end());
  auto pct = [](const std::vector<double>& v, double q) {
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(q * double(v.size())))];
  };
  size_t reads = l.size() + f.size();
  std::printf("%d readers%s: %zu reads in %.1f s = %.0f reads/s, p50 %.2f ms, p99 %.2f ms on open connections;"
              " opening reads p50 %.2f ms, max %.2f ms; %zu failed\n",
              count, rate > 0 ? (" paced at " + std::to_string(int(rate)) + "/s").c_str() : "", reads, elapsed,
              double(reads) / elapsed, pct(l, 0.5), pct(l, 0.99), pct(f, 0.5), f.empty() ? 0.0 : f.back(),
              totals.failures);
  curl_global_cleanup();
  return totals.failures > reads / 100 ? 1 : 0;
}
