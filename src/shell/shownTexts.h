// The texts a dialog's fields were filled with. Reading back a text the user
// did not edit would round its setting (a few characters, single precision,
// four or six decimals): such a field keeps the setting's own value.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/pmtypes.h"

class ShownTexts {
 public:
  // Formats the text ("C" locale), puts it into the item and remembers it.
  void setf(pm::Hwnd d, int item, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
  // True when the item holds the text it was filled with.
  bool unedited(pm::Hwnd d, int item) const;
  // The field read by `reader`, or `current` when the user left it as shown.
  template <class T>
  std::optional<T> read(pm::Hwnd d, int item, T current, std::optional<T> (*reader)(pm::Hwnd, int)) const {
    return unedited(d, item) ? std::optional<T>(current) : reader(d, item);
  }

 private:
  std::map<int, std::string> texts_;
};
