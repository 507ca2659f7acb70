// Drawing into a retained segment without a window.
#pragma once

#include "platform/pmgpi.h"

namespace pm::test {

// Draws into segment 1 of a fresh presentation space and hands back its list.
template <class Draw>
DisplayList drawn(Draw draw) {
  Hps ps = GpiCreatePS(nullptr, nullptr, PU_LOENGLISH, false);
  GpiSetDrawingMode(ps, DM_RETAIN);
  GpiOpenSegment(ps, 1);
  draw(ps);
  GpiCloseSegment(ps);
  DisplayList list = *picture::segment(ps, 1)->list;
  GpiDestroyPS(ps);
  return list;
}

}  // namespace pm::test
