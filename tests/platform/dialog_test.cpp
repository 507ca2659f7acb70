// Templates, dialogs and message boxes: the resource format, item values,
// scripted and real modal runs.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pmdlg.h"
#include "platform/pmgui.h"
#include "platform/pmres.h"
#include "platform/pmtest.h"
#include "platform/pmwin.h"
#include "support/guienv.h"
#include "testwindow.h"

using namespace pm;

namespace {

// The template behind edit() and most of the DialogTest cases, which address its items by these
// literal ids. GROUP starts a new radio group, so 9104 and 9105 exclude each other, and 9106 and
// 9107 do the same apart from them. LIMIT 29 on entry 9102 has to fit the 30-byte title buffer in
// edit(). The ids of buttons 1 and 2 are what a run returns as DID_OK and DID_CANCEL.
const char* testDialog = R"(
# A parameter dialog of the tests' own.
DIALOG 9100 "Test parameters" 10 10 200 120 TITLEBAR
  STATIC 9110 "Lines in streamwise direction:" 5 100 120 10
  ENTRY 9101 "" 130 100 40 10
  ENTRY 9102 "" 130 86 60 10 LIMIT 29
  CHECKBOX 9103 "SOU" 5 70 60 10
  RADIO 9104 "van Rijn" 5 56 60 10 GROUP
  RADIO 9105 "Engelund/Hansen" 70 56 80 10
  RADIO 9106 "None" 5 42 60 10 GROUP
  RADIO 9107 "Zero" 70 42 60 10 DISABLED
  BUTTON 1 "OK" 5 5 40 14 DEFAULT
  BUTTON 2 "Cancel" 50 5 40 14
END
)";

// Settings edited by the dialog, read back only on OK, as the program's
// parameter dialogs do; a field that is no number or is out of range keeps
// its setting.
struct Settings {
  int lines = 10;
  std::string title = "old title";
  int sou = 0;
  // 'R' checks radio button 9104 when the dialog is filled; any other value checks 9105.
  char formula = 'R';
};

// Loads template 9100, fills it from s, runs it modally and returns the result that ended it. s is
// written only after DID_OK, so a cancelled run leaves it untouched. The template has to be
// registered first, which the DialogTest fixture does.
int edit(Settings& s, Hwnd owner = NULLHANDLE) {
  Hwnd d = WinLoadDlg(HWND_DESKTOP, owner, 9100);
  WinSetDlgItemShort(d, 9101, s.lines, true);
  WinSetDlgItemText(d, 9102, s.title.c_str());
  WinCheckButton(d, 9103, s.sou);
  WinCheckButton(d, s.formula == 'R' ? 9104 : 9105, 1);
  int button = WinProcessDlg(d);
  if (button == DID_OK) {
    short v;
    // The query's result is tested before v, so v is not read when the text is no number. 4 is the
    // smallest accepted value: "3" and "12abc" both leave s.lines as it was.
    if (WinQueryDlgItemShort(d, 9101, &v, true) && v > 3) s.lines = v;
    // 29 characters, the LIMIT of the entry field, plus the terminating null.
    char title[30];
    WinQueryDlgItemText(d, 9102, sizeof title, title);
    s.title = title;
    s.sou = WinQueryButtonCheckstate(d, 9103);
    // Two separate tests rather than an else: were neither button checked, the formula would keep
    // its value.
    if (WinQueryButtonCheckstate(d, 9104)) s.formula = 'R';
    if (WinQueryButtonCheckstate(d, 9105)) s.formula = 'E';
  }
  // Comes after the read-back, because the item calls need a live dialog window.
  WinDestroyWindow(d);
  return button;
}

class DialogTest : public ::testing::Test {
 protected:
  // Runs once before the first DialogTest case, so that 9100 can be loaded by its id in each of
  // them.
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(addResources(testDialog, error)) << error;
  }
};

TEST(Resources, TheMonitorTemplateIsBuiltIn) {
  // Found without any addResources() call, which is why this is a plain TEST and not a DialogTest.
  auto d = findDialog(200);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->title, " Results monitor ");
  EXPECT_TRUE(d->visible);
  EXPECT_EQ(d->cx, 140);
  EXPECT_EQ(d->cy, 82);
  // An ASSERT, since the fixed indices below would otherwise read past the end of a shorter list.
  ASSERT_EQ(d->items.size(), 14u);
  EXPECT_EQ(d->items[2].id, 33665);
  EXPECT_EQ(d->items[2].text, "     Residuals:     ");
  EXPECT_EQ(d->items[4].id, 5101);
  EXPECT_EQ(d->items[4].text, "0.00e+00");
  EXPECT_EQ(d->items[4].y, 32);
  EXPECT_EQ(d->items.back().kind, DialogItem::Control);
  EXPECT_EQ(d->items.back().text, "Client Window");
}

TEST(Resources, MenusNestWithTheirIdsAndTexts) {
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(parseResources(R"(MENU 16
  SUBMENU 699 "~Graph"   # a comment
    ITEM 700 "~Concentration"
    SUBMENU 699 "~L-val concentraton"
      ITEM 705 "~Sum"
    END
    SEPARATOR
    ITEM 808 "say \"hi\"\\"
  END
  ITEM 501 "~Run"
END)",
                             "menus", set, error))
      << error;
  ASSERT_EQ(set.menus.size(), 1u);
  const MenuTemplate& m = set.menus[0];
  EXPECT_EQ(m.id, 16);
  ASSERT_EQ(m.items.size(), 2u);
  const MenuItem& graph = m.items[0];
  EXPECT_EQ(graph.text, "~Graph");
  // The children keep the order of the source: item 700, the nested submenu, the separator, item
  // 808.
  ASSERT_EQ(graph.children.size(), 4u);
  // The nested submenu has the same id as its parent, 699. Ids need not be unique within a menu,
  // so a lookup by id alone can be ambiguous.
  EXPECT_EQ(graph.children[1].id, 699);
  EXPECT_EQ(graph.children[1].children[0].id, 705);
  EXPECT_TRUE(graph.children[2].separator);
  EXPECT_EQ(graph.children[3].text, "say \"hi\"\\");
  EXPECT_EQ(m.items[1].id, 501);
  EXPECT_TRUE(m.items[1].children.empty());
}

// Each case has one mistake and expects the exact message. The "t" is the source name passed to
// parseResources(), and lines count from 1. A missing END is noticed only when the text runs out,
// so that message has no line number.
TEST(Resources, ErrorsNameTheSourceAndLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"MENU 1\n  ITEM 2 \"a\"\n", "t: END missing at the end"},
      {"DIALOG 1 \"d\" 0 0 10 10\n  SLIDER 2 \"x\" 0 0 1 1\nEND\n", "t:2: dialog item kind or END expected, not SLIDER"},
      {"MENU 1\n  ITEM 2 \"open\nEND\n", "t:2: unterminated string"},
      {"DIALOG 1 \"d\" 0 0 10\n", "t:1: DIALOG needs a position and a size"},
      {"DIALOG 1 \"d\" 0 0 10 10 WIDE\n", "t:1: unknown dialog option WIDE"},
      {"ITEM 2 \"a\"\n", "t:1: MENU or DIALOG expected, not ITEM"},
  };
  for (const Case& c : cases) {
    ResourceSet set;
    std::string error;
    EXPECT_FALSE(parseResources(c.text, "t", set, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(DialogTest, ItemValuesNumbersChecksAndRadioGroups) {
  Hwnd d = WinLoadDlg(HWND_DESKTOP, NULLHANDLE, 9100);
  ASSERT_TRUE(d);
  EXPECT_EQ(dialogItemText(d, 9110), "Lines in streamwise direction:");
  // Blanks around a number are accepted, letters after it are not. The limits are those of a
  // short: 32767 passes, while 32768 and -32769 are refused rather than wrapped round.
  struct Case {
    const char* text;
    bool ok;
    short value;
  } cases[] = {{"42", true, 42},      {" -7 ", true, -7},    {"32767", true, 32767}, {"32768", false, 0},
               {"-32769", false, 0},  {"12abc", false, 0},   {"", false, 0},        {"abc", false, 0}};
  for (const Case& c : cases) {
    WinSetDlgItemText(d, 9101, c.text);
    // Reset for each case, so that a refused text is seen to leave 0 and not the value of the case
    // before.
    short v = 0;
    EXPECT_EQ(WinQueryDlgItemShort(d, 9101, &v, true), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  WinSetDlgItemShort(d, 9101, -12, true);
  EXPECT_EQ(dialogItemText(d, 9101), "-12");
  // Four bytes take three characters and the null, so "abcdef" is cut to "abc"; the returned
  // length 3 does not count the null.
  char small[4];
  WinSetDlgItemText(d, 9102, "abcdef");
  EXPECT_EQ(WinQueryDlgItemText(d, 9102, sizeof small, small), 3);
  EXPECT_STREQ(small, "abc");

  EXPECT_FALSE(WinIsControlEnabled(d, 9107));
  WinEnableControl(d, 9107, true);
  EXPECT_TRUE(WinIsControlEnabled(d, 9107));
  EXPECT_FALSE(WinCheckButton(d, 9101, 1));  // an entry field has no check state
  // Selecting 9105 clears 9104, its neighbour in the group, but not 9106 in the other one, hence
  // the states 0, 1, 1 below.
  selectRadio(d, 9104);
  selectRadio(d, 9106);  // another group: 9104 stays
  selectRadio(d, 9105);
  EXPECT_EQ(WinQueryButtonCheckstate(d, 9104), 0);
  EXPECT_EQ(WinQueryButtonCheckstate(d, 9105), 1);
  EXPECT_EQ(WinQueryButtonCheckstate(d, 9106), 1);
  WinDestroyWindow(d);
  // The handle is stale after the destroy, and the call reports that by returning false. Loading
  // an id that has no template gives a null handle in the same quiet way.
  EXPECT_FALSE(WinSetDlgItemText(d, 9101, "1"));
  EXPECT_FALSE(WinLoadDlg(HWND_DESKTOP, NULLHANDLE, 4711));
}

TEST_F(DialogTest, ScriptedRunOkReadsBackCancelKeepsTheOldValues) {
  test::ScriptedDialogRunner script;
  // From here WinProcessDlg() takes its answers from the script instead of showing a real dialog.
  // The returned runner is kept so that it can be put back at the end.
  DialogRunner* gui = setDialogRunner(&script);
  // The three pushed steps are used in order, one for each call of edit() below.
  script.pushValues({{9101, "42"}, {9102, "new title"}}, DID_OK);
  // Changes two items and then cancels, which shows that neither the 77 nor the check mark reaches
  // the settings.
  script.push([](Hwnd d) {
    WinSetDlgItemText(d, 9101, "77");
    WinCheckButton(d, 9103, 1);
    return DID_CANCEL;
  });
  script.push([](Hwnd d) {
    WinSetDlgItemText(d, 9101, "3");  // fails its test: the setting stays
    selectRadio(d, 9105);
    return DID_OK;
  });
  Settings s;
  EXPECT_EQ(edit(s), DID_OK);
  EXPECT_EQ(s.lines, 42);
  EXPECT_EQ(s.title, "new title");
  EXPECT_EQ(edit(s), DID_CANCEL);
  EXPECT_EQ(s.lines, 42);
  EXPECT_EQ(s.sou, 0);
  EXPECT_EQ(edit(s), DID_OK);
  EXPECT_EQ(s.lines, 42);
  EXPECT_EQ(s.formula, 'E');
  // With the script used up, a run ends as cancelled. It is still recorded, which makes four runs
  // in all.
  EXPECT_EQ(edit(s), DID_CANCEL);  // no script left

  auto runs = script.runs();
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].resId, 9100);
  // The first run typed "42", yet "10" is recorded, because the item texts are taken before the
  // script step acts.
  EXPECT_EQ(runs[0].shown[9101], "10");
  EXPECT_EQ(runs[1].shown[9101], "42");  // what the dialog showed at its start
  // Has to happen before script goes out of scope, and the later tests need real modal runs again.
  setDialogRunner(gui);
}

// Finds an item widget of the active modal dialog.
template <class W>
W* item(int id) {
  // Matches on the pmItem property, which carries the template id, and on the widget type W. The
  // result is null when no modal widget is active or no item fits. A widget without the property
  // reads as 0, so 0 is no usable id here.
  QWidget* d = QApplication::activeModalWidget();
  if (!d) return nullptr;
  for (W* w : d->findChildren<W*>())
    if (w->property("pmItem").toInt() == id) return w;
  return nullptr;
}

TEST_F(DialogTest, GuiRunTypedValuesComeBackOnOkEscapeCancels) {
  Settings s;
  // Armed before edit(), because edit() blocks until the dialog ends; the timer fires once the
  // modal loop handles events. An ASSERT that fails in the lambda leaves only the lambda, not the
  // test.
  QTimer::singleShot(0, [] {
    ASSERT_NE(item<QLineEdit>(9101), nullptr);
    EXPECT_EQ(item<QLineEdit>(9101)->text(), "10");
    EXPECT_EQ(item<QLineEdit>(9102)->maxLength(), 29);
    EXPECT_TRUE(item<QPushButton>(1)->isDefault());
    EXPECT_FALSE(item<QRadioButton>(9107)->isEnabled());
    EXPECT_TRUE(item<QRadioButton>(9104)->isChecked());
    item<QLineEdit>(9101)->setText("17");
    item<QRadioButton>(9105)->click();
    // Ends the modal loop, so it has to be the last action on the dialog.
    item<QPushButton>(1)->click();
  });
  EXPECT_EQ(edit(s), DID_OK);
  EXPECT_EQ(s.lines, 17);
  EXPECT_EQ(s.formula, 'E');

  // The second run starts from 17. The 99 typed here is dropped, since Escape ends the run as
  // DID_CANCEL and edit() then reads nothing back.
  QTimer::singleShot(0, [] {
    item<QLineEdit>(9101)->setText("99");
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(QApplication::activeModalWidget(), &esc);
  });
  EXPECT_EQ(edit(s), DID_CANCEL);
  EXPECT_EQ(s.lines, 17);
}

// The dialog templates of the resources folder.
std::vector<DialogTemplate> builtInDialogs() {
  const std::filesystem::path folder = std::filesystem::path(KVORA_EXAMPLES_DIR).parent_path() / "resources";
  std::vector<DialogTemplate> dialogs;
  // The order of the directory entries is unspecified, so callers must not rely on the order of
  // the templates.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".txt") continue;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ResourceSet set;
    std::string error;
    // An EXPECT, so that a file that does not parse fails the calling test while the remaining
    // files are still read.
    EXPECT_TRUE(parseResources(text, entry.path().filename().string(), set, error)) << error;
    dialogs.insert(dialogs.end(), set.dialogs.begin(), set.dialogs.end());
  }
  return dialogs;
}

// Return presses OK in every dialog that has one: each built-in template
// makes its OK button the default, and a Return typed into the Geometry
// input's length field ends the dialog with OK.
TEST_F(DialogTest, ReturnPressesOkInEveryDialog) {
  int withOk = 0;
  for (const DialogTemplate& d : builtInDialogs())
    for (const DialogItem& it : d.items)
      if (it.kind == DialogItem::Button && it.text == "OK") {
        ++withOk;
        EXPECT_TRUE(it.defaultButton) << d.id << " " << d.title;
      }
  // Keeps the loop from passing with nothing checked, for instance if no template had been loaded.
  EXPECT_GE(withOk, 6);

  QTimer::singleShot(0, [] {
    QLineEdit* length = item<QLineEdit>(5203);
    ASSERT_NE(length, nullptr);
    length->setFocus();
    length->setText("42.5");
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent to the entry field and not to the dialog, so that the key takes the same way as one
    // typed by a user.
    QApplication::sendEvent(length, &ret);
  });
  // Should Return not end it, Escape does after a while (while this test runs only).
  QTimer stuck;
  stuck.setSingleShot(true);
  QObject::connect(&stuck, &QTimer::timeout, [] {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    if (QWidget* modal = QApplication::activeModalWidget()) QApplication::sendEvent(modal, &esc);
  });
  stuck.start(2000);
  Hwnd d = WinLoadDlg(HWND_DESKTOP, NULLHANDLE, 2001);
  ASSERT_TRUE(d);
  // This dialog ends with 3779 and not with DID_OK, so a caller has to compare with the value of
  // the particular dialog.
  EXPECT_EQ(WinProcessDlg(d), 3779);
  char text[16];
  // The items can still be read after the run has ended, until the window is destroyed.
  WinQueryDlgItemText(d, 5203, sizeof text, text);
  EXPECT_STREQ(text, "42.5");
  WinDestroyWindow(d);
}

TEST_F(DialogTest, WindowThreadRunsADialogAndAMessageBoxThroughTheGui) {
  Settings s;
  // Written by the window procedure on its own thread and read by the test thread, hence atomic.
  // box is stored last, so once it holds MBID_OK, edit() has returned and both result and s are
  // final.
  std::atomic<int> result{0};
  std::atomic<unsigned> box{0};
  TestWindow w([&](Hwnd h, Msg msg, Mp, Mp) -> std::optional<Mr> {
    if (msg == 999) {
      result = edit(s, h);
      box = WinMessageBox(HWND_DESKTOP, h, "You filled out something wrong in the dialog box", "Error message", 0, MB_OK | MB_ERROR);
    }
    return std::nullopt;
  });
  // The user, inside the GUI's modal loops: types into the dialog, then
  // reads the box and presses OK.
  QWidget* owner = nullptr;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // A repeating timer, because the test cannot know when the dialog and then the box will appear.
  // Each tick acts on whichever of them is modal and does nothing when neither is.
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* mb = qobject_cast<QMessageBox*>(modal)) {
      title = mb->windowTitle();
      text = mb->text();
      icon = mb->icon();
      mb->button(QMessageBox::Ok)->click();
    } else if (item<QLineEdit>(9101)) {
      owner = modal->parentWidget();
      item<QLineEdit>(9101)->setText("25");
      item<QPushButton>(1)->click();
    }
  });
  user.start(5);
  // Posted, not called: the procedure has to run on the window's thread while this one stays free
  // to serve the GUI.
  WinPostMsg(w.client, 999, 0, 0);
  ASSERT_TRUE(test::processEventsUntil([&] { return box.load() == MBID_OK; }));
  user.stop();
  EXPECT_EQ(owner, widgetOf(w.frame));  // the dialog is owned by the window
  EXPECT_EQ(title, "Error message");
  EXPECT_EQ(text, "You filled out something wrong in the dialog box");
  EXPECT_EQ(icon, QMessageBox::Critical);
  w.close();
  EXPECT_EQ(result.load(), DID_OK);
  EXPECT_EQ(s.lines, 25);
}

// A CONTROL item of a registered window class is a window of that class:
// its procedure gets WM_CREATE while the dialog loads (the results monitor's
// control starts the program's case this way), and WM_DESTROY with the dialog.
std::vector<std::pair<Msg, Hwnd>> controlMessages;
// A window procedure is a plain function and cannot capture anything, so it records into a
// namespace-level list. Returning 0 for WM_CREATE lets the creation go on.
Mr recordControl(Hwnd h, Msg msg, Mp, Mp) {
  controlMessages.push_back({msg, h});
  return 0;
}

TEST(DialogControls, AControlOfARegisteredClassGetsItsCreateWhileTheDialogLoads) {
  std::string error;
  ASSERT_TRUE(addResources(R"(
DIALOG 9300 "With a control" 10 10 100 40
  STATIC 9301 "text" 5 20 60 8
  CONTROL 9302 "Recording Control" 1 0 100 12
  CONTROL 9303 "No Such Class" 1 12 100 12
END
)", error)) << error;
  controlMessages.clear();
  // The class has to be registered before the load, as the control is created during it.
  ASSERT_TRUE(WinRegisterClass(nullptr, "Recording Control", recordControl, 0));
  Hwnd d = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, 9300);
  ASSERT_TRUE(d);
  // Only 9302 is recorded. The class of 9303 is not registered, and that does not make the load
  // fail.
  ASSERT_EQ(controlMessages.size(), 1u);
  EXPECT_EQ(controlMessages[0].first, WM_CREATE);
  const Hwnd control = controlMessages[0].second;
  EXPECT_TRUE(WinIsWindow(control));
  EXPECT_NE(control, d);
  WinDestroyWindow(d);
  ASSERT_EQ(controlMessages.size(), 2u);
  EXPECT_EQ(controlMessages[1].first, WM_DESTROY);
  EXPECT_FALSE(WinIsWindow(control));
}

// A question box has Yes and No; Escape answers No.
TEST(MessageBoxes, AQuestionIsAnsweredYesOrNo) {
  for (bool yes : {true, false}) {
    // yes is captured by value; the lambda runs later, inside the modal loop of WinMessageBox()
    // below.
    QTimer::singleShot(0, [yes] {
      auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_TRUE(mb);
      EXPECT_TRUE(mb->button(QMessageBox::Yes));
      EXPECT_FALSE(mb->button(QMessageBox::Ok));
      EXPECT_EQ(mb->icon(), QMessageBox::Question);
      if (yes) {
        mb->button(QMessageBox::Yes)->click();
      } else {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(mb, &esc);
      }
    });
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, NULLHANDLE, "Do you want to quit?", "Question", 0, MB_YESNO | MB_QUERY),
              yes ? MBID_YES : MBID_NO);
  }
  // The recorder answers a question No unless told otherwise.
  test::MessageBoxRecorder recorder;
  // Replaces the real boxes, so the calls below return at once without a timer to answer them.
  MessageBoxHandler* previous = setMessageBoxHandler(&recorder);
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, NULLHANDLE, "q", "c", 0, MB_YESNO), MBID_NO);
  // Answers the next question. The MB_OK box after it gets MBID_OK without a pushed answer.
  recorder.pushAnswer(MBID_YES);
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, NULLHANDLE, "q", "c", 0, MB_YESNO), MBID_YES);
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, NULLHANDLE, "i", "c", 0, MB_OK), MBID_OK);
  // The recorder is a local, so the previous handler has to be back before the test ends.
  setMessageBoxHandler(previous);
}

}  // namespace

// Every label of the built-in dialogs shows its whole text in the font the
// dialog is drawn with.
TEST_F(DialogTest, LabelsShowTheirWholeText) {
  const std::vector<DialogTemplate> dialogs = builtInDialogs();
  // Guards against a folder with too few templates, with which the loop would prove little.
  ASSERT_GE(dialogs.size(), 6u);
  for (const DialogTemplate& t : dialogs) {
    const int id = t.id;
    // One timer for each dialog: it measures the labels once the dialog is modal, then sends
    // Escape so that WinProcessDlg() returns and the next template gets its turn.
    QTimer::singleShot(0, [id] {
      QWidget* d = QApplication::activeModalWidget();
      ASSERT_NE(d, nullptr) << id;
      for (QLabel* l : d->findChildren<QLabel*>())
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width())
            << "dialog " << id << ": \"" << l->text().toStdString() << "\"";
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(d, &esc);
    });
    Hwnd d = WinLoadDlg(HWND_DESKTOP, NULLHANDLE, id);
    ASSERT_TRUE(d) << id;
    WinProcessDlg(d);
    WinDestroyWindow(d);
  }
}

// The line of the Main parameters dialog that names refused values breaks
// over its lines: two refused values with their ranges show whole.
TEST_F(DialogTest, TheRefusedLineOfMainParametersShowsTwoValuesWhole) {
  const std::string refused = "Refused cross-stream lines (4 or more), sediment sizes (1 or more)";
  QTimer::singleShot(0, [refused] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    QLabel* line = nullptr;
    // The label is found by its text, which works because the text is set before the dialog runs.
    for (QLabel* l : d->findChildren<QLabel*>())
      if (l->text().toStdString() == refused) line = l;
    ASSERT_NE(line, nullptr);
    // Shows first that the text is too wide for a single line; without that, the height check
    // below would say nothing about wrapping.
    EXPECT_GT(line->fontMetrics().horizontalAdvance(line->text()), line->contentsRect().width());
    EXPECT_TRUE(line->wordWrap());
    // heightForWidth() gives the height of the text wrapped at the label's width, which must not
    // exceed the height the template allows.
    EXPECT_LE(line->heightForWidth(line->contentsRect().width()), line->contentsRect().height());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(d, &esc);
  });
  Hwnd d = WinLoadDlg(HWND_DESKTOP, NULLHANDLE, 4001);
  ASSERT_TRUE(d);
  WinSetDlgItemText(d, 4010, refused.c_str());
  WinProcessDlg(d);
  WinDestroyWindow(d);
}
