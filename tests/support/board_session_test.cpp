// A person's world board for a run, against a small board on loopback:
// nothing goes out before the player's yes and a no drops what waits; a yes
// asks for a name (the next one when it is taken), sends the game and shows
// its rank or why it was refused; a game the board did not take waits in its
// folder and goes at the next start; a row's game fetched to be watched is
// replayed here first and refused when it does not replay.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/board_session.h"
#include "platform/fake_board.h"

namespace bf::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Tone = BoardSession::Status::Tone;

const std::string kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kJournal = "brickfall journal 6\nseed 7\nvariables x\nframe 1\n";

struct Folder {
  fs::path path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "board-session-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

std::string readAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

FakeAnswer json(int status, std::string body) {
  FakeAnswer answer;
  answer.status = status;
  answer.body = std::move(body);
  return answer;
}

// A board that knows the names in `taken`, hands out kKey, stores games as
// 41, 42, ... and says of each what `verdict` holds.
struct Board {
  std::mutex mutex;
  std::vector<std::string> taken;
  std::string verdict = R"({"state":"ranked","rank":3,"count":40,"score":4100,"level":3,"name":"Ada","date":"2026-12-18","unclocked":false})";
  std::string journal = kJournal;
  int nextId = 41;
  FakeBoard fake{[this](const FakeRequest& r) { return answer(r); }};

  FakeAnswer answer(const FakeRequest& r) {
    std::lock_guard lock(mutex);
    if (r.path == "/api/v1/day") return json(200, R"({"date":"2026-12-18","seed":123,"token":"t.1"})");
    if (r.path == "/api/v1/players") {
      for (const std::string& name : taken)
        if (r.body.find("\"" + name + "\"") != std::string::npos) return json(409, R"({"error":"name taken"})");
      return json(201, "{\"key\":\"" + kKey + "\"}");
    }
    if (r.path == "/api/v1/games" && r.method == "POST") {
      if (r.authorization != "Bearer " + kKey) return json(401, R"({"error":"no such key"})");
      return json(202, "{\"id\":" + std::to_string(nextId++) + "}");
    }
    if (r.path.ends_with("/journal")) {
      FakeAnswer text = json(200, journal);
      text.contentType = "text/plain";
      return text;
    }
    if (r.path.starts_with("/api/v1/games/")) return json(200, verdict);
    return json(404, R"({"error":"no such page"})");
  }
  std::vector<FakeRequest> posts() const {
    std::vector<FakeRequest> all = fake.requests(), posted;
    for (const FakeRequest& r : all)
      if (r.method == "POST") posted.push_back(r);
    return posted;
  }
};

std::unique_ptr<BoardSession> sessionAt(const std::string& url, const Folder& home) {
  BoardClient::Options options;
  options.proxyFromEnvironment = false;
  options.connectTimeout = std::chrono::milliseconds(2000);
  std::string why;
  auto session = BoardSession::open(url, (home.path / "boards").string(), (home.path / "unsent").string(), why, options);
  EXPECT_TRUE(session) << why;
  return session;
}

// Ticks as the frame loop would until `done` (bounded: a session that never
// settles fails the test instead of hanging).
template <typename Done>
bool tickUntil(BoardSession& session, Done done, std::chrono::seconds bound = std::chrono::seconds(20)) {
  const auto until = Clock::now() + bound;
  while (!done()) {
    if (Clock::now() > until) return false;
    session.tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Games waiting in the folder (the kept day beside them is none).
size_t waiting(const Folder& home) { return listUnsentGames((home.path / "unsent").string()).size(); }

TEST(BoardSession, NothingGoesOutBeforeYesAndNoDropsWhatWaits) {
  Board board;
  Folder home;
  auto session = sessionAt(board.fake.url(), home);
  ASSERT_TRUE(session->waitForDay(10000));
  EXPECT_EQ(session->day()->seed, 123);
  EXPECT_EQ(session->day()->token, "t.1");

  session->gameEnded(kJournal, "Ada");
  EXPECT_TRUE(session->asking());
  session->sendWaiting();  // as at a start: nothing, the player was not asked
  tickUntil(*session, [] { return false; }, std::chrono::seconds(1));
  EXPECT_TRUE(board.posts().empty());
  EXPECT_EQ(waiting(home), 1u);  // kept meanwhile, so quitting loses nothing

  session->setAnswer(false);
  EXPECT_FALSE(session->asking());
  EXPECT_EQ(waiting(home), 0u);
  EXPECT_NE(readAll(home.path / "boards").find(board.fake.url() + " no"), std::string::npos);
  // Later games are not even kept.
  session->gameEnded(kJournal, "Ada");
  tickUntil(*session, [] { return false; }, std::chrono::seconds(1));
  EXPECT_TRUE(board.posts().empty());
  EXPECT_EQ(waiting(home), 0u);
  EXPECT_NE(session->lastGame().text.find("Not sent"), std::string::npos);
}

TEST(BoardSession, AYesTakesANameSendsTheGameAndShowsItsRank) {
  Board board;
  board.taken = {"Ada", "Ada-2"};
  Folder home;
  auto session = sessionAt(board.fake.url(), home);
  session->gameEnded(kJournal, "  Ada ");
  session->setAnswer(true);
  ASSERT_TRUE(tickUntil(*session, [&] { return session->lastGame().tone == Tone::Good; }))
      << session->lastGame().text;
  EXPECT_EQ(session->lastGame().text, "#3 of 40 today");
  EXPECT_EQ(session->playerName(), "Ada-3");
  const std::vector<FakeRequest> posts = board.posts();
  ASSERT_EQ(posts.size(), 4u);  // three names asked for, one game
  EXPECT_NE(posts[2].body.find("\"Ada-3\""), std::string::npos);
  EXPECT_EQ(posts[3].path, "/api/v1/games");
  EXPECT_EQ(posts[3].body, kJournal);
  EXPECT_EQ(waiting(home), 0u);
  // The key is kept for the next run, readable by the player alone.
  EXPECT_NE(readAll(home.path / "boards").find(" yes " + kKey + " Ada-3"), std::string::npos);
  EXPECT_EQ(fs::status(home.path / "boards").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // A refused game says why.
  board.verdict = R"({"state":"refused","reason":"a copy of a game sent first by bob","name":"Ada-3"})";
  session->gameEnded(kJournal + "frame 2\n", "Ada");
  ASSERT_TRUE(tickUntil(*session, [&] { return session->lastGame().tone == Tone::Bad; }));
  EXPECT_EQ(session->lastGame().text, "Refused by the board: a copy of a game sent first by bob");
}

TEST(BoardSession, AGameTheBoardDidNotTakeWaitsAndGoesAtTheNextStart) {
  Folder home;
  {
    // The player said yes before; the board is down now.
    std::ofstream(home.path / "boards") << "brickfall boards 1\n";
    auto session = sessionAt("http://127.0.0.1:" + std::to_string(closedPort()), home);
    session->setAnswer(true);
    session->gameEnded(kJournal, "Ada");
    ASSERT_TRUE(tickUntil(*session, [&] { return session->lastGame().tone == Tone::Bad; }));
    EXPECT_EQ(session->lastGame().text, "not sent yet: it goes at your next start");
    EXPECT_EQ(waiting(home), 1u);
  }
  // The next start, the board answering (at an address of its own here, the
  // player's yes to it kept): the waiting game goes without a new game played.
  Board board;
  std::ofstream(home.path / "boards") << "brickfall boards 1\nboard " << board.fake.url() << " yes\n";
  auto session = sessionAt(board.fake.url(), home);
  session->sendWaiting();
  ASSERT_TRUE(tickUntil(*session, [&] { return waiting(home) == 0; }));
  const std::vector<FakeRequest> posts = board.posts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[1].body, kJournal);
  bool told = false;
  for (const std::string& line : session->takeLog()) told = told || line.find("sent a game that waited") != std::string::npos;
  EXPECT_TRUE(told);
}

// The day the board gave is kept: a start without the board plays that day's
// game, without a start token (ranked unclocked once sent), and no other day's.
TEST(BoardSession, TheDayGivenIsKeptForAnOfflineStart) {
  Folder home;
  {
    Board board;
    auto session = sessionAt(board.fake.url(), home);
    ASSERT_TRUE(session->waitForDay(10000));
  }
  auto offline = sessionAt("http://127.0.0.1:" + std::to_string(closedPort()), home);
  EXPECT_FALSE(offline->waitForDay(5000));
  EXPECT_FALSE(offline->dayProblem().empty());
  EXPECT_FALSE(offline->useKeptDay("2026-12-19"));
  ASSERT_TRUE(offline->useKeptDay("2026-12-18"));
  EXPECT_EQ(offline->day()->seed, 123);
  EXPECT_EQ(offline->day()->token, "");
  // A kept day that is not the board's shape is not taken.
  for (const char* damaged : {"2026-12-18 -5\n", "2026-12-18 99999999999\n", "2026-12-18 12", "18-12-2026 12\n"}) {
    std::ofstream(home.path / "unsent" / "day") << damaged;
    auto again = sessionAt("http://127.0.0.1:" + std::to_string(closedPort()), home);
    EXPECT_FALSE(again->useKeptDay("2026-12-18")) << damaged;
  }
}

// A row's game is replayed here before it is watched: a journal that does not
// replay, or replays to another score than the board's, is not shown.
TEST(BoardSession, AFetchedGameIsCheckedBeforeItIsWatched) {
  Board board;
  Folder home;
  auto session = sessionAt(board.fake.url(), home);
  session->setVerifier(BRICKFALL_BINARY, BRICKFALL_DATA_DIR);
  std::string fetched;
  auto fetch = [&](int64_t score) {
    session->fetchJournal(41, score);
    EXPECT_TRUE(tickUntil(*session, [&] { return session->fetchState() != BoardSession::Fetch::Pending; }));
    fetched = session->fetched();
    return session->fetchState();
  };
  EXPECT_EQ(fetch(4100), BoardSession::Fetch::Failed);
  EXPECT_NE(session->fetchProblem().find("does not replay"), std::string::npos) << session->fetchProblem();

  // A real game: recorded headless, then fetched as the board hands it out.
  const fs::path recorded = home.path / "real.rec";
  const std::string record = std::string(BRICKFALL_BINARY) + " --headless --data " + BRICKFALL_DATA_DIR +
                             " --seed 5 --autoplay --frames 900 --record " + recorded.string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(record.c_str()), 0);
  board.journal = readAll(recorded);
  EXPECT_EQ(fetch(999999), BoardSession::Fetch::Failed);
  EXPECT_NE(session->fetchProblem().find("not the board's 999999"), std::string::npos) << session->fetchProblem();
  const std::string line = session->fetchProblem();
  const int64_t score = std::stoll(line.substr(line.find("score ") + 6));
  ASSERT_EQ(fetch(score), BoardSession::Fetch::Ready);
  EXPECT_EQ(readAll(fetched), board.journal);
  // The private copy goes with the watch.
  session->cancelFetch();
  EXPECT_FALSE(fs::exists(fetched));
}

}  // namespace
}  // namespace bf::test
