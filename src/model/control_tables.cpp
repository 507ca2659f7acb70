// Placeholder: the table data sets of control are being written.
#include "model/control.h"

void resetCaseTables() {}
void readTableRecord(CharSource&, int, int, TextFile&) {}
void readB(CharSource&, TextFile&) {}
void readW5(CharSource&, TextFile&) {}
void checkSampleSums(TextFile&) {}
void checkIO() {}
