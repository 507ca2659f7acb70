// The GUI thread's side: frame windows with menus and picture views, dialogs
// built from templates, message boxes and metafile writing.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/pmgui.h"
#include "platform/pminternal.h"
#include "platform/pmsvg.h"

namespace pm {

namespace {

// Widgets of the live handles: frames and dialogs. GUI thread only.
std::map<std::uint32_t, QPointer<QWidget>>& widgets() {
  // The map is allocated once and not freed, so no static destructor touches it while the process
  // ends. Each value is a QPointer, which turns null when Qt deletes the widget; a found entry can
  // therefore still hold null, and lookups test both.
  static auto* w = new std::map<std::uint32_t, QPointer<QWidget>>;
  return *w;
}

// Turns the '~' that marks a mnemonic into Qt's '&', and doubles a literal '&' so that Qt shows
// it: "~Save & exit" becomes "&Save && exit".
QString menuText(const std::string& text) {
  QString s;
  for (char c : text) {
    if (c == '~') s += '&';
    else if (c == '&') s += "&&";
    else s += QChar::fromLatin1(c);
  }
  return s;
}

// The font a text of the picture is drawn with, as a saved picture names it:
// the face the screen matched and its size in pels, the saved picture's
// units; a typewriter face is monospace whatever face stood in for it.
SvgFont screenFont(const QFont& font) {
  QFontInfo info(font);
  return {info.family().toStdString(), static_cast<double>(info.pixelSize()),
          info.fixedPitch() || font.styleHint() == QFont::TypeWriter};
}

// The picture of a client window: the frame the window thread published
// last, drawn again on every exposure or resize without asking the thread.
class PictureView : public QWidget {
 public:
  explicit PictureView(Hwnd client) : client_(client) {
    // Qt need not clear the background first, because renderFrame fills the whole rectangle with
    // white before it draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
  }
  QSize sizeHint() const override { return QSize(980, 680); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Before the first picture is published there is no frame, and an empty Frame is drawn in its
    // place, which leaves the plain white ground.
    FramePtr frame = shownFrame(client_);
    renderFrame(p, frame ? *frame : Frame{}, width(), height());
  }
  void mousePressEvent(QMouseEvent* e) override { button(e, WM_BUTTON1DOWN); }
  void mouseReleaseEvent(QMouseEvent* e) override { button(e, WM_BUTTON1UP); }
  void resizeEvent(QResizeEvent*) override {
    WindowPtr w = clientOf(client_);
    if (!w) return;
    bool changed = w->width.exchange(width()) != width();
    // The exchange stands to the left of the || so that the new height is stored even when the
    // width has already changed; the other way round, short-circuiting would skip it.
    changed = w->height.exchange(height()) != height() || changed;
    if (changed && (w->classStyle & CS_SIZEREDRAW)) WinInvalidateRect(client_);
  }

 private:
  void button(QMouseEvent* e, Msg msg) {
    if (e->button() != Qt::LeftButton) return;
    QPoint at = e->position().toPoint();
    // A release can arrive from outside the widget while the button is held, with coordinates
    // below zero. They are cut to 0 here, since the cast to unsigned would turn a small negative
    // number into a huge one.
    int x = std::max(0, at.x()), y = std::max(0, flippedRow(at.y(), height()));
    WinPostMsg(client_, msg, MPFROM2SHORT(static_cast<unsigned>(x), static_cast<unsigned>(y)), 0);
  }
  Hwnd client_;
};

class FrameWidget : public QMainWindow {
 public:
  FrameWidget(Hwnd client, const std::string& title, int menuId) : client_(client) {
    setWindowTitle(QString::fromLatin1(title.c_str()));
    if (menuId != 0)
      if (auto menu = findMenu(menuId)) buildMenu(*menu);
    view_ = new PictureView(client);
    setCentralWidget(view_);
  }
  PictureView* view() const { return view_; }

 protected:
  // The window thread decides: WM_CLOSE, and by default the end of its loop.
  void closeEvent(QCloseEvent* e) override {
    // Ignoring the event keeps the window on the screen; it goes away when destroyWindow is called
    // for its handle.
    e->ignore();
    WinPostMsg(client_, WM_CLOSE, 0, 0);
  }

 private:
  // The lambda captures the client handle and the item id by value rather than this widget, so a
  // click needs nothing but the two numbers. The parent owns the action.
  QAction* command(QObject* parent, const MenuItem& item) {
    auto* a = new QAction(menuText(item.text), parent);
    int id = item.id;
    Hwnd client = client_;
    QObject::connect(a, &QAction::triggered, [client, id] { WinPostMsg(client, WM_COMMAND, MPFROMSHORT(id), 0); });
    return a;
  }
  // Walks the template depth first: an item with children becomes a submenu and is filled by the
  // same method, one without becomes a command.
  void fill(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
      if (item.separator) menu->addSeparator();
      else if (item.children.empty()) menu->addAction(command(menu, item));
      else fill(menu->addMenu(menuText(item.text)), item.children);
    }
  }
  void buildMenu(const MenuTemplate& menu) {
    for (const MenuItem& item : menu.items) {
      // A separator has no place in the menu bar itself and is skipped; inside the menus, fill
      // draws it.
      if (item.separator) continue;
      if (item.children.empty()) menuBar()->addAction(command(menuBar(), item));
      else fill(menuBar()->addMenu(menuText(item.text)), item.children);
    }
  }
  Hwnd client_;
  PictureView* view_ = nullptr;
};

// A dialog built from its template. Positions in dialog units: a quarter of
// the average character width across, an eighth of the character height up.
class DialogWidget : public QDialog {
 public:
  // The parameter is moved into model_, so the body must read the model through the member. The
  // item lock is held while the widgets are built, because other threads may change the items
  // meanwhile.
  DialogWidget(Hwnd h, std::shared_ptr<DialogModel> model, QWidget* parent) : QDialog(parent), h_(h), model_(std::move(model)) {
    const DialogTemplate& t = *model_->tmpl;
    setWindowTitle(QString::fromLatin1(t.title.c_str()));
    // The units come from the dialog's own font and must be set before the first call of px. With
    // characters 8 pels wide on average, one unit across is 2 pels, and a template width of 100
    // gives 200 pels.
    QFontMetricsF fm(font());
    duX_ = fm.averageCharWidth() / 4.0;
    duY_ = fm.height() / 8.0;
    setFixedSize(px(t.cx, duX_), px(t.cy, duY_));
    std::lock_guard<std::mutex> hold(model_->m);
    for (const DialogItemState& s : model_->items) build(s, t.cy);
  }

  // Model to widgets.
  void refresh() {
    // Setting a value below makes the widget emit its change signal, which calls store on this
    // same thread. The flag makes store return before it locks the model, whose mutex is already
    // held here and is not recursive; without it the thread would wait for itself.
    blocking_ = true;
    std::lock_guard<std::mutex> hold(model_->m);
    for (const DialogItemState& s : model_->items) {
      QWidget* w = items_[s.item.id];
      if (!w) continue;
      w->setEnabled(s.enabled);
      QString text = QString::fromLatin1(s.text.c_str());
      // An entry field is rewritten only when its text differs, because setText moves the cursor
      // to the end and would disturb someone typing.
      if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
      else if (auto* e = qobject_cast<QLineEdit*>(w)) { if (e->text() != text) e->setText(text); }
      else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(s.item.kind == DialogItem::Static ? text : menuText(s.text));
        if (b->isCheckable()) b->setChecked(s.check != 0);
      } else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(text);
    }
    blocking_ = false;
  }

  Hwnd handle() const { return h_; }

 protected:
  // Ends the dialog with DID_CANCEL in place of Qt's own reject code, so that a modal run returns
  // the same result as a button with that id.
  void reject() override { done(DID_CANCEL); }  // Escape and the close box

 private:
  // Adding 0.5 before the cast rounds to the nearest pel: 10 units of 1.75 pels are 17.5 and give
  // 18, where the bare cast would give 17.
  static int px(int du, double unit) { return static_cast<int>(du * unit + 0.5); }

  void build(const DialogItemState& s, int dialogHeight) {
    const DialogItem& it = s.item;
    QString text = QString::fromLatin1(s.text.c_str());
    QWidget* w = nullptr;
    int id = it.id;
    switch (it.kind) {
      case DialogItem::Static: {
        auto* l = new QLabel(text, this);
        Qt::Alignment a = it.align == DialogItem::Center ? Qt::AlignHCenter : it.align == DialogItem::Right ? Qt::AlignRight : Qt::AlignLeft;
        l->setAlignment(a | (it.wordBreak ? Qt::AlignTop : Qt::AlignVCenter));
        l->setWordWrap(it.wordBreak);
        w = l;
        break;
      }
      case DialogItem::Entry: {
        auto* e = new QLineEdit(text, this);
        // The limit is raised to the length of the initial text, so that a longer preset is not
        // cut: with a limit of 8 and a text of 12 characters, 12 are allowed.
        e->setMaxLength(std::max(it.limit, static_cast<int>(s.text.size())));
        // Connected after the field got its first text, so that setting it does not come back
        // through store. The inner lambda runs inside store, under the model's lock.
        connect(e, &QLineEdit::textChanged, [this, id](const QString& v) { store(id, [&](DialogItemState& st) { st.text = v.toLatin1().toStdString(); }); });
        w = e;
        break;
      }
      case DialogItem::CheckBox:
      case DialogItem::Radio: {
        QAbstractButton* b = it.kind == DialogItem::CheckBox ? static_cast<QAbstractButton*>(new QCheckBox(menuText(s.text), this))
                                                              : new QRadioButton(menuText(s.text), this);
        b->setChecked(s.check != 0);
        if (it.kind == DialogItem::Radio) {
          // Qt would otherwise make all radio buttons with the same parent exclude one another,
          // and here every item is a child of the dialog. The button group made for the item's
          // group number does the excluding instead, so several groups can stand side by side.
          b->setAutoExclusive(false);
          QButtonGroup*& g = groups_[s.group];
          if (!g) g = new QButtonGroup(this);
          g->addButton(b);
        }
        connect(b, &QAbstractButton::toggled, [this, id](bool on) { store(id, [&](DialogItemState& st) { st.check = on ? 1 : 0; }); });
        w = b;
        break;
      }
      case DialogItem::Button: {
        auto* b = new QPushButton(menuText(s.text), this);
        b->setDefault(it.defaultButton);
        // Buttons in a QDialog are auto-default unless told otherwise, and the focused one would
        // then take the Enter key from the template's default button.
        b->setAutoDefault(false);
        // The button's id becomes the dialog's result: exec in QtDialogRunner returns it. A
        // modeless dialog is just hidden.
        connect(b, &QPushButton::clicked, [this, id] { done(id); });
        w = b;
        break;
      }
      case DialogItem::GroupBox:
        w = new QGroupBox(text, this);
        // The items a box surrounds are its siblings, not its children. Lowering the box keeps it
        // from covering those built before it, whatever their order in the template.
        w->lower();
        break;
      case DialogItem::Control:
        w = new QWidget(this);
        break;
    }
    w->setProperty("pmItem", id);
    w->setEnabled(s.enabled);
    // The template measures y from the bottom edge to the item's lower side, Qt from the top edge
    // to its upper side. In a dialog 100 units high, an item with y 10 and height 12 starts 100 -
    // 10 - 12 = 78 units from the top.
    w->setGeometry(px(it.x, duX_), px(dialogHeight - it.y - it.cy, duY_), px(it.cx, duX_), px(it.cy, duY_));
    items_[id] = w;
  }

  // Widget to model: applies the change to the item with this id while holding the model's lock,
  // and does nothing for an unknown id. The blocking_ test must come before the lock, as refresh
  // already holds it.
  template <class F>
  void store(int id, F&& f) {
    if (blocking_) return;
    std::lock_guard<std::mutex> hold(model_->m);
    if (DialogItemState* st = model_->find(id)) f(*st);
  }

  Hwnd h_;
  std::shared_ptr<DialogModel> model_;
  double duX_ = 1, duY_ = 1;
  std::map<int, QWidget*> items_;
  std::map<int, QButtonGroup*> groups_;
  bool blocking_ = false;
};

// Finds the widget to use as parent. A dialog is registered under its own handle, while a frame
// and its client share the entry under the frame's handle. Null means that the new window gets no
// parent.
QWidget* ownerWidget(Hwnd owner) {
  if (!owner) return nullptr;
  WindowPtr w = findWindow(owner);
  if (!w) return nullptr;
  auto it = widgets().find(w->kind == WindowRecord::DialogWindow ? w->self.value : w->frame.value);
  return it == widgets().end() ? nullptr : it->second.data();
}

// The slots of the shell-placed frames now open, by frame handle. GUI
// thread only.
std::map<std::uint32_t, int>& shellSlots() {
  static auto* s = new std::map<std::uint32_t, int>;
  return *s;
}

// The lowest slot no open shell-placed frame holds; all held: the next one
// round.
int freeShellSlot() {
  // With slots 0 and 2 held the answer is 1. When all are held, round hands out 0, 1, 2, 3 and
  // then 0 again, so two frames can share a slot. Both returns stay below ShellSlots, which keeps
  // the index into held in range.
  static int round = 0;
  std::vector<bool> held(ShellSlots, false);
  for (const auto& [frame, slot] : shellSlots()) held[static_cast<std::size_t>(slot)] = true;
  for (int slot = 0; slot < ShellSlots; ++slot)
    if (!held[static_cast<std::size_t>(slot)]) return slot;
  return round++ % ShellSlots;
}

// The frames that their owner placed itself (the main window), by frame
// handle; GUI thread only.
std::map<std::uint32_t, QPointer<QMainWindow>>& ownerPlaced() {
  static auto* s = new std::map<std::uint32_t, QPointer<QMainWindow>>;
  return *s;
}

// The screen column where the menus of the frames their owner placed end,
// of those menu bars that a frame at `place` (with its title bar) would
// cover; 0 when it covers none.
int menusCovered(const QRect& place) {
  constexpr int titleHeight = 32;
  // The place gives the window's size without its title bar, so the bottom is moved down by the
  // title's height to get the area really covered.
  const QRect frame = place.adjusted(0, 0, 0, titleHeight);
  int right = 0;
  for (const auto& [handle, owner] : ownerPlaced()) {
    if (!owner || !owner->isVisible()) continue;
    // menuWidget returns null for a window without a menu bar, whereas menuBar would create an
    // empty one.
    QMenuBar* bar = qobject_cast<QMenuBar*>(owner->menuWidget());
    if (!bar) continue;
    QRect items;
    // Just the area of the menu titles counts, not the bar's full width, so a window may cover the
    // empty part of the bar.
    for (QAction* a : bar->actions()) items |= bar->actionGeometry(a);
    if (items.isEmpty()) continue;
    const QRect onScreen(bar->mapToGlobal(items.topLeft()), items.size());
    // QRect::right is the last column inside the rectangle, hence the 1: titles that start at
    // column 40 and are 300 wide have right 339, and the menus end at 340.
    if (frame.intersects(onScreen)) right = std::max(right, onScreen.right() + 1);
  }
  return right;
}

// Takes y from the bottom of the screen to the window's lower edge: on a screen 1080 high, y 100
// and height 300 put the top at 680. Without a screen a height of 768 is assumed.
void placeOnScreen(QWidget* w, int x, int y, int cx, int cy) {
  QScreen* screen = QGuiApplication::primaryScreen();
  int screenHeight = screen ? screen->geometry().height() : 768;
  w->resize(cx, cy);
  w->move(x, screenHeight - y - cy);
}

// Work handed to the GUI thread. It waits in this queue under a lock of its
// own and a plain event wakes the GUI thread for it, so whatever the work
// carries is handed over under a lock that thread checkers see (Qt's own
// event queue is guarded by locks they cannot see). Made on the GUI thread.
class PostedWork : public QObject {
 public:
  void add(std::function<void()> work) {
    // The event too is made and posted under the lock, so the GUI thread
    // reads it only after it has taken the lock.
    std::lock_guard<std::mutex> hold(m_);
    queue_.push_back(std::move(work));
    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
  }

 protected:
  // One event stands for one queued piece of work, taken in the order of adding. A User event that
  // finds the queue empty is swallowed; events of other types go to QObject.
  bool event(QEvent* e) override {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> hold(m_);
      if (e->type() == QEvent::User && !queue_.empty()) {
        work = std::move(queue_.front());
        queue_.pop_front();
      } else if (e->type() == QEvent::User) {
        return true;
      }
    }
    if (!work) return QObject::event(e);
    // Runs after the lock is released. Work may post more work, and add would otherwise wait for
    // the mutex this thread holds.
    work();
    return true;
  }

 private:
  std::mutex m_;
  std::deque<std::function<void()>> queue_;
};

class QtBridge : public GuiBridge {
 public:
  // The constructing thread counts as the GUI thread from here on. The PostedWork member is made
  // on it too, which is why Qt delivers its events there.
  QtBridge() : thread_(std::this_thread::get_id()) {}

  bool onGuiThread() const override { return std::this_thread::get_id() == thread_; }

  void post(std::function<void()> work) override { posted_->add(std::move(work)); }

  // On the GUI thread the work runs at once, ahead of anything other threads have queued;
  // elsewhere it is queued. The window may be gone by then, so the work passed in captures handles
  // and looks the record up again.
  void now(std::function<void()> work) {
    if (onGuiThread()) work();
    else post(std::move(work));
  }

  void createFrame(Hwnd frame) override {
    now([frame] {
      WindowPtr f = findWindow(frame);
      if (!f) return;  // closed before the GUI saw it
      auto* w = new FrameWidget(f->client, f->title, f->menuId);
      // The menu bar's height is added so that the picture keeps its 680 rows: with a bar of 24
      // the window is at least 980 by 704.
      const QSize wanted = w->sizeHint().expandedTo(QSize(980, 680 + w->menuBar()->sizeHint().height()));
      QScreen* screen = QGuiApplication::primaryScreen();
      if (f->shellPosition && screen) {
        const int slot = freeShellSlot();
        shellSlots()[frame.value] = slot;
        const QRect free = screen->availableGeometry();
        // The first place is computed as if there were no menus, because only a finished rectangle
        // can tell whether it covers any. If it does, the same slot is placed again to the right
        // of them.
        QRect place = shellPosition(free, slot, wanted);
        // The main window's menus stay in reach.
        if (const int menus = menusCovered(place)) place = shellPosition(free, slot, wanted, menus);
        w->resize(place.size());
        w->move(place.topLeft());
      } else {
        w->resize(wanted);
      }
      widgets()[frame.value] = w;
      w->show();
    });
  }

  void destroyWindow(Hwnd h) override {
    now([h] {
      // Gives the cascade slot back for the next frame. Erasing a handle that is not in the map
      // does nothing, so this serves dialogs as well.
      shellSlots().erase(h.value);
      ownerPlaced().erase(h.value);
      auto it = widgets().find(h.value);
      if (it == widgets().end()) return;
      QPointer<QWidget> w = it->second;
      widgets().erase(it);
      // Deletion is deferred because this can run inside one of the widget's own event handlers,
      // which must return before the object goes away.
      if (w) w->deleteLater();
    });
  }

  void framePublished(Hwnd client) override {
    WindowPtr w = clientOf(client);
    // While a repaint is already queued, further pictures add no more work: the paint fetches the
    // newest one when it runs.
    if (!w || w->repaintQueued.exchange(true)) return;
    post([client] {
      WindowPtr c = clientOf(client);
      if (!c) return;
      // Cleared before the update is asked for, so that a picture published from now on queues a
      // repaint of its own and is not lost.
      c->repaintQueued.store(false);
      auto it = widgets().find(c->frame.value);
      if (it != widgets().end() && it->second)
        if (auto* f = dynamic_cast<FrameWidget*>(it->second.data())) f->view()->update();
    });
  }

  void activate(Hwnd h) override {
    now([h] {
      WindowPtr w = findWindow(h);
      if (!w) return;
      auto it = widgets().find(w->kind == WindowRecord::DialogWindow ? w->self.value : w->frame.value);
      if (it != widgets().end() && it->second) {
        it->second->raise();
        it->second->activateWindow();
      }
    });
  }

  void setPosition(Hwnd h, int x, int y, int cx, int cy) override {
    now([=] {
      WindowPtr w = findWindow(h);
      if (!w) return;
      auto it = widgets().find(w->kind == WindowRecord::DialogWindow ? w->self.value : w->frame.value);
      if (it != widgets().end() && it->second) placeOnScreen(it->second, x, y, cx, cy);
      shellSlots().erase(w->frame.value);  // placed by its owner: its slot is free
      // The frame is remembered as placed by its owner, and shell-placed frames created later keep
      // clear of its menus.
      if (w->kind != WindowRecord::DialogWindow && it != widgets().end())
        if (auto* f = qobject_cast<QMainWindow*>(it->second.data())) ownerPlaced()[w->frame.value] = f;
    });
  }

  void createDialog(Hwnd h) override {
    now([h] {
      auto model = dialogOf(h);
      if (!model) return;
      auto* d = new DialogWidget(h, model, ownerWidget(model->owner));
      d->setModal(false);
      widgets()[h.value] = d;
      const DialogTemplate& t = *model->tmpl;
      QFontMetricsF fm(d->font());
      // The template's position is in dialog units too, measured from the lower left of the
      // screen: y 50 with characters 16 pels high is 100 pels up. The size was already fixed by
      // the constructor.
      placeOnScreen(d, static_cast<int>(t.x * fm.averageCharWidth() / 4.0), static_cast<int>(t.y * fm.height() / 8.0), d->width(),
                    d->height());
      d->show();
    });
  }

  // Changes from other threads are merged into one queued refresh. Its flag is cleared before the
  // model is read, so a later change queues another. The caller must not hold the model's lock: on
  // the GUI thread refresh takes it at once.
  void dialogChanged(Hwnd h) override {
    auto model = dialogOf(h);
    if (!model) return;
    if (onGuiThread()) {
      refreshDialog(h);
    } else if (!model->refreshQueued.exchange(true)) {
      post([h] {
        if (auto m = dialogOf(h)) m->refreshQueued.store(false);
        refreshDialog(h);
      });
    }
  }

  void saveMetafile(FramePtr picture, std::string path) override {
    // Always queued, even from the GUI thread, so the call returns before the file is written;
    // metafileSaved reports the outcome, success or failure.
    post([picture, path] {
      SvgPage page;
      // For "out/plot.svg" the title is "plot.svg". Without a slash find_last_of returns npos, and
      // npos + 1 wraps to 0, which takes the whole path.
      page.title = path.substr(path.find_last_of('/') + 1);
      page.font = screenFont(QFont());
      page.logicalFont = [](const FontAttrs& attrs) { return screenFont(logicalQFont(attrs)); };
      const std::string svg = svgPicture(*picture, page);
      // QSaveFile writes to a temporary file and replaces the target in commit, so a failed write
      // leaves an existing file as it was.
      QSaveFile file(QString::fromLocal8Bit(path.c_str()));
      bool ok = file.open(QIODevice::WriteOnly);
      ok = ok && file.write(svg.data(), static_cast<qint64>(svg.size())) == static_cast<qint64>(svg.size());
      ok = ok && file.commit();
      metafileSaved(path, ok);
    });
  }

  void attachQueue(MessageQueue& queue) override {
    // Must be called on the GUI thread, since instance returns the dispatcher of the calling
    // thread. Its wakeUp may be called from any thread and ends the wait in pumpEvents.
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    queue.setWakeHook([d] { d->wakeUp(); });
  }

  void pumpEvents(std::int64_t nextDue) override {
    if (!timer_) {
      timer_ = new QTimer;
      timer_->setSingleShot(true);
    }
    if (nextDue >= 0) {
      std::int64_t wait = nextDue - clockNow();
      // A due time already past gives a wait of 0. The upper bound keeps the value within the int
      // that start takes.
      timer_->start(static_cast<int>(std::clamp<std::int64_t>(wait, 0, 1 << 30)));
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // processEvents leaves deferred deletions alone, so widgets given to deleteLater would pile up
    // without this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

 private:
  static void refreshDialog(Hwnd h) {
    auto it = widgets().find(h.value);
    if (it == widgets().end() || !it->second) return;
    if (auto* d = dynamic_cast<DialogWidget*>(it->second.data())) d->refresh();
  }

  std::thread::id thread_;
  QTimer* timer_ = nullptr;
  PostedWork* posted_ = new PostedWork;  // lives as long as the process
};

QtBridge* qtBridge = nullptr;

class QtDialogRunner : public DialogRunner {
 public:
  int run(Hwnd dialog, Hwnd owner) override {
    int result = DID_CANCEL;
    // The locals can be captured by reference because the call waits for the work to end. If the
    // dialog has no model, the result stays DID_CANCEL.
    runOnGuiAndWait([&] {
      auto model = dialogOf(dialog);
      if (!model) return;
      QWidget* parent = ownerWidget(owner);
      DialogWidget d(dialog, model, parent);
      // With an owner, only the owner's windows are blocked while the dialog is open; without one,
      // the whole application is.
      d.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
      // The dialog lives on this stack frame. It is registered while it runs, so that refreshes
      // and owner lookups find it, and the entry is removed before the object ends.
      widgets()[dialog.value] = &d;
      result = d.exec();
      widgets().erase(dialog.value);
    });
    return result;
  }
};

class QtMessageBoxes : public MessageBoxHandler {
 public:
  unsigned show(const MessageBoxRequest& r) override {
    unsigned answer = MBID_OK;
    runOnGuiAndWait([&] {
      QMessageBox::Icon icon = (r.style & MB_ERROR)         ? QMessageBox::Critical
                               : (r.style & MB_INFORMATION) ? QMessageBox::Information
                               : (r.style & MB_QUERY)       ? QMessageBox::Question
                                                            : QMessageBox::NoIcon;
      const bool question = (r.style & MB_YESNO) != 0;
      QMessageBox box(icon, QString::fromLatin1(r.caption.c_str()), QString::fromLatin1(r.text.c_str()),
                      question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, ownerWidget(r.owner));
      if (question) box.setEscapeButton(QMessageBox::No);
      const int pressed = box.exec();
      // Whatever is not Yes counts as No, including Escape, which is tied to the No button above.
      if (question) answer = pressed == QMessageBox::Yes ? MBID_YES : MBID_NO;
    });
    return answer;
  }
};

}  // namespace

// A second call returns at once. QApplication keeps referring to argc and argv, so both must stay
// valid as long as the process runs. It comes before the bridge, whose objects belong to the Qt
// thread set up here.
void initGui(int& argc, char** argv) {
  if (qtBridge) return;
  new QApplication(argc, argv);  // lives as long as the process
  // The application took the desktop's locale; numbers stay in "C".
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setQuitOnLastWindowClosed(false);
  qtBridge = new QtBridge;
  setGui(qtBridge);
  setDialogRunner(new QtDialogRunner);
  setMessageBoxHandler(new QtMessageBoxes);
}

QRect shellPosition(const QRect& screen, int slot, const QSize& wanted, int menusEnd) {
  // The frame's border and title bar, which the window manager adds.
  constexpr int borderWidth = 8, titleHeight = 32;
  const int step = (slot % ShellSlots) * ShellStep;
  // The left edge is counted from the screen's own left, while menusEnd is a screen column. On a
  // screen 1024 wide starting at 0, slot 0 begins at 128. Menus ending at 400 leave 1024 - 408 - 8
  // = 608 columns, enough for MinShellWidth, and the window begins at 408; menus ending at 450
  // leave 558, and it stays at 128.
  int left = screen.width() / 8 + step;
  // Right of the menus the windows cascade downward only.
  if (menusEnd > 0 && screen.right() + 1 - (menusEnd + ShellMenuGap) - borderWidth >= MinShellWidth)
    left = menusEnd + ShellMenuGap - screen.left();
  // The lower bound of 1 keeps the size positive when the screen has no room left.
  const int width = std::max(1, std::min(wanted.width(), screen.width() - left - borderWidth));
  const int height = std::max(1, std::min(wanted.height(), screen.height() - step - titleHeight));
  return QRect(screen.left() + left, screen.top() + step, width, height);
}

QWidget* widgetOf(Hwnd hwnd) {
  WindowPtr w = findWindow(hwnd);
  if (!w) return nullptr;
  std::uint32_t key = w->kind == WindowRecord::DialogWindow ? w->self.value : w->frame.value;
  auto it = widgets().find(key);
  if (it == widgets().end() || !it->second) return nullptr;
  // A client and its frame share one entry in the map; for the client, the picture view inside the
  // frame is returned.
  if (w->kind == WindowRecord::ClientWindow)
    if (auto* f = dynamic_cast<FrameWidget*>(it->second.data())) return f->view();
  return it->second.data();
}

namespace test {

bool processEventsUntil(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  // The condition is tested before the time limit, so one that came true in the last round still
  // counts, and one true from the start runs no events.
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The short sleep leaves the processor to the window threads whose work is being waited for.
    QThread::msleep(1);
  }
  return true;
}

}  // namespace test

}  // namespace pm
