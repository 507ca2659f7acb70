#include "model/kread.h"
void kread() {}
bool scanG1() { return false; }
