/*
 * Turns resource text into menu and dialog templates and hands them out by id. A Parser reads the
 * text line by line: each line becomes tokens, and the block that is open decides which statement
 * method gets them. Finished sets are copied into one process-wide Store, which the built-in texts
 * fill on the first lookup or addition. The public find and add functions take the Store's mutex
 * before they call loaded() or addLocked(), neither of which locks by itself. Lookups return
 * shared pointers to const templates, so a caller can keep one after the lock is released.
 */
#include "platform/pmres.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "model/fatal.h"

namespace pm {

// The built-in resource files (generated from resources/*.txt at build time).
struct EmbeddedResource {
  // Used as the source in error messages, while text goes to the parser as a zero-terminated
  // string.
  const char* name;
  const char* text;
};
extern const EmbeddedResource embeddedResources[];
extern const int embeddedResourceCount;

namespace {

// text is filled for numbers too, so error messages can quote the token as written; number counts
// only when kind is Number.
struct Token {
  enum Kind { Word, Number, String } kind = Word;
  std::string text;
  long number = 0;
};

// Splits a line into words, whole numbers and "quoted strings" (with the
// escapes backslash-quote, backslash-backslash and backslash-n). False on an
// unterminated string.
bool tokenize(const std::string& line, std::vector<Token>& out, std::string& why) {
  out.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      // A comment starts only where a token could start: "a #b" gives the word a, but "a#b" is one
      // word, as the word loop below does not stop at #.
      break;
    } else if (c == '"') {
      Token t;
      t.kind = Token::String;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\' && i < line.size()) {
          char e = line[i++];
          // After a backslash any character but n stands for itself, so \" does not close the
          // string and \t gives a plain t.
          t.text += e == 'n' ? '\n' : e;
        } else {
          t.text += d;
        }
      }
      if (!closed) {
        why = "unterminated string";
        return false;
      }
      out.push_back(t);
    } else {
      // A quote also ends a word, so ITEM"x" gives two tokens.
      Token t;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"') t.text += line[i++];
      char* end = nullptr;
      long v = std::strtol(t.text.c_str(), &end, 10);
      // A number must use up the whole word: "-12" is a Number, "12a" and a lone "-" stay Words.
      if (end && *end == '\0' && !t.text.empty()) {
        t.kind = Token::Number;
        t.number = v;
      }
      out.push_back(t);
    }
  }
  return true;
}

// Holds the block that is open: a stack of item lists for a menu, or one dialog pointer. At most
// one of the two is in use, since MENU and DIALOG are recognised only when neither is open.
class Parser {
 public:
  Parser(const std::string& source, ResourceSet& into) : source_(source), into_(into) {}

  bool run(const std::string& text, std::string& error) {
    std::size_t start = 0;
    // With <=, a text ending in a newline gives one last empty line. "A\n" has size 2: start goes
    // 0, 2, 3 and the loop ends; substr at the text's size is still valid.
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      ++line_;
      std::vector<Token> t;
      std::string why;
      // Blank and comment lines give no tokens and are skipped here, so the statement methods may
      // read t[0] unchecked.
      if (!tokenize(text.substr(start, end - start), t, why) || !(t.empty() || statement(t, why))) {
        error = source_ + ":" + std::to_string(line_) + ": " + why;
        return false;
      }
      start = end + 1;
    }
    if (!menus_.empty() || dialog_) {
      error = source_ + ": END missing at the end";
      return false;
    }
    return true;
  }

 private:
  // Keywords match in exact case and only unquoted: the string "END" closes nothing.
  static bool is(const Token& t, const char* word) { return t.kind == Token::Word && t.text == word; }

  bool idAndText(const std::vector<Token>& t, std::size_t need, std::string& why) {
    // The size test comes first, as it guards t[1] and t[2]; need must therefore be at least 3.
    if (t.size() < need || t[1].kind != Token::Number || t[2].kind != Token::String) {
      why = t[0].text + " needs an id and a quoted text";
      return false;
    }
    return true;
  }

  bool box(const std::vector<Token>& t, std::size_t at, int& x, int& y, int& cx, int& cy, std::string& why) {
    // at is the index of x. In DIALOG 5 "Title" 10 20 200 100 VISIBLE the box takes tokens 3 to 6,
    // and options start at 7.
    if (t.size() < at + 4) {
      why = t[0].text + " needs a position and a size";
      return false;
    }
    int* v[4] = {&x, &y, &cx, &cy};
    for (int k = 0; k < 4; ++k) {
      if (t[at + k].kind != Token::Number) {
        why = t[0].text + ": position and size must be whole numbers";
        return false;
      }
      *v[k] = static_cast<int>(t[at + k].number);
    }
    return true;
  }

  bool statement(const std::vector<Token>& t, std::string& why) {
    if (dialog_) return dialogLine(t, why);
    if (!menus_.empty()) return menuLine(t, why);
    if (is(t[0], "MENU")) {
      if (t.size() != 2 || t[1].kind != Token::Number) {
        why = "MENU needs an id";
        return false;
      }
      into_.menus.push_back(MenuTemplate{static_cast<int>(t[1].number), {}});
      // The pointer stays valid while the menu is open, because no other menu can be added to the
      // set until its END.
      menus_.push_back(&into_.menus.back().items);
      return true;
    }
    if (is(t[0], "DIALOG")) {
      if (!idAndText(t, 3, why)) return false;
      DialogTemplate d;
      d.id = static_cast<int>(t[1].number);
      d.title = t[2].text;
      if (!box(t, 3, d.x, d.y, d.cx, d.cy, why)) return false;
      for (std::size_t k = 7; k < t.size(); ++k) {
        if (is(t[k], "VISIBLE")) d.visible = true;
        else if (is(t[k], "TITLEBAR")) d.titleBar = true;
        else if (is(t[k], "SYSMENU")) d.sysMenu = true;
        else if (is(t[k], "BORDER")) d.border = true;
        else {
          why = "unknown dialog option " + t[k].text;
          return false;
        }
      }
      into_.dialogs.push_back(d);
      dialog_ = &into_.dialogs.back();
      return true;
    }
    why = "MENU or DIALOG expected, not " + t[0].text;
    return false;
  }

  bool menuLine(const std::vector<Token>& t, std::string& why) {
    std::vector<MenuItem>& items = *menus_.back();
    if (is(t[0], "END")) {
      // Closes the innermost level only: a menu with one submenu open needs two ENDs, the last of
      // which empties the stack and allows MENU or DIALOG again.
      menus_.pop_back();
      return true;
    }
    if (is(t[0], "SEPARATOR")) {
      MenuItem m;
      m.separator = true;
      items.push_back(m);
      return true;
    }
    if (is(t[0], "ITEM") || is(t[0], "SUBMENU")) {
      if (!idAndText(t, 3, why)) return false;
      if (t.size() != 3) {
        why = t[0].text + " takes an id and a text only";
        return false;
      }
      items.push_back(MenuItem{static_cast<int>(t[1].number), t[2].text, false, {}});
      // From here lines go to the children until END. The parent list does not grow meanwhile, so
      // it cannot reallocate and move the children list pointed to.
      if (is(t[0], "SUBMENU")) menus_.push_back(&items.back().children);
      return true;
    }
    why = "ITEM, SUBMENU, SEPARATOR or END expected, not " + t[0].text;
    return false;
  }

  bool dialogLine(const std::vector<Token>& t, std::string& why) {
    if (is(t[0], "END")) {
      dialog_ = nullptr;
      return true;
    }
    static const std::map<std::string, DialogItem::Kind> kinds = {
        {"STATIC", DialogItem::Static},     {"ENTRY", DialogItem::Entry},   {"CHECKBOX", DialogItem::CheckBox},
        {"RADIO", DialogItem::Radio},       {"BUTTON", DialogItem::Button}, {"GROUPBOX", DialogItem::GroupBox},
        {"CONTROL", DialogItem::Control}};
    // Strings and numbers go straight to the error, so a quoted "STATIC" does not start an item.
    auto kind = t[0].kind == Token::Word ? kinds.find(t[0].text) : kinds.end();
    if (kind == kinds.end()) {
      why = "dialog item kind or END expected, not " + t[0].text;
      return false;
    }
    if (!idAndText(t, 3, why)) return false;
    DialogItem item;
    item.kind = kind->second;
    item.id = static_cast<int>(t[1].number);
    item.text = t[2].text;
    if (!box(t, 3, item.x, item.y, item.cx, item.cy, why)) return false;
    for (std::size_t k = 7; k < t.size(); ++k) {
      if (is(t[k], "LEFT")) item.align = DialogItem::Left;
      else if (is(t[k], "CENTER")) item.align = DialogItem::Center;
      else if (is(t[k], "RIGHT")) item.align = DialogItem::Right;
      else if (is(t[k], "DISABLED")) item.disabled = true;
      else if (is(t[k], "GROUP")) item.group = true;
      else if (is(t[k], "DEFAULT")) item.defaultButton = true;
      else if (is(t[k], "WORDBREAK")) item.wordBreak = true;
      else if (is(t[k], "LIMIT") && k + 1 < t.size() && t[k + 1].kind == Token::Number && t[k + 1].number > 0) {
        // Steps over the number as well, so the loop does not take it for an option. LIMIT without
        // a positive number after it ends in the error below.
        item.limit = static_cast<int>(t[++k].number);
      } else {
        why = "unknown item option " + t[k].text;
        return false;
      }
    }
    // The item is added only once its whole line is accepted; a bad line leaves no half-filled
    // item in the dialog.
    dialog_->items.push_back(item);
    return true;
  }

  std::string source_;
  // A reference to the caller's set, filled as parsing goes on; the set must outlive the parser.
  ResourceSet& into_;
  int line_ = 0;
  std::vector<std::vector<MenuItem>*> menus_;  // open menus, innermost last
  DialogTemplate* dialog_ = nullptr;
};

// m guards the flag and both maps. Replacing an entry swaps the pointer in the map, and holders of
// the old template keep it alive.
struct Store {
  std::mutex m;
  bool loaded = false;
  std::map<int, std::shared_ptr<const MenuTemplate>> menus;
  std::map<int, std::shared_ptr<const DialogTemplate>> dialogs;
};
// Created on first use and never deleted, so it can still be used while static objects are being
// destroyed at exit.
Store& store() {
  static Store* s = new Store;
  return *s;
}

// Built-in resources may not give an id twice; a test's replace them.
bool addLocked(Store& s, const std::string& text, const std::string& source, bool unique, std::string& error) {
  ResourceSet set;
  // The whole text is parsed before anything is stored, so a syntax error leaves the store as it
  // was. Without unique nothing after this can fail, and of two equal ids in one text the later
  // wins.
  if (!parseResources(text, source, set, error)) return false;
  for (auto& m : set.menus) {
    if (unique && s.menus.count(m.id)) {
      error = source + ": menu " + std::to_string(m.id) + " given twice";
      return false;
    }
    s.menus[m.id] = std::make_shared<const MenuTemplate>(m);
  }
  for (auto& d : set.dialogs) {
    if (unique && s.dialogs.count(d.id)) {
      error = source + ": dialog " + std::to_string(d.id) + " given twice";
      return false;
    }
    s.dialogs[d.id] = std::make_shared<const DialogTemplate>(d);
  }
  return true;
}

// The caller must hold s.m. The mutex is not recursive, so locking it here would be an error.
Store& loaded() {
  Store& s = store();
  if (!s.loaded) {
    s.loaded = true;
    for (int k = 0; k < embeddedResourceCount; ++k) {
      std::string error;
      if (!addLocked(s, embeddedResources[k].text, embeddedResources[k].name, true, error)) {
        std::fprintf(stderr, "resources: %s\n", error.c_str());
        fatal_exit(-5);
      }
    }
  }
  return s;
}

}  // namespace

bool parseResources(const std::string& text, const std::string& source, ResourceSet& into, std::string& error) {
  // A new Parser for each text: line numbers start at 1 again, and a block cannot run on from one
  // text into the next.
  Parser p(source, into);
  return p.run(text, error);
}

std::shared_ptr<const MenuTemplate> findMenu(int id) {
  Store& s = store();
  std::lock_guard<std::mutex> hold(s.m);
  // loaded() returns the same Store as s, so the iterator may be compared with the end of s.menus.
  auto it = loaded().menus.find(id);
  return it == s.menus.end() ? nullptr : it->second;
}

std::shared_ptr<const DialogTemplate> findDialog(int id) {
  Store& s = store();
  std::lock_guard<std::mutex> hold(s.m);
  auto it = loaded().dialogs.find(id);
  return it == s.dialogs.end() ? nullptr : it->second;
}

bool addResources(const std::string& text, std::string& error) {
  Store& s = store();
  std::lock_guard<std::mutex> hold(s.m);
  // loaded() puts the built-in resources in first. If they came after, an id already added here
  // would count as given twice and end the program.
  return addLocked(loaded(), text, "test resources", false, error);
}

}  // namespace pm
