// Drawing into a retained segment without a window.
#pragma once

#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <atomic>
#include <string>

#include "platform/pmgpi.h"
#include "platform/pmgui.h"
#include "platform/pmtest.h"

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

// Runs `save` (a window's Save command) and waits until the GUI has written
// the metafile. True when the write succeeded.
template <class Save>
bool savedPicture(Save save) {
  std::atomic<bool> done{false}, ok{false};
  onMetafileSaved([&](const std::string&, bool written) {
    ok = written;
    done = true;
  });
  save();
  const bool finished = processEventsUntil([&] { return done.load(); });
  onMetafileSaved(nullptr);
  return finished && ok;
}

// A saved picture as Qt's SVG renderer draws it on its page of 980 by 680
// pels, one page unit to a pel, on white; a null image when the file is no
// SVG the renderer takes.
inline QImage savedPage(const std::string& path) {
  QSvgRenderer svg(QString::fromStdString(path));
  if (!svg.isValid()) return {};
  QImage page(980, 680, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter p(&page);
  svg.render(&p);
  return page;
}

}  // namespace pm::test
