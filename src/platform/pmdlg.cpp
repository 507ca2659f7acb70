/*
 * Keeps dialog contents in a DialogModel behind a window handle, so they can be filled and read
 * without a GUI. WinLoadDlg builds the model from a template, and the item functions then look it
 * up by handle and work on it under its mutex. A running GUI is told of changes through the
 * bridge, while modal runs go to the installed DialogRunner. The test namespace supplies a
 * scripted runner and a message box recorder that answer in place of a user.
 */
#include "platform/pmdlg.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/pminternal.h"
#include "platform/pmtest.h"

namespace pm {

namespace {

// Not owned here: whoever installs a runner must keep it alive until it is replaced.
std::atomic<DialogRunner*> runner{nullptr};

// Runs the change on the item under the dialog's lock; tells the GUI when
// it changed what a shown dialog shows.
template <class F>
bool change(Hwnd dialog, int item, F&& f) {
  auto d = dialogOf(dialog);
  if (!d) return false;
  {
    std::lock_guard<std::mutex> hold(d->m);
    DialogItemState* s = d->find(item);
    if (!s || !f(*s)) return false;
  }
  // Called after the lock is released, because a GUI that reads the items back on this thread
  // would otherwise block on the same mutex.
  if (GuiBridge* g = gui()) g->dialogChanged(dialog);
  return true;
}

// Returns a copy made under the lock, or `none` when the dialog or the item does not exist.
template <class F>
auto query(Hwnd dialog, int item, F&& f, decltype(f(std::declval<DialogItemState&>())) none) {
  auto d = dialogOf(dialog);
  if (!d) return none;
  std::lock_guard<std::mutex> hold(d->m);
  DialogItemState* s = d->find(item);
  return s ? f(*s) : none;
}

}  // namespace

// Null also for handles of other window kinds. The shared pointer keeps the model alive for the
// caller even if the window is destroyed meanwhile.
std::shared_ptr<DialogModel> dialogOf(Hwnd h) {
  WindowPtr w = findWindow(h);
  return w && w->kind == WindowRecord::DialogWindow ? w->dialog : nullptr;
}

Hwnd WinLoadDlg(Hwnd, Hwnd owner, int resId) {
  auto t = findDialog(resId);
  if (!t) return NULLHANDLE;
  auto model = std::make_shared<DialogModel>();
  model->tmpl = t;
  model->owner = owner;
  int group = -1;
  for (const DialogItem& item : t->items) {
    DialogItemState s;
    s.item = item;
    s.text = item.kind == DialogItem::Control ? std::string() : item.text;
    s.enabled = !item.disabled;
    if (item.kind == DialogItem::Radio) {
      // A radio flagged as group start opens a new group, and the first radio opens one even
      // without the flag: flags 0,0,1,0 give groups 0,0,1,1.
      if (item.group || group < 0) ++group;
      s.group = group;
    }
    model->items.push_back(s);
  }
  auto w = std::make_shared<WindowRecord>();
  w->kind = WindowRecord::DialogWindow;
  w->title = t->title;
  w->dialog = model;
  w->thread = std::this_thread::get_id();
  Hwnd h = registerWindow(w);
  // The handle exists only after registration; a dialog serves as its own frame and client.
  w->frame = w->client = h;
  if (t->visible)
    if (GuiBridge* g = gui()) g->createDialog(h);
  createDialogControls(h);
  return h;
}

int WinProcessDlg(Hwnd dialog) {
  auto d = dialogOf(dialog);
  DialogRunner* r = runner.load();
  // With no runner installed, a modal dialog counts as cancelled instead of waiting.
  if (!d || !r) return DID_CANCEL;
  return r->run(dialog, d->owner);
}

int WinDlgBox(Hwnd parent, Hwnd owner, int resId) {
  Hwnd d = WinLoadDlg(parent, owner, resId);
  if (!d) return DID_CANCEL;
  int result = WinProcessDlg(d);
  // The item values go with the window, so callers that need them must load, process and destroy
  // in separate steps.
  WinDestroyWindow(d);
  return result;
}

bool WinSetDlgItemText(Hwnd dialog, int item, const char* text) {
  std::string t = text ? text : "";
  return change(dialog, item, [&](DialogItemState& s) {
    s.text = t;
    return true;
  });
}

std::string dialogItemText(Hwnd dialog, int item) {
  return query(dialog, item, [](DialogItemState& s) { return s.text; }, std::string());
}

long WinQueryDlgItemText(Hwnd dialog, int item, long size, char* buffer) {
  if (!buffer || size <= 0) return 0;
  std::string t = dialogItemText(dialog, item);
  // Longer text is cut without notice: "12.345" with size 5 gives "12.3" and returns 4.
  std::size_t n = std::min<std::size_t>(t.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, t.data(), n);
  buffer[n] = '\0';
  return static_cast<long>(n);
}

bool WinSetDlgItemShort(Hwnd dialog, int item, int value, bool isSigned) {
  // Wraps to 16 bits first: 40000 shows as -25536 when signed, and -1 as 65535 when unsigned.
  int shown = isSigned ? static_cast<short>(value) : static_cast<unsigned short>(value);
  return WinSetDlgItemText(dialog, item, std::to_string(shown).c_str());
}

bool WinQueryDlgItemShort(Hwnd dialog, int item, short* result, bool isSigned) {
  if (!result || !dialogOf(dialog)) return false;
  std::string t = dialogItemText(dialog, item);
  const char* p = t.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '\0') return false;
  char* end = nullptr;
  long v = std::strtol(p, &end, 10);
  if (end == p) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  // Numbers too large for strtol come back as its limits and fail this range check too.
  long low = isSigned ? SHRT_MIN : 0, high = isSigned ? SHRT_MAX : USHRT_MAX;
  if (v < low || v > high) return false;
  *result = static_cast<short>(v);
  return true;
}

// Leaves the other radios of the group as they are, unlike selectRadio.
bool WinCheckButton(Hwnd dialog, int item, int state) {
  return change(dialog, item, [&](DialogItemState& s) {
    if (s.item.kind != DialogItem::CheckBox && s.item.kind != DialogItem::Radio) return false;
    s.check = state;
    return true;
  });
}

int WinQueryButtonCheckstate(Hwnd dialog, int item) {
  return query(dialog, item, [](DialogItemState& s) { return s.check; }, 0);
}

bool WinEnableControl(Hwnd dialog, int item, bool enable) {
  return change(dialog, item, [&](DialogItemState& s) {
    s.enabled = enable;
    return true;
  });
}

bool WinIsControlEnabled(Hwnd dialog, int item) {
  return query(dialog, item, [](DialogItemState& s) { return s.enabled; }, false);
}

bool selectRadio(Hwnd dialog, int item) {
  auto d = dialogOf(dialog);
  if (!d) return false;
  {
    std::lock_guard<std::mutex> hold(d->m);
    DialogItemState* s = d->find(item);
    if (!s || s->item.kind != DialogItem::Radio) return false;
    for (auto& other : d->items)
      if (other.group == s->group) other.check = 0;
    // Set after the loop, which also clears the chosen button as a member of its own group.
    s->check = 1;
  }
  if (GuiBridge* g = gui()) g->dialogChanged(dialog);
  return true;
}

int dialogResourceId(Hwnd dialog) {
  auto d = dialogOf(dialog);
  return d ? d->tmpl->id : 0;
}

DialogRunner* setDialogRunner(DialogRunner* r) { return runner.exchange(r); }
DialogRunner* dialogRunner() { return runner.load(); }

namespace test {

void ScriptedDialogRunner::push(Script script) {
  std::lock_guard<std::mutex> hold(m_);
  scripts_.push_back(std::move(script));
}

void ScriptedDialogRunner::pushValues(std::vector<std::pair<int, std::string>> texts, int button) {
  push([texts = std::move(texts), button](Hwnd dialog) {
    for (const auto& [id, text] : texts) WinSetDlgItemText(dialog, id, text.c_str());
    return button;
  });
}

int ScriptedDialogRunner::run(Hwnd dialog, Hwnd) {
  Run record;
  record.resId = dialogResourceId(dialog);
  if (auto d = dialogOf(dialog)) {
    std::lock_guard<std::mutex> hold(d->m);
    // Records the texts as loaded, before the script changes them.
    for (const auto& s : d->items) record.shown[s.item.id] = s.text;
  }
  Script script;
  {
    std::lock_guard<std::mutex> hold(m_);
    if (!scripts_.empty()) {
      script = std::move(scripts_.front());
      scripts_.erase(scripts_.begin());
    }
  }
  // Runs with neither mutex held, since scripts set item texts and may open further dialogs. Such
  // a nested run is recorded before the outer one. An empty queue cancels.
  record.button = script ? script(dialog) : DID_CANCEL;
  std::lock_guard<std::mutex> hold(m_);
  runs_.push_back(record);
  return record.button;
}

std::vector<ScriptedDialogRunner::Run> ScriptedDialogRunner::runs() {
  std::lock_guard<std::mutex> hold(m_);
  return runs_;
}

unsigned MessageBoxRecorder::show(const MessageBoxRequest& request) {
  std::lock_guard<std::mutex> hold(m_);
  boxes_.push_back(request);
  if (!answers_.empty()) {
    const unsigned answer = answers_.front();
    answers_.erase(answers_.begin());
    return answer;
  }
  // Without a queued answer, yes/no boxes get No and others OK.
  return (request.style & MB_YESNO) ? MBID_NO : MBID_OK;
}

void MessageBoxRecorder::pushAnswer(unsigned answer) {
  std::lock_guard<std::mutex> hold(m_);
  answers_.push_back(answer);
}

std::vector<MessageBoxRequest> MessageBoxRecorder::boxes() {
  std::lock_guard<std::mutex> hold(m_);
  return boxes_;
}

}  // namespace test

}  // namespace pm
