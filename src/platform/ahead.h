// Start-up work done ahead on a thread of its own: a result made for each of
// a list of paths, in order, each handed out once to whoever asks for its
// path. Asking for a path the thread has not started on yet hands nothing out
// (the caller does the work itself, and the thread skips it); asking for one
// it is working on waits for it. Results are the same whoever makes them.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bf {

template <class T>
class Ahead {
 public:
  using Make = std::function<T(const std::string& path)>;

  Ahead() = default;
  ~Ahead() { stop(); }
  Ahead(const Ahead&) = delete;
  Ahead& operator=(const Ahead&) = delete;

  // Drops what an earlier start left, then starts making results for `paths`.
  void start(std::vector<std::string> paths, Make make) {
    stop();
    std::lock_guard<std::mutex> lock(mutex_);
    items_.clear();
    for (std::string& path : paths) items_.push_back(Item{std::move(path), State::Waiting, std::nullopt});
    stopping_ = false;
    done_ = false;
    thread_ = std::thread([this, make = std::move(make)] {
      run(make);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
      }
      changed_.notify_all();
    });
  }

  // The result made for `path`, once; nothing when the path is not on the
  // list, was handed out already or was not started on yet.
  std::optional<T> take(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.path == path; });
    if (it == items_.end()) return std::nullopt;
    Item& item = *it;
    if (item.state == State::Waiting) item.state = State::Taken;
    changed_.wait(lock, [&] { return item.state != State::Making; });
    if (item.state != State::Made) return std::nullopt;
    item.state = State::Taken;
    std::optional<T> result = std::move(item.result);
    item.result.reset();
    return result;
  }

  // Waits until every path is made (or stop was asked), then the paths whose
  // result `bad` holds true. Results handed out already are not looked at.
  // Nothing when no work was started (or it was stopped).
  template <class Bad>
  std::optional<std::vector<std::string>> badResults(Bad bad) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable()) return std::nullopt;
    changed_.wait(lock, [&] { return done_; });
    std::vector<std::string> paths;
    for (const Item& item : items_)
      if (item.state == State::Made && item.result && bad(*item.result)) paths.push_back(item.path);
    return paths;
  }

  // Waits for the result being made, then frees every result not handed out.
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    items_.clear();
  }

 private:
  enum class State { Waiting, Making, Made, Taken };
  struct Item {
    std::string path;
    State state;
    std::optional<T> result;
  };

  void run(const Make& make) {
    for (size_t i = 0;; ++i) {
      std::string path;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ || i >= items_.size()) return;
        if (items_[i].state != State::Waiting) continue;
        items_[i].state = State::Making;
        path = items_[i].path;
      }
      T made = make(path);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        items_[i].result = std::move(made);
        items_[i].state = State::Made;
      }
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Item> items_;  // never resized while the thread runs
  bool stopping_ = false;
  bool done_ = false;  // the thread has made everything it will make
  std::thread thread_;
};

// Every regular file under `folder` (recursively) whose name ends in one of
// `endings` (case-insensitive), as "folder/..." paths in name order.
std::vector<std::string> filesUnder(const std::string& folder, const std::vector<std::string>& endings);

}  // namespace bf
