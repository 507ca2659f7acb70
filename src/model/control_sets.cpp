// Placeholder: the single-setting data sets of control are being written.
#include "model/control.h"

void setControlDefaults() {}
void readDataSet(CharSource&, int, TextFile&) {}
void readRawField(CharSource& in, char* dest, int count) {
  for (int n = 0; n < count; ++n) {
    int c = in.get();
    dest[n] = c == EOF ? '\0' : static_cast<char>(c);
  }
}
void readTitle(CharSource&, char* dest) { dest[0] = '\0'; }

void inputError(TextFile& log, const char* message, int code) {
  log.printf("%s", message);
  log.closeAndExit(code);
}
