// Menus and dialog templates, kept as data in the resources folder and built
// into the program (see resources/README.md for the format).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace pm {

// A menu: the bar's items; an item with children is a submenu. "~" marks
// the mnemonic letter.
struct MenuItem {
  int id = 0;
  std::string text;
  bool separator = false;
  std::vector<MenuItem> children;
};
struct MenuTemplate {
  int id = 0;
  std::vector<MenuItem> items;
};

// Dialog items; positions and sizes in dialog units, origin at the lower
// left corner of the dialog.
struct DialogItem {
  enum Kind { Static, Entry, CheckBox, Radio, Button, GroupBox, Control };
  Kind kind = Static;
  int id = 0;
  std::string text;    // Control: the window class
  int x = 0, y = 0, cx = 0, cy = 0;
  enum Align { Left, Center, Right } align = Left;
  bool disabled = false;
  bool group = false;        // Radio: starts a new group of radio buttons
  bool defaultButton = false;
  bool wordBreak = false;    // Static: a text wider than the item goes on over its next lines
  int limit = 32;            // Entry: text limit in characters
};
struct DialogTemplate {
  int id = 0;
  std::string title;
  int x = 0, y = 0, cx = 0, cy = 0;
  bool visible = false;     // shown as soon as it is loaded (modeless)
  bool titleBar = false, sysMenu = false, border = false;
  std::vector<DialogItem> items;
};

struct ResourceSet {
  std::vector<MenuTemplate> menus;
  std::vector<DialogTemplate> dialogs;
};

// Parses resource text into the set. False, with a message naming the source
// and the line, at the first error (the set keeps what came before it).
bool parseResources(const std::string& text, const std::string& source, ResourceSet& into, std::string& error);

// The program's resources, parsed on first use from the built-in files; an
// error there is a fault of the program and ends it (-5). Null when the id
// is not there.
std::shared_ptr<const MenuTemplate> findMenu(int id);
std::shared_ptr<const DialogTemplate> findDialog(int id);

// Tests: adds resources of their own (an id already present is replaced).
bool addResources(const std::string& text, std::string& error);

}  // namespace pm
