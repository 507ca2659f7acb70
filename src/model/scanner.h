// Character-by-character reading of the case's input files.
//
// CR LF is folded into one line end, as the readers count it as one
// character. Values are read free-format with one character of look-ahead:
// blanks and line ends before a value are skipped; an integer is an optionally
// signed run of digits, a real an optionally signed decimal number with an
// optional exponent. A conversion takes the longest run of characters that
// begins a number of its kind; when that run is no complete number the value
// does not convert. Either way scanning goes on at the character that stopped
// the conversion, which is not consumed.
#pragma once

#include <cstdio>
#include <string>

class CharSource {
 public:
  // Opens an input file of the case folder (name matched without regard to case).
  explicit CharSource(const std::string& name);
  // Reads from a string (tests, in-memory text).
  static CharSource fromText(const std::string& text);
  ~CharSource();
  CharSource(CharSource&& other) noexcept;
  CharSource(const CharSource&) = delete;
  CharSource& operator=(const CharSource&) = delete;
  CharSource& operator=(CharSource&&) = delete;

  bool ok() const { return fp_ != nullptr || fromText_; }
  // The next character (EOF at the end); CR LF comes as one '\n'.
  int get();
  int peek();
  bool atEnd() { return peek() == EOF; }

  // Free-format values; false when the value does not convert (target unchanged).
  bool readInt(int& value);
  bool readReal(double& value);
  // `count` values in a row; false at the first that does not convert.
  bool readInts(int* values, int count);
  bool readReals(double* values, int count);
  // The next character that is not a blank or line end.
  bool readChar(char& value);
  void skipBlanks();

  // Bookkeeping of the value conversions since the last call of
  // startValues(): how many converted, and whether one did not.
  void startValues() {
    converted_ = 0;
    failed_ = false;
  }
  int valuesConverted() const { return converted_; }
  bool conversionFailed() const { return failed_; }

 private:
  CharSource() = default;
  int fileGet();
  int rawGet();
  bool convertInt(int& value);
  bool convertReal(double& value);
  bool converts(bool ok) {
    if (ok)
      ++converted_;
    else
      failed_ = true;
    return ok;
  }
  FILE* fp_ = nullptr;
  bool fromText_ = false;
  std::string text_;
  std::size_t pos_ = 0;
  int rawPushed_ = -2;  // a character of the file read ahead; -2: none
  int pushed_ = -2;     // the character peek() looked at; -2: none
  int converted_ = 0;
  bool failed_ = false;
};

inline bool isBlankOrLineEnd(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
