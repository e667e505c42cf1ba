// The board's answers as text: the JSON of the API and the HTML pages.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board/store.h"

namespace board {

std::string gameJson(const GameInfo& game);
std::string dayJson(const std::string& date, std::optional<int64_t> seed, int64_t count,
                    const std::vector<TableRow>& rows, const std::vector<TableRow>& around);
std::string daysJson(const std::vector<DayCount>& days);

// A day's table as a page: plain HTML and CSS, every outside string escaped,
// each row linking its journal. `today` says whether it is the current day.
std::string dayPage(const std::string& date, bool today, std::optional<int64_t> seed, int64_t count,
                    const std::vector<TableRow>& rows, const std::vector<DayCount>& days);
std::string errorPage(int status, const std::string& message);

}  // namespace board
