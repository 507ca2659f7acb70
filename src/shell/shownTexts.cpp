/*
 * Fills dialog items with formatted text and keeps the latest copy for each item number, so a
 * later read can tell untouched fields from edited ones.
 */
#include "shell/shownTexts.h"

#include <cstdarg>

#include "model/files.h"
#include "platform/pmdlg.h"

void ShownTexts::setf(pm::Hwnd d, int item, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const std::string text = vcformat(fmt, args);
  va_end(args);
  pm::WinSetDlgItemText(d, item, text.c_str());
  texts_[item] = text;
}

bool ShownTexts::unedited(pm::Hwnd d, int item) const {
  auto it = texts_.find(item);
  return it != texts_.end() && pm::dialogItemText(d, item) == it->second;
}
