/*
 * Formats the store's results as JSON for the API and as HTML for browsers, without reading the
 * database or keeping any state. JSON is built as a tree and written by one shared function, which
 * replaces broken UTF-8 instead of throwing. HTML is joined from strings, so each text from
 * outside has to pass through escapeHtml at the point where it is added.
 */
#include "board/pages.h"

#include <nlohmann/json.hpp>

#include "board/text.h"

namespace board {
namespace {

// Names are checked UTF-8 when they are taken; a damaged one still prints.
std::string dump(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// Ranked rows and the rows around a player both come from here, so a reader can parse them alike.
nlohmann::json rowJson(const TableRow& r) {
  return {{"rank", r.rank}, {"name", r.name}, {"score", r.score}, {"level", r.level}, {"id", r.id},
          {"unclocked", r.unclocked}};
}

// Kept inline because the Content-Security-Policy sent with HTML pages allows inline styles and no
// other source; a linked stylesheet, script or image would be blocked.
const char* kStyle =
    "body{font-family:sans-serif;background:#10131c;color:#e8e8f0;margin:2em auto;max-width:46em;padding:0 1em}"
    "h1{font-size:1.6em}table{border-collapse:collapse;width:100%}"
    "th,td{padding:.3em .6em;text-align:left;border-bottom:1px solid #2c3040}"
    ".n{text-align:right;font-variant-numeric:tabular-nums}a{color:#8fc4ff}"
    // A name is at most 16 characters, but some characters are very wide.
    "td.name{overflow-wrap:anywhere}"
    ".muted{color:#9098a8;font-size:.9em}nav a{margin-right:.6em}";

}  // namespace

std::string gameJson(const GameInfo& g) {
  nlohmann::json j = {{"id", g.id}, {"state", g.state}, {"name", g.name}, {"unclocked", g.unclocked}};
  j["reason"] = g.reason.empty() ? nlohmann::json(nullptr) : nlohmann::json(g.reason);
  // A queued game has no result yet. Its result keys are still written, as null, so a reader finds
  // them in either state.
  if (g.state == "queued") {
    j["rank"] = nullptr;
    j["score"] = nullptr;
    j["level"] = nullptr;
    j["date"] = nullptr;
  } else {
    j["rank"] = g.rank ? nlohmann::json(*g.rank) : nlohmann::json(nullptr);
    // Left out rather than null when unset; the server fills it in for a ranked game with a date.
    if (g.count) j["count"] = *g.count;
    j["score"] = g.score;
    j["level"] = g.level;
    j["date"] = g.date.empty() ? nlohmann::json(nullptr) : nlohmann::json(g.date);
  }
  return dump(j);
}

std::string dayJson(const std::string& date, std::optional<int64_t> seed, int64_t count,
                    const std::vector<TableRow>& rows, const std::vector<TableRow>& around) {
  nlohmann::json j = {{"date", date}, {"count", count}, {"rows", nlohmann::json::array()},
                      {"around", nlohmann::json::array()}};
  // The key is missing, not null, when the caller withholds the seed.
  if (seed) j["seed"] = *seed;
  for (auto& r : rows) j["rows"].push_back(rowJson(r));
  for (auto& r : around) j["around"].push_back(rowJson(r));
  return dump(j);
}

std::string daysJson(const std::vector<DayCount>& days) {
  nlohmann::json j = {{"days", nlohmann::json::array()}};
  for (auto& d : days) j["days"].push_back({{"date", d.date}, {"count", d.count}});
  return dump(j);
}

// Expects `rows` to be the top of the table and `count` the number of all ranked games, which may
// be larger.
std::string dayPage(const std::string& date, bool today, std::optional<int64_t> seed, int64_t count,
                    const std::vector<TableRow>& rows, const std::vector<DayCount>& days) {
  std::string title = today ? "Brickfall world board: today, " + date : "Brickfall world board: " + date;
  std::string h = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                  "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
                  escapeHtml(title) + "</title><style>" + kStyle + "</style></head><body>\n<h1>" + escapeHtml(title) +
                  "</h1>\n<p class=\"muted\">" + std::to_string(count) + (count == 1 ? " game" : " games") +
                  " ranked";
  if (seed) h += "; the day's seed was " + std::to_string(*seed);
  h += ". Every game here was replayed by the board from its journal.</p>\n";
  if (rows.empty()) {
    h += "<p>No game is ranked yet.</p>\n";
  } else {
    h += "<table><thead><tr><th class=\"n\">#</th><th>Name</th><th class=\"n\">Score</th><th class=\"n\">Level</th>"
         "<th>Journal</th></tr></thead><tbody>\n";
    for (auto& r : rows) {
      h += "<tr><td class=\"n\">" + std::to_string(r.rank) + "</td><td class=\"name\">" + escapeHtml(r.name) +
           "</td><td class=\"n\">" + std::to_string(r.score) + "</td><td class=\"n\">" + std::to_string(r.level) +
           "</td><td><a href=\"/api/v1/games/" + std::to_string(r.id) + "/journal\">game " + std::to_string(r.id) +
           "</a>" + (r.unclocked ? " <span class=\"muted\">(unclocked)</span>" : "") + "</td></tr>\n";
    }
    h += "</tbody></table>\n";
    // With 340 games ranked and 100 rows passed in, the note reads "The first 100 of 340 are
    // shown" and links the longer JSON table.
    if (count > int64_t(rows.size()))
      h += "<p class=\"muted\">The first " + std::to_string(rows.size()) + " of " + std::to_string(count) +
           " are shown (<a href=\"/api/v1/days/" + escapeHtml(date) + "?top=1000\">up to 1000 as JSON</a>).</p>\n";
  }
  std::string others;
  size_t shown = 0;
  for (auto& d : days) {
    // The page's own day is skipped before counting, so up to 30 other days are linked and the
    // 31st ends the loop.
    if (d.date == date) continue;
    if (++shown > 30) break;
    others += "<a href=\"/days/" + escapeHtml(d.date) + "\">" + escapeHtml(d.date) + "</a> ";
  }
  // Put in front even when no other day has games, so a past day's page always links back to the
  // current one.
  if (!today) others = "<a href=\"/\">Today</a> " + others;
  if (!others.empty()) h += "<nav><p class=\"muted\">Other days: " + others + "</p></nav>\n";
  h += "</body></html>\n";
  return h;
}

std::string errorPage(int status, const std::string& message) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + std::to_string(status) +
         "</title><style>" + kStyle + "</style></head><body><h1>" + std::to_string(status) + "</h1><p>" +
         escapeHtml(message) + "</p><p><a href=\"/\">Today's table</a></p></body></html>\n";
}

}  // namespace board
