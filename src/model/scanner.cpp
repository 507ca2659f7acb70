/*
 * Turns a file or a text in memory into single characters and numbers. fileGet takes a character
 * from the source, rawGet first returns one that was put back, and get folds CR LF into LF; peek
 * holds one character ahead on top of that. The conversions look with peek and take with get, so
 * the character that ends a number is still there for the next call. What a failed conversion has
 * consumed is not put back.
 */
#include "model/scanner.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "model/files.h"

namespace {
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Created once and kept for the whole run, so that reals are read with a decimal point whatever
// locale the program has set.
locale_t cLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}
}  // namespace

CharSource::CharSource(const std::string& name) : fp_(openCaseInput(name)) {}

CharSource CharSource::fromText(const std::string& text) {
  CharSource s;
  s.fromText_ = true;
  s.text_ = text;
  return s;
}

CharSource::CharSource(CharSource&& o) noexcept
    : fp_(o.fp_),
      fromText_(o.fromText_),
      text_(std::move(o.text_)),
      pos_(o.pos_),
      rawPushed_(o.rawPushed_),
      pushed_(o.pushed_),
      converted_(o.converted_),
      failed_(o.failed_) {
  // Leaves the file with the new owner alone; otherwise both destructors would close it.
  o.fp_ = nullptr;
  o.fromText_ = false;
}

CharSource::~CharSource() {
  if (fp_) std::fclose(fp_);
}

int CharSource::fileGet() {
  if (fp_) return std::getc(fp_);
  // Without the cast a byte of 0xFF could come out as -1 and be taken for EOF.
  if (fromText_ && pos_ < text_.size()) return static_cast<unsigned char>(text_[pos_++]);
  return EOF;
}

int CharSource::rawGet() {
  // -2 marks an empty slot, since EOF itself can be a held character in pushed_.
  if (rawPushed_ == -2) return fileGet();
  const int c = rawPushed_;
  rawPushed_ = -2;
  return c;
}

int CharSource::get() {
  if (pushed_ != -2) {
    int c = pushed_;
    pushed_ = -2;
    return c;
  }
  int c = rawGet();
  if (c == '\r') {
    int d = rawGet();
    if (d == '\n') return '\n';
    // A lone CR stays a character of its own; the character after it is
    // read again, so a CR that follows it still folds with its LF.
    if (d != EOF) rawPushed_ = d;
  }
  return c;
}

int CharSource::peek() {
  if (pushed_ == -2) pushed_ = get();
  return pushed_;
}

void CharSource::skipBlanks() {
  while (isBlankOrLineEnd(peek())) get();
}

bool CharSource::readInt(int& value) { return converts(convertInt(value)); }

bool CharSource::readReal(double& value) { return converts(convertReal(value)); }

// Stops at the first character that is no digit: "12.5" gives 12 and leaves ".5". On failure value
// is unchanged, but a sign has been consumed.
bool CharSource::convertInt(int& value) {
  skipBlanks();
  std::string digits;
  int c = peek();
  if (c == '+' || c == '-') {
    digits.push_back(static_cast<char>(get()));
  }
  bool any = false;
  while (isDigit(peek())) {
    digits.push_back(static_cast<char>(get()));
    any = true;
  }
  if (!any) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would be
  // mistaken for a new one.
  errno = 0;
  long long v = std::strtoll(digits.c_str(), nullptr, 10);
  // Out-of-range integers saturate, so range checks report them.
  if (errno == ERANGE || v > INT_MAX) v = v < 0 ? INT_MIN : INT_MAX;
  // Catches values that fit a long long but not an int, such as -3000000000.
  if (v < INT_MIN) v = INT_MIN;
  value = static_cast<int>(v);
  return true;
}

bool CharSource::convertReal(double& value) {
  skipBlanks();
  std::string text;
  if (peek() == '+' || peek() == '-') text.push_back(static_cast<char>(get()));
  bool mantissa = false;
  while (isDigit(peek())) {
    text.push_back(static_cast<char>(get()));
    mantissa = true;
  }
  if (peek() == '.') {
    text.push_back(static_cast<char>(get()));
    while (isDigit(peek())) {
      text.push_back(static_cast<char>(get()));
      mantissa = true;
    }
  }
  // A digit on either side of the point is enough: "5." and ".5" convert, "." does not.
  if (!mantissa) return false;
  if (peek() == 'e' || peek() == 'E') {
    text.push_back(static_cast<char>(get()));
    if (peek() == '+' || peek() == '-') text.push_back(static_cast<char>(get()));
    bool exponent = false;
    while (isDigit(peek())) {
      text.push_back(static_cast<char>(get()));
      exponent = true;
    }
    // "1e" or "1e+" followed by no digit is no complete number.
    if (!exponent) return false;
  }
  errno = 0;
  double v = strtod_l(text.c_str(), nullptr, cLocale());
  // A real too large for a double does not convert.
  if (errno == ERANGE && std::isinf(v)) return false;
  value = v;
  return true;
}

// Stops at the first failure; the values before it have already been stored.
bool CharSource::readInts(int* values, int count) {
  for (int n = 0; n < count; ++n)
    if (!readInt(values[n])) return false;
  return true;
}

bool CharSource::readReals(double* values, int count) {
  for (int n = 0; n < count; ++n)
    if (!readReal(values[n])) return false;
  return true;
}

bool CharSource::readChar(char& value) {
  skipBlanks();
  int c = get();
  if (c == EOF) return false;
  value = static_cast<char>(c);
  return true;
}
