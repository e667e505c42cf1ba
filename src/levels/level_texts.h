// The built-in level texts: the frame row texts T1..T6, the seven frames and
// the twenty motifs 3..22, as rows of digit characters (space = empty cell).
#pragma once

#include <string_view>

namespace bf {

// Kind of one level-text character: '1'..'7' give 1..7, a space gives 0.
int kindOfChar(char c);

// Field row texts (20 characters) of frame 1..7 for field rows 1, 2, ...;
// frameRowCount(n) rows in all. Frames outside 1..7 have no rows.
int frameRowCount(int frame);
std::string_view frameRow(int frame, int index);

// Row r (0..6) of motif 3..22, 12 characters.
std::string_view motifRow(int motif, int row);

}  // namespace bf
