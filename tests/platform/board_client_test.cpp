// The world board's client against a small board on loopback: each question
// and its answer read into its result, refusals turned into reasons, answers
// that are no answer, hostile strings cleaned, caps on what is read, a board
// that never answers (the timeout, cancelling, a destructor that does not
// wait), addresses that are not http or https, and polling that never waits
// for the network.
#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "fake_board.h"
#include "platform/board/board_client.h"

namespace bf::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

BoardClient::Options quickOptions() {
  BoardClient::Options options;
  options.proxyFromEnvironment = false;
  return options;
}

std::unique_ptr<BoardClient> clientOf(const std::string& url,
                                      const BoardClient::Options& options = quickOptions()) {
  std::string why;
  auto client = BoardClient::create(url, options, why);
  EXPECT_TRUE(client) << why;
  return client;
}

// Polls until the ticket is no longer pending, as the frame loop would (with
// a bound, so a client that never finishes fails the test instead of hanging).
BoardPoll await(BoardClient& client, BoardClient::Ticket ticket, std::chrono::seconds bound = 20s) {
  const auto until = Clock::now() + bound;
  for (;;) {
    BoardPoll poll = client.poll(ticket);
    if (!poll.pending() || Clock::now() > until) return poll;
    std::this_thread::sleep_for(2ms);
  }
}

FakeAnswer json(int status, std::string body) {
  FakeAnswer answer;
  answer.status = status;
  answer.body = std::move(body);
  return answer;
}

// A board that gives the same answer to everything.
FakeBoard::Handler always(FakeAnswer answer) {
  return [answer](const FakeRequest&) { return answer; };
}

TEST(BoardClient, DayAnswerIsRead) {
  FakeBoard board(always(json(200, R"({"date":"2026-12-18","seed":2147483647,"token":"a.b_c~d-0"})")));
  ASSERT_TRUE(board.running());
  auto client = clientOf(board.url());
  const BoardPoll poll = await(*client, client->day());
  ASSERT_TRUE(poll.done()) << poll.reason;
  const auto& day = std::get<BoardDay>(poll.result);
  EXPECT_EQ(day.date, "2026-12-18");
  EXPECT_EQ(day.seed, 2147483647);
  EXPECT_EQ(day.token, "a.b_c~d-0");
  EXPECT_EQ(poll.httpStatus, 200);
  ASSERT_EQ(board.requests().size(), 1u);
  EXPECT_EQ(board.requests()[0].method, "GET");
  EXPECT_EQ(board.requests()[0].path, "/api/v1/day");
  // An outcome is handed out once.
  EXPECT_EQ(client->poll(1).status, BoardPoll::Status::Unknown);
  EXPECT_EQ(client->outstanding(), 0u);
}

TEST(BoardClient, RegisteringSendsTheTrimmedNameAndKeepsTheKey) {
  FakeBoard board([](const FakeRequest& request) {
    if (request.body.find("taken") != std::string::npos) return json(409, R"({"error":"name taken"})");
    return json(201, R"({"key":")" + kKey + R"("})");
  });
  auto client = clientOf(board.url());
  const BoardPoll fresh = await(*client, client->registerPlayer("  Zoë ada  "));
  ASSERT_TRUE(fresh.done()) << fresh.reason;
  EXPECT_EQ(std::get<BoardRegistered>(fresh.result).key, kKey);
  ASSERT_EQ(board.requests().size(), 1u);
  EXPECT_EQ(board.requests()[0].method, "POST");
  EXPECT_EQ(board.requests()[0].path, "/api/v1/players");
  EXPECT_EQ(board.requests()[0].contentType, "application/json");
  EXPECT_EQ(board.requests()[0].body, R"({"name":"Zoë ada"})");

  const BoardPoll taken = await(*client, client->registerPlayer("taken"));
  ASSERT_TRUE(taken.failed());
  EXPECT_EQ(taken.reason, "name taken");
  EXPECT_EQ(taken.httpStatus, 409);
}

TEST(BoardClient, SubmittingSendsTheJournalUnderTheKey) {
  FakeBoard board(always(json(202, R"({"id":41})")));
  auto client = clientOf(board.url());
  const std::string journal = "brickfall-journal 3\nseed 5\nvariables\nend 0\n";
  const BoardPoll poll = await(*client, client->submitGame(kKey, journal));
  ASSERT_TRUE(poll.done()) << poll.reason;
  EXPECT_EQ(std::get<BoardSubmitted>(poll.result).id, 41);
  EXPECT_EQ(poll.httpStatus, 202);
  ASSERT_EQ(board.requests().size(), 1u);
  const FakeRequest seen = board.requests()[0];
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.path, "/api/v1/games");
  EXPECT_EQ(seen.authorization, "Bearer " + kKey);
  EXPECT_EQ(seen.contentType, "text/plain");
  EXPECT_EQ(seen.body, journal);
}

// Each refusal of a journal becomes its own reason, and the status stays
// readable so the caller knows which ones are for good.
TEST(BoardClient, RefusedSubmissionsSayWhy) {
  struct Case {
    int status;
    std::string body;
    std::string reason;
  };
  const Case cases[] = {
      {401, R"({"error":"no such key"})", "the board does not know this player's key (401)"},
      {413, "", "the journal is larger than the board takes (413)"},
      {429, "", "the board is taking no more from this address for now; try again later (429)"},
      {400, R"({"error":"not a journal"})", "the board refused the request: 'not a journal'"},
      {503, R"({"error":"down for a minute"})", "the board failed (503): 'down for a minute'"},
      {418, "teapot", "the board answered 418"},
      {200, R"({"id":"seven"})", "the board's answer could not be read (a bad id)"},
      {202, "<html>", "the board's answer could not be read (not JSON)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    FakeBoard board(always(json(c.status, c.body)));
    auto client = clientOf(board.url());
    const BoardPoll poll = await(*client, client->submitGame(kKey, "brickfall-journal 3\n"));
    ASSERT_TRUE(poll.failed());
    EXPECT_EQ(poll.reason, c.reason);
    EXPECT_EQ(poll.httpStatus, c.status);
  }
}

// A journal larger than the board takes is refused from its length, before
// the board reads it; one larger than any board takes never leaves.
TEST(BoardClient, OversizedJournalsAreRefused) {
  FakeBoard board(always(json(202, R"({"id":1})")), 64 * 1024);
  auto client = clientOf(board.url());
  const std::string journal(2 << 20, 'j');
  const BoardPoll poll = await(*client, client->submitGame(kKey, journal));
  ASSERT_TRUE(poll.failed());
  EXPECT_EQ(poll.httpStatus, 413);
  EXPECT_EQ(poll.reason, "the journal is larger than the board takes (413)");
  EXPECT_LT(board.bodyBytesRead(), journal.size());
  EXPECT_TRUE(board.requests().empty());

  const BoardPoll huge = await(*client, client->submitGame(kKey, std::string(kBoardJournalMax + 1, 'j')));
  ASSERT_TRUE(huge.failed());
  EXPECT_EQ(huge.httpStatus, 0);
  EXPECT_EQ(huge.reason, "the journal is larger than the board takes (8 MB)");
}

TEST(BoardClient, GameStatesAreRead) {
  FakeBoard board([](const FakeRequest& request) {
    if (request.path == "/api/v1/games/7")
      return json(200, R"({"state":"ranked","reason":null,"rank":3,"count":120,"score":4100,"level":3,)"
                       R"("name":"ada","date":"2026-12-18","unclocked":true})");
    if (request.path == "/api/v1/games/8")
      return json(200, R"({"state":"queued","reason":null,"rank":null,"score":null,"level":null,)"
                       R"("name":"ada","date":"2026-12-18","unclocked":false})");
    if (request.path == "/api/v1/games/9")
      return json(200, R"({"state":"refused","reason":"not today's seed","name":"ada","date":"2026-12-17"})");
    return json(404, R"({"error":"no such game"})");
  });
  auto client = clientOf(board.url());

  const BoardPoll ranked = await(*client, client->gameState(7));
  ASSERT_TRUE(ranked.done()) << ranked.reason;
  const auto& r = std::get<BoardGameState>(ranked.result);
  EXPECT_EQ(r.state, BoardGameState::State::Ranked);
  EXPECT_EQ(r.rank, 3);
  EXPECT_EQ(r.count, 120);
  EXPECT_EQ(r.score, 4100);
  EXPECT_EQ(r.level, 3);
  EXPECT_EQ(r.name, "ada");
  EXPECT_EQ(r.date, "2026-12-18");
  EXPECT_TRUE(r.unclocked);
  EXPECT_EQ(r.reason, "");

  const BoardPoll queued = await(*client, client->gameState(8));
  ASSERT_TRUE(queued.done()) << queued.reason;
  const auto& q = std::get<BoardGameState>(queued.result);
  EXPECT_EQ(q.state, BoardGameState::State::Queued);
  EXPECT_FALSE(q.rank || q.count || q.score || q.level);
  EXPECT_FALSE(q.unclocked);

  const BoardPoll refused = await(*client, client->gameState(9));
  ASSERT_TRUE(refused.done()) << refused.reason;
  EXPECT_EQ(std::get<BoardGameState>(refused.result).state, BoardGameState::State::Refused);
  EXPECT_EQ(std::get<BoardGameState>(refused.result).reason, "not today's seed");

  const BoardPoll missing = await(*client, client->gameState(10));
  ASSERT_TRUE(missing.failed());
  EXPECT_EQ(missing.reason, "the board has no such game");
}

TEST(BoardClient, DayTableIsReadWithTheRowsAroundAName) {
  FakeBoard board(always(json(200, R"({"date":"2026-12-18","count":250,)"
                                   R"("rows":[{"rank":1,"name":"ada","score":9000,"level":7,"id":12,"unclocked":false},)"
                                   R"({"rank":2,"name":"bo","score":8000,"level":6,"id":3,"unclocked":true}],)"
                                   R"("around":[{"rank":117,"name":"Zoë ada","score":100,"level":1,"id":99}]})")));
  auto client = clientOf(board.url());
  const BoardPoll poll = await(*client, client->dayTable("2026-12-18", 10, "Zoë ada&x=1"));
  ASSERT_TRUE(poll.done()) << poll.reason;
  const auto& table = std::get<BoardTable>(poll.result);
  EXPECT_EQ(table.date, "2026-12-18");
  EXPECT_EQ(table.count, 250);
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[1].rank, 2);
  EXPECT_EQ(table.rows[1].name, "bo");
  EXPECT_EQ(table.rows[1].score, 8000);
  EXPECT_EQ(table.rows[1].level, 6);
  EXPECT_EQ(table.rows[1].id, 3);
  EXPECT_TRUE(table.rows[1].unclocked);
  ASSERT_EQ(table.around.size(), 1u);
  EXPECT_EQ(table.around[0].rank, 117);
  EXPECT_EQ(table.around[0].name, "Zoë ada");
  // The name travels as one query value, whatever it holds.
  ASSERT_EQ(board.requests().size(), 1u);
  EXPECT_EQ(board.requests()[0].path, "/api/v1/days/2026-12-18");
  EXPECT_EQ(board.requests()[0].query.at("top"), "10");
  EXPECT_EQ(board.requests()[0].query.at("around"), "Zoë ada&x=1");
  EXPECT_EQ(board.requests()[0].query.count("x"), 0u);
}

TEST(BoardClient, JournalIsFetchedAsText) {
  const std::string text = "brickfall-journal 3\nseed 5\nplayer \x1b[31m\nend 0\n";
  FakeBoard board([&text](const FakeRequest& request) {
    FakeAnswer answer = json(200, text);
    answer.contentType = "text/plain";
    if (request.path != "/api/v1/games/5/journal") answer.status = 404;
    return answer;
  });
  auto client = clientOf(board.url());
  const BoardPoll poll = await(*client, client->journal(5));
  ASSERT_TRUE(poll.done()) << poll.reason;
  // A journal is bytes for the replay to judge, handed over unchanged.
  EXPECT_EQ(std::get<BoardJournal>(poll.result).text, text);
}

// Answers that are not what the question asks for fail as unreadable; nothing
// half-read reaches the caller.
TEST(BoardClient, AnswersOutOfShapeAreRefused) {
  struct Case {
    const char* body;
    const char* fault;
  };
  const Case dayCases[] = {
      {R"([1,2])", "not a JSON object"},
      {R"({"date":"2026-12-18","seed":2147483648,"token":"t"})", "a bad seed"},
      {R"({"date":"2026-12-18","seed":-1,"token":"t"})", "a bad seed"},
      {R"({"date":"2026-12-18","seed":1.5,"token":"t"})", "a bad seed"},
      {R"({"date":"2026-12-18","seed":"5","token":"t"})", "a bad seed"},
      {R"({"date":"2026-12-18","token":"t"})", "no seed"},
      {R"({"date":"2026-12-18","seed":5,"token":"has space"})", "a bad token"},
      {R"({"date":"2026-12-18","seed":5,"token":""})", "a bad token"},
      {R"({"date":"18.12.2026","seed":5,"token":"t"})", "a bad date"},
      {"{\"date\":\"2026-12-18\",\"seed\":5,\"token\":\"\xff\"}", "not JSON"},
  };
  for (const Case& c : dayCases) {
    SCOPED_TRACE(c.body);
    FakeBoard board(always(json(200, c.body)));
    auto client = clientOf(board.url());
    const BoardPoll poll = await(*client, client->day());
    ASSERT_TRUE(poll.failed());
    EXPECT_EQ(poll.reason, std::string("the board's answer could not be read (") + c.fault + ")");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(poll.result));
  }
  // A token of 201 characters is longer than a journal line may carry.
  FakeBoard longToken(always(json(200, R"({"date":"2026-12-18","seed":5,"token":")" + std::string(201, 't') + "\"}")));
  auto client = clientOf(longToken.url());
  EXPECT_TRUE(await(*client, client->day()).failed());


  struct Other {
    const char* what;
    int status;
    const char* body;
    std::function<BoardClient::Ticket(BoardClient&)> ask;
    const char* fault;
  };
  const auto registering = [](BoardClient& c) { return c.registerPlayer("ada"); };
  const auto state = [](BoardClient& c) { return c.gameState(1); };
  const auto table = [](BoardClient& c) { return c.dayTable("2026-12-18", 5); };
  const Other others[] = {
      {"a short key", 201, R"({"key":"short"})", registering, "a bad key"},
      {"a key with a line end", 201, R"({"key":"0123456789abcdef0123\r\nX-Evil: 1"})", registering, "a bad key"},
      {"no key", 201, R"({"name":"ada"})", registering, "no key"},
      {"an unknown state", 200, R"({"state":"won"})", state, "a bad state"},
      {"a rank of 0", 200, R"({"state":"ranked","rank":0})", state, "a bad rank"},
      {"a name that is a number", 200, R"({"state":"ranked","name":5})", state, "a bad name"},
      {"rows that are an object", 200, R"({"date":"2026-12-18","count":1,"rows":{"rank":1}})", table,
       "rows that are no list"},
      {"a row of rank 0", 200,
       R"({"date":"2026-12-18","count":1,"rows":[{"rank":0,"name":"a","score":1,"level":1,"id":1}]})", table,
       "a bad rank"},
      {"a row that is a number", 200, R"({"date":"2026-12-18","count":1,"rows":[5]})", table,
       "a row that is no object"},
      {"no count", 200, R"({"date":"2026-12-18","rows":[]})", table, "no count"},
      {"a date with more after it", 200, R"({"state":"queued","date":"2026-12-18\u0000x"})", state, "a bad date"},
      {"a table without its date", 200, R"({"count":1,"rows":[]})", table, "no date"},
  };
  for (const Other& c : others) {
    SCOPED_TRACE(c.what);
    FakeBoard board(always(json(c.status, c.body)));
    auto other = clientOf(board.url());
    const BoardPoll poll = await(*other, c.ask(*other));
    ASSERT_TRUE(poll.failed());
    EXPECT_EQ(poll.reason, std::string("the board's answer could not be read (") + c.fault + ")");
  }
}

// Whatever the board puts in a name, a reason or a date reaches the caller
// short and without a character that could steer a terminal or turn text.
TEST(BoardClient, HostileStringsAreCleaned) {
  const std::string longName(40, 'n');
  const std::string longReason(1000, 'r');
  FakeBoard board([&](const FakeRequest& request) {
    if (request.path == "/api/v1/games/1")
      return json(200, R"({"state":"refused","reason":"bad\u001b]0;owned\u0007\nline\u202etxt.exe",)"
                       R"("name":"\u001b[2Jada\u0085","date":"2026-12-18"})");
    if (request.path == "/api/v1/games/2")
      return json(200, R"({"state":"refused","reason":")" + longReason + R"(","name":")" + longName + "\"}");
    if (request.path == "/api/v1/games/3")
      return json(500, R"({"error":"oops\u001b[31m)" + longReason + "\"}");
    return json(200, R"({"date":"2026-12-18","count":1,"rows":[{"rank":1,"name":")" + longName +
                         R"(\r\n","score":1,"level":1,"id":1}]})");
  });
  auto client = clientOf(board.url());

  const BoardPoll controls = await(*client, client->gameState(1));
  ASSERT_TRUE(controls.done()) << controls.reason;
  const auto& c = std::get<BoardGameState>(controls.result);
  EXPECT_EQ(c.reason, "bad?]0;owned??line?txt.exe");
  EXPECT_EQ(c.name, "?[2Jada?");

  const BoardPoll longOnes = await(*client, client->gameState(2));
  ASSERT_TRUE(longOnes.done()) << longOnes.reason;
  const auto& l = std::get<BoardGameState>(longOnes.result);
  EXPECT_EQ(l.reason.size(), kBoardReasonMax);
  EXPECT_TRUE(l.reason.ends_with("..."));
  EXPECT_EQ(l.name, std::string(13, 'n') + "...");

  // The board's words on a failure are quoted, cleaned and short.
  const BoardPoll failed = await(*client, client->gameState(3));
  ASSERT_TRUE(failed.failed());
  EXPECT_EQ(failed.reason.find('\x1b'), std::string::npos);
  EXPECT_TRUE(failed.reason.starts_with("the board failed (500): 'oops?[31m")) << failed.reason;
  EXPECT_LE(failed.reason.size(), 100u);

  const BoardPoll table = await(*client, client->dayTable("2026-12-18", 1));
  ASSERT_TRUE(table.done()) << table.reason;
  EXPECT_EQ(std::get<BoardTable>(table.result).rows.at(0).name, std::string(13, 'n') + "...");
}

// What the client reads is capped as it arrives: an answer without end is
// cut at 64 KB, a journal without end at 8 MB, and an answer that says it is
// larger than the cap is refused before its body comes.
TEST(BoardClient, EndlessAnswersAreCutAtTheCap) {
  struct Case {
    FakeAnswer::Body kind;
    bool journal;
    const char* reason;
  };
  const Case cases[] = {
      {FakeAnswer::Body::Endless, false, "the board's answer was larger than 64 KB"},
      {FakeAnswer::Body::DeclaredHuge, false, "the board's answer was larger than 64 KB"},
      {FakeAnswer::Body::Endless, true, "the board's answer was larger than 8 MB"},
      {FakeAnswer::Body::DeclaredHuge, true, "the board's answer was larger than 8 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    FakeAnswer endless;
    endless.kind = c.kind;
    FakeBoard board(always(endless));
    auto client = clientOf(board.url());
    const BoardPoll poll = await(*client, c.journal ? client->journal(1) : client->gameState(1));
    ASSERT_TRUE(poll.failed());
    EXPECT_EQ(poll.reason, c.reason);
  }
}

TEST(BoardClient, SilentBoardTimesOut) {
  SilentListener silent;
  ASSERT_TRUE(silent.running());
  BoardClient::Options options = quickOptions();
  options.answerTimeout = 300ms;
  options.journalTimeout = 400ms;
  auto client = clientOf(silent.url(), options);
  const BoardPoll day = await(*client, client->day());
  ASSERT_TRUE(day.failed());
  EXPECT_EQ(day.reason, "the board did not answer within 300 ms");
  EXPECT_EQ(day.httpStatus, 0);
  const BoardPoll sent = await(*client, client->submitGame(kKey, "brickfall-journal 3\n"));
  ASSERT_TRUE(sent.failed());
  EXPECT_EQ(sent.reason, "the board did not answer within 400 ms");

  auto nobody = clientOf("http://127.0.0.1:" + std::to_string(closedPort()));
  const BoardPoll refused = await(*nobody, nobody->day());
  ASSERT_TRUE(refused.failed());
  EXPECT_EQ(refused.reason, "could not connect to the board");
}

// With the real timeouts (10 s and 30 s) in force, a client going away
// stops its transfers instead of waiting them out.
TEST(BoardClient, DestructorStopsTransfersUnderWay) {
  SilentListener silent;
  ASSERT_TRUE(silent.running());
  auto client = clientOf(silent.url());
  client->day();
  client->submitGame(kKey, std::string(4 << 20, 'j'));
  client->journal(3);
  client->dayTable("2026-12-18", 10);
  client->gameState(1);  // waits its turn behind four others
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(client->outstanding(), 5u);
  const auto start = Clock::now();
  client.reset();
  const auto took = Clock::now() - start;
  // Far below the shortest timeout: what this catches is a destructor that
  // waits for its transfers to time out.
  EXPECT_LT(took, 5s);
  std::printf("[ measure  ] the client went away in %.1f ms with five requests open\n",
              std::chrono::duration<double, std::milli>(took).count());
}

TEST(BoardClient, CancelledRequestsAreForgotten) {
  SilentListener silent;
  BoardClient::Options options = quickOptions();
  options.maxParallel = 1;
  auto client = clientOf(silent.url(), options);
  const auto running = client->day();
  const auto waiting = client->journal(2);
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(client->poll(running).pending());
  EXPECT_TRUE(client->poll(waiting).pending());
  client->cancel(running);
  client->cancel(waiting);
  client->cancel(12345);  // unknown: nothing happens
  EXPECT_EQ(client->poll(running).status, BoardPoll::Status::Unknown);
  EXPECT_EQ(client->poll(waiting).status, BoardPoll::Status::Unknown);
  EXPECT_EQ(client->outstanding(), 0u);
  // The line is free again for the next request.
  FakeBoard board(always(json(200, R"({"date":"2026-12-18","seed":1,"token":"t"})")));
  auto other = clientOf(board.url(), options);
  EXPECT_TRUE(await(*other, other->day()).done());
}

// While the board takes its time the frame loop's poll answers at once: the
// board holds its answer until the test has polled, so a poll that waited on
// the transfer would see the answer instead of Pending.
TEST(BoardClient, PollingNeverWaitsForTheBoard) {
  std::promise<void> polled;
  std::shared_future<void> release = polled.get_future().share();
  std::atomic<bool> holding{false};
  FakeBoard board([release, &holding](const FakeRequest&) {
    holding = true;
    release.wait_for(10s);
    return json(200, R"({"id":1})");
  });
  auto client = clientOf(board.url());
  const auto ticket = client->submitGame(kKey, "brickfall-journal 3\n");
  for (const auto until = Clock::now() + 10s; !holding && Clock::now() < until;)
    std::this_thread::sleep_for(2ms);
  ASSERT_TRUE(holding);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(client->poll(ticket).pending());
  polled.set_value();
  EXPECT_TRUE(await(*client, ticket).done());
}

// Several transfers run side by side: a question is answered while a
// journal is still on its way.
TEST(BoardClient, QuestionsDoNotWaitBehindAJournal) {
  std::promise<void> answered;
  std::shared_future<void> dayAnswered = answered.get_future().share();
  FakeBoard board([dayAnswered](const FakeRequest& request) {
    if (request.path == "/api/v1/games/1/journal") {
      dayAnswered.wait_for(10s);
      FakeAnswer answer = json(200, "brickfall-journal 3\n");
      answer.contentType = "text/plain";
      return answer;
    }
    return json(200, R"({"date":"2026-12-18","seed":1,"token":"t"})");
  });
  auto client = clientOf(board.url());
  const auto slow = client->journal(1);
  std::this_thread::sleep_for(50ms);
  const BoardPoll day = await(*client, client->day(), 8s);
  EXPECT_TRUE(day.done()) << day.reason;
  EXPECT_TRUE(client->poll(slow).pending());
  answered.set_value();
  EXPECT_TRUE(await(*client, slow).done());
}

TEST(BoardClient, RequestsRefusedBeforeTheyLeave) {
  FakeBoard board(always(json(200, "{}")));
  BoardClient::Options options = quickOptions();
  options.maxOutstanding = 2;
  SilentListener silent;
  auto busy = clientOf(silent.url(), options);
  busy->day();
  busy->day();
  const BoardPoll third = busy->poll(busy->day());
  ASSERT_TRUE(third.failed());
  EXPECT_EQ(third.reason, "too many requests to the board at once; try again later");

  auto client = clientOf(board.url());
  struct Case {
    const char* what;
    BoardClient::Ticket ticket;
    const char* reason;
  };
  const Case cases[] = {
      {"an empty name", client->registerPlayer("   "),
       "a name on the board is 1 to 16 characters, none of them a control"},
      {"a long name", client->registerPlayer("seventeen chars!!"),
       "a name on the board is 1 to 16 characters, none of them a control"},
      {"a control", client->registerPlayer("ada\n"), "a name on the board is 1 to 16 characters, none of them a control"},
      {"not UTF-8", client->registerPlayer("ad\xc3"), "a name on the board is 1 to 16 characters, none of them a control"},
      {"a key with a line end", client->submitGame("0123456789abcdef\r\nX: y", "j"),
       "the player's key for this board is damaged"},
      {"an empty journal", client->submitGame(kKey, ""), "the journal is empty"},
      {"a bad date", client->dayTable("2026-12-18/../x", 5), "a day is written YYYY-MM-DD"},
      {"a bad around", client->dayTable("2026-12-18", 5, "\x1b"),
       "a name on the board is 1 to 16 characters, none of them a control"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BoardPoll poll = client->poll(c.ticket);
    ASSERT_TRUE(poll.failed());
    EXPECT_EQ(poll.reason, c.reason);
  }
  EXPECT_TRUE(board.requests().empty());
}

TEST(BoardClient, OnlyHttpAndHttpsAddressesAreTaken) {
  struct Case {
    const char* url;
    bool taken;
    const char* used;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080", true, "http://127.0.0.1:8080"},
      {"https://board.example.org/", true, "https://board.example.org"},
      {"https://board.example.org/brickfall//", true, "https://board.example.org/brickfall"},
      {"HTTP://board.example.org", true, "HTTP://board.example.org"},
      {"ftp://board.example.org", false, ""},
      {"file:///etc/passwd", false, ""},
      {"gopher://board.example.org", false, ""},
      {"board.example.org", false, ""},
      {"http://", false, ""},
      {"http://user:secret@board.example.org", false, ""},
      {"http://board.example.org/a b", false, ""},
      {"http://board.example.org/?x=1", false, ""},
      {"http://board.example.org\r\nHost: evil", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::string why;
    auto client = BoardClient::create(c.url, why);
    EXPECT_EQ(bool(client), c.taken) << why;
    if (client) {
      EXPECT_EQ(client->url(), c.used);
    } else {
      EXPECT_FALSE(why.empty());
      EXPECT_EQ(why.find('\n'), std::string::npos);
      EXPECT_EQ(why.find('\r'), std::string::npos);
    }
  }
}

// A board under a path answers there; a question follows a board that moved
// within http, never to another protocol; a post follows nothing.
TEST(BoardClient, PrefixesAndRedirects) {
  FakeBoard target(always(json(200, R"({"date":"2026-12-18","seed":9,"token":"t"})")));
  FakeBoard board([&target](const FakeRequest& request) {
    FakeAnswer moved = json(302, "");
    if (request.path == "/board/api/v1/day") moved.location = target.url() + "/api/v1/day";
    if (request.path == "/board/api/v1/games/1/journal") moved.location = "file:///etc/passwd";
    if (request.path == "/board/api/v1/games") moved.location = target.url() + "/api/v1/games";
    return moved;
  });
  auto client = clientOf(board.url() + "/board/");
  const BoardPoll day = await(*client, client->day());
  ASSERT_TRUE(day.done()) << day.reason;
  EXPECT_EQ(std::get<BoardDay>(day.result).seed, 9);

  const BoardPoll file = await(*client, client->journal(1));
  ASSERT_TRUE(file.failed());
  EXPECT_EQ(file.reason, "the board sent us to an address that is not http or https");

  const BoardPoll post = await(*client, client->submitGame(kKey, "brickfall-journal 3\n"));
  ASSERT_TRUE(post.failed());
  EXPECT_EQ(post.reason, "the board answered 302");
  ASSERT_EQ(target.requests().size(), 1u);
  EXPECT_EQ(target.requests()[0].path, "/api/v1/day");
}

// With the environment's proxy turned off, an http_proxy that leads nowhere
// changes nothing; with it on (the default), it is used.
TEST(BoardClient, ProxyFromTheEnvironmentIsAChoice) {
  FakeBoard board(always(json(200, R"({"date":"2026-12-18","seed":1,"token":"t"})")));
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(closedPort());
  ::setenv("http_proxy", nowhere.c_str(), 1);
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  auto direct = clientOf(board.url());
  const BoardPoll straight = await(*direct, direct->day());
  BoardClient::Options proxied = quickOptions();
  proxied.proxyFromEnvironment = true;
  auto viaProxy = clientOf(board.url(), proxied);
  const BoardPoll throughProxy = await(*viaProxy, viaProxy->day());
  ::unsetenv("http_proxy");
  EXPECT_TRUE(straight.done()) << straight.reason;
  EXPECT_TRUE(throughProxy.failed());
}

TEST(BoardClient, NamesTokensAndKeysAsTheBoardTakesThem) {
  struct Case {
    std::string_view text;
    bool name, token, key;
  };
  const Case cases[] = {
      {"ada", true, true, false},
      {"  ada  ", true, false, false},
      {"Zoë", true, false, false},
      {"sixteen chars ok", true, false, false},
      {"seventeen chars!!", false, false, false},
      {"", false, false, false},
      {"a\tb", false, false, false},
      {"a\u202eb", false, false, false},
      {"\xc0\xaf", false, false, false},
      {"0123456789abcdef", true, true, true},
      {"AbC-_0123456789xyz=", false, false, true},
      {"AbC-_0123456789xyz", false, true, true},
      {"tok.en~", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(validBoardName(c.text), c.name);
    EXPECT_EQ(validBoardToken(c.text), c.token);
    EXPECT_EQ(validBoardKey(c.text), c.key);
  }
  EXPECT_TRUE(validBoardToken(std::string(200, 'a')));
  EXPECT_FALSE(validBoardToken(std::string(201, 'a')));
}

}  // namespace
}  // namespace bf::test
