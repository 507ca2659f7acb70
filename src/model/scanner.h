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

 private:
  CharSource() = default;
  int rawGet();
  FILE* fp_ = nullptr;
  bool fromText_ = false;
  std::string text_;
  std::size_t pos_ = 0;
  int pushed_ = -2;  // -2: nothing pushed back
};

inline bool isBlankOrLineEnd(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
