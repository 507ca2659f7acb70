// Reading the data sets of `control`.
//
// kread drives the two passes; these routines read one data set each, from
// the character after its letter. A rejected value is logged in the log that
// kread holds open, which is then closed, and the program ends (exit 1 unless
// the data set says otherwise). A record whose numbers do not all convert is
// skipped whole and stores nothing; scanning goes on at the character that
// stopped the conversion.
#pragma once

#include "model/files.h"
#include "model/scanner.h"

// Sets every default of the single-setting data sets (at the start of a read).
void setControlDefaults();
// Resets the counters and first records of the case tables.
void resetCaseTables();

// First pass: reads the data set whose letter (F G H I K N P S T W) was just
// taken from `in`. Letters of no data set, and numbers of no data set, read
// nothing more.
void readDataSet(CharSource& in, int letter, TextFile& log);

// The table data sets: G 7, G 8, G 10 to G 14, H 1 to H 4, W 4, W 6, W 7
// (`number` already read), and N, S and I (`number` unused).
void readTableRecord(CharSource& in, int letter, int number, TextFile& log);

// Logs one line naming the data set when a value of it did not convert, so
// that it was skipped (conversions counted by the scanner since
// startValues()). `numbered`: the data set has a number (F 8, W 5); without
// one (I, N, S, B) a first value that does not convert starts no data set.
void noteSkipped(CharSource& in, TextFile& log, const char* dataSet, bool numbered);

// Raw fields, shared by both passes so that the second steps over exactly the
// characters the first took: `count` characters as they stand (F 2, F 7),
// ending at the line end, with the rest of the field blank; and the title
// (T). `dest` receives them (a scratch buffer in the second pass).
void readRawField(CharSource& in, char* dest, int count);
void readTitle(CharSource& in, char* dest);

// Second-pass data sets (they need the arrays).
void readB(CharSource& in, TextFile& log);
void readW5(CharSource& in, TextFile& log);

// After the first pass: the bed-sample fractions must add up to 1 (exit -4).
void checkSampleSums(TextFile& log);
// Checks every G 7 record; sets IONo to -10 when any rule failed.
void checkIO();
// After the G 7 records passed: a G 13 box over cells through whose outer
// faces the flow enters or leaves is refused (exit 1).
void checkBlockedBoxes(TextFile& log);

// Inclusive range test of a value read from control. Limits derived from the
// grid sizes may be given in 64 bits (size + 4 must not overflow: the sizes
// come from the file).
template <typename T, typename Lo, typename Hi>
bool within(T value, Lo lo, Hi hi) {
  return value >= lo && value <= hi;
}

// Ends the program with a data set's message: logs it, closes the log, exits.
[[noreturn]] void inputError(TextFile& log, const char* message, int code = 1);
