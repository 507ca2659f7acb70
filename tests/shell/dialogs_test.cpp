// The parameter dialogs run headless with a scripted runner: what each shows,
// what OK stores, which fields keep their old values, Cancel, the change
// request of the water flow dialog and the refused SIMPLEC pair.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "model/coefficients.h"
#include "model/control.h"
#include "model/flags.h"
#include "model/grid.h"
#include "model/kread.h"
#include "model/kyalloc.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/writeControl.h"
#include "platform/pmdlg.h"
#include "platform/pmtest.h"
#include "shell/dialogs.h"
#include "support/testcase.h"

using pm::DID_CANCEL;
using pm::DID_OK;
using pm::Hwnd;

namespace {

// The dialogs do not share one set of button ids: the sediment dialogs end with SedOk or
// SedCancel, while the main and water flow dialogs are ended with DID_OK and DID_CANCEL. A script
// that returns the wrong pair takes the path that stores nothing.
constexpr int SedOk = 3779, SedCancel = 3778, Help = 5392;

class DialogsTest : public CaseFolderTest {
 protected:
  // The base class prepares the case folder first, then the model gets its defaults. The scripted
  // runner and the box recorder are installed globally, so no dialog or message box waits for a
  // user. The change request flag is cleared because it is a global and could still be set from an
  // earlier test.
  void SetUp() override {
    CaseFolderTest::SetUp();
    setControlDefaults();
    previousRunner = pm::setDialogRunner(&script);
    previousBoxes = pm::setMessageBoxHandler(&boxes);
    FlagFlowParamChange = 0;
  }
  // The runner and the handler go back before the fixture dies; otherwise the globals would keep
  // pointers to the destroyed script and boxes.
  void TearDown() override {
    pm::setDialogRunner(previousRunner);
    pm::setMessageBoxHandler(previousBoxes);
    CaseFolderTest::TearDown();
  }
  // The texts that the last run showed.
  std::map<int, std::string> shown() {
    // Without a run the map is empty. Callers index the result with [], which yields an empty
    // string for an item that is absent, so a comparison with "" cannot tell an empty field from a
    // missing one.
    auto runs = script.runs();
    return runs.empty() ? std::map<int, std::string>{} : runs.back().shown;
  }
  pm::test::ScriptedDialogRunner script;
  pm::test::MessageBoxRecorder boxes;
  pm::DialogRunner* previousRunner = nullptr;
  pm::MessageBoxHandler* previousBoxes = nullptr;
};

// Known starting values that differ from the texts typed in the tests, so that a kept value can be
// told from a stored one.
void setMainValues() {
  std::strcpy(Title, "old title");
  xnumber = 20, ynumber = 10, znumber = 5, lnumber = 1;
  level = 1.5, ManningInit = 30, discharge = 12.5;
}

TEST_F(DialogsTest, MainShowsTheValuesAndOkStoresThemAll) {
  setMainValues();
  // Each text lies inside its field's range, since one bad field would refuse all the numbers
  // together.
  script.pushValues({{4002, "Tjunction"}, {4003, "40"}, {4004, "12"}, {4005, "8"}, {4006, "3"}, {4007, "-2.25"},
                     {4008, "199.9"}, {4009, "0.5"}},
                    DID_OK);
  EXPECT_EQ(editMain(pm::NULLHANDLE), 1);
  auto s = shown();
  EXPECT_EQ(script.runs().back().resId, 4001);
  EXPECT_EQ(s[4002], "old title");
  EXPECT_EQ(s[4003], "20");
  EXPECT_EQ(s[4006], "1");
  EXPECT_EQ(s[4007], "  1.50 ");
  EXPECT_EQ(s[4008], "30.0 ");
  EXPECT_EQ(s[4009], "  12.500 ");
  EXPECT_STREQ(Title, "Tjunction");
  EXPECT_EQ(xnumber, 40);
  EXPECT_EQ(ynumber, 12);
  EXPECT_EQ(znumber, 8);
  EXPECT_EQ(lnumber, 3);
  // -2.25 and 0.5 are exact in binary, so they survive single precision unchanged and need no
  // cast; 199.9 on the next line does not.
  EXPECT_EQ(level, -2.25);
  EXPECT_EQ(ManningInit, static_cast<double>(199.9f));  // single precision, widened
  EXPECT_EQ(discharge, 0.5);
}

// One bad field refuses the whole set; the title is taken all the same.
TEST_F(DialogsTest, MainRefusesTheWholeSetForOneBadFieldButTakesTheTitle) {
  // Each entry spoils one field of an otherwise good set: too small, too large, zero, negative or
  // letters. For item 4008 both 200 and 0 are refused, while 199.9 passes in the test above.
  const std::pair<int, const char*> bad[] = {{4003, "3"},    {4004, "abc"}, {4005, "-4"}, {4006, "0"},
                                             {4007, "x"},    {4008, "200"}, {4008, "0"},  {4009, "0"},
                                             {4003, "70000"}};
  for (auto [item, text] : bad) {
    SCOPED_TRACE(std::to_string(item) + " '" + text + "'");
    setMainValues();
    // The bad entry stands last because it may name an item that is already in the list: with
    // {4003, "3"} the field must end as 3 and not as 40.
    script.pushValues({{4002, "new"}, {4003, "40"}, {4009, "2"}, {item, text}}, DID_OK);
    EXPECT_EQ(editMain(pm::NULLHANDLE), 0);
    EXPECT_STREQ(Title, "new");
    // In the rows that spoil another field, 40 is a good value for xnumber and still must not be
    // stored: the numbers are taken all together or not at all.
    EXPECT_EQ(xnumber, 20);
    EXPECT_EQ(lnumber, 1);
    EXPECT_EQ(discharge, 12.5);
  }
}

// A refused OK with a form: shown again, the dialog holds the texts typed
// and names every refused field with its range; nothing but the title is
// stored until the whole set passes.
TEST_F(DialogsTest, MainShownAgainAfterARefusalHoldsWhatWasTypedAndNamesTheField) {
  struct Case {
    std::vector<std::pair<int, std::string>> typed;
    const char* line;
  };
  const Case cases[] = {
      {{{4008, "200"}}, "Refused Manning's M (above 0, below 200)"},
      {{{4003, "3"}}, "Refused streamwise lines (4 or more)"},
      {{{4004, "abc"}, {4009, "0"}}, "Refused cross-stream lines (4 or more), water discharge (above 0)"},
      {{{4005, "-4"}, {4006, "0"}, {4007, "x"}},
       "Refused vertical lines (4 or more), sediment sizes (1 or more), water level (a number)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    setMainValues();
    TypedForm form;
    std::vector<std::pair<int, std::string>> typed{{4002, "surveyed reach"}, {4003, "200"}, {4004, "40"},
                                                   {4005, "20"},             {4009, "35.5"}};
    typed.insert(typed.end(), c.typed.begin(), c.typed.end());
    script.pushValues(typed, DID_OK);
    EXPECT_EQ(editMain(pm::NULLHANDLE, nullptr, &form), 0);
    EXPECT_EQ(xnumber, 20);
    EXPECT_EQ(ManningInit, 30);
    EXPECT_EQ(discharge, 12.5);
    EXPECT_STREQ(Title, "surveyed reach");
    // Shown again: every text as typed (the last one given for an item), the
    // untouched level as first shown, and the line.
    script.pushValues({}, DID_CANCEL);
    EXPECT_EQ(editMain(pm::NULLHANDLE, nullptr, &form), 0);
    std::map<int, std::string> expected{{4002, "surveyed reach"}, {4006, "1"}, {4007, "  1.50 "}, {4008, "30.0 "}};
    for (const auto& [item, text] : typed) expected[item] = text;
    auto s = shown();
    for (const auto& [item, text] : expected) EXPECT_EQ(s[item], text) << item;
    EXPECT_EQ(s[4010], c.line);
    // Cancel empties the form: the next showing has the settings and no line.
    script.pushValues({}, DID_CANCEL);
    editMain(pm::NULLHANDLE, nullptr, &form);
    EXPECT_EQ(shown()[4003], "20");
    EXPECT_EQ(shown()[4010], "");
  }
}

// M 200 refused, then only M corrected: the set is taken as typed, and the
// level left as shown keeps its exact value; the form is emptied.
TEST_F(DialogsTest, MainCorrectedAfterARefusalTakesTheWholeSet) {
  setMainValues();
  level = 1.2345678;
  TypedForm form;
  script.pushValues({{4003, "200"}, {4004, "40"}, {4005, "20"}, {4008, "200"}}, DID_OK);
  EXPECT_EQ(editMain(pm::NULLHANDLE, nullptr, &form), 0);
  script.pushValues({{4008, "40"}}, DID_OK);
  EXPECT_EQ(editMain(pm::NULLHANDLE, nullptr, &form), 1);
  EXPECT_EQ(shown()[4003], "200");
  EXPECT_EQ(shown()[4010], "Refused Manning's M (above 0, below 200)");
  EXPECT_EQ(xnumber, 200);
  EXPECT_EQ(ynumber, 40);
  EXPECT_EQ(znumber, 20);
  EXPECT_EQ(ManningInit, 40);
  EXPECT_EQ(level, 1.2345678);
  EXPECT_TRUE(form.texts.empty());
  EXPECT_TRUE(form.refused.empty());
}

TEST_F(DialogsTest, MainCancelAndHelpTakeNothingAndTheTitleIsCutAt29) {
  // The cast gives both elements the type int, which the loop needs to deduce one type for the
  // braced list.
  for (int button : {int(DID_CANCEL), Help}) {
    setMainValues();
    script.pushValues({{4002, "new"}, {4003, "40"}}, button);
    EXPECT_EQ(editMain(pm::NULLHANDLE), 0);
    EXPECT_STREQ(Title, "old title");
    EXPECT_EQ(xnumber, 20);
  }
  // 40 digits are typed and the first 29 are kept, so the stored title ends with the 8 of the
  // third group of ten.
  script.push([](Hwnd d) {
    pm::WinSetDlgItemText(d, 4002, "0123456789012345678901234567890123456789");
    return int(DID_OK);
  });
  editMain(pm::NULLHANDLE);
  EXPECT_STREQ(Title, "01234567890123456789012345678");
}

// The arrays are used from index 1 to 6. One block correction and one second-order switch are set
// among zeros, so that the tests see ticked and unticked boxes alike.
void setFlowValues() {
  for (int n = 1; n <= 6; ++n) relax[n] = 0.5, sweeps[n] = 3, blockcorr[n] = 0, sou[n] = 0;
  blockcorr[4] = 1, sou[2] = 1;
  lcray = 'Y', simple = 'Y';
  TimeStep = 0.25, XksWall = 0.1, RelaxRhieChow = 1.0, iterGlobalMax = 500, TurbulenceModel = 0;
}

TEST_F(DialogsTest, WaterflowShowsTheSettingsInItsFormats) {
  setFlowValues();
  // These differ from the base values so that fields and boxes wired to the wrong variable show
  // up: relax[4] is the only factor of 0.2.
  relax[4] = 0.2, lcray = 'N', TurbulenceModel = 2;
  script.push([](Hwnd d) {
    // Item numbers are a base plus the equation's index: 5000 for relax, 5010 for sweeps, 5020 for
    // blockcorr and 5030 for sou. So 5024 is blockcorr[4], which is 1, and 5032 is sou[2]. Button
    // states are queried here because the window exists only during the run.
    EXPECT_EQ(pm::WinQueryButtonCheckstate(d, 5024), 1);
    EXPECT_EQ(pm::WinQueryButtonCheckstate(d, 5021), 0);
    EXPECT_EQ(pm::WinQueryButtonCheckstate(d, 5032), 1);
    // These two boxes work in reverse: a tick means the letter 'N'. lcray is 'N', so 5050 is
    // ticked; simple is 'Y', so 5051 is not.
    EXPECT_EQ(pm::WinQueryButtonCheckstate(d, 5050), 1);
    EXPECT_EQ(pm::WinQueryButtonCheckstate(d, 5051), 0);
    // The turbulence buttons count up from 5057, so model 2 is 5059. It shows as chosen although
    // it is disabled; only 5057 can be operated.
    EXPECT_EQ(pm::WinQueryButtonCheckstate(d, 5059), 1);
    EXPECT_EQ(pm::WinQueryButtonCheckstate(d, 5057), 0);
    EXPECT_TRUE(pm::WinIsControlEnabled(d, 5057));
    for (int item : {5058, 5059, 5060, 5053}) EXPECT_FALSE(pm::WinIsControlEnabled(d, item)) << item;
    return int(DID_CANCEL);
  });
  editWaterflow(pm::NULLHANDLE);
  auto s = shown();
  EXPECT_EQ(s[5001], "0.50 ");
  EXPECT_EQ(s[5004], "0.20 ");
  EXPECT_EQ(s[5011], "3");
  EXPECT_EQ(s[5052], "0.250000 ");
  EXPECT_EQ(s[5056], "0.100000 ");
  EXPECT_EQ(s[5055], "1.00 ");
  EXPECT_EQ(s[5100], "500  ");
  EXPECT_EQ(s[5053], "");
  EXPECT_EQ(FlagFlowParamChange, 0);  // Cancel
}

TEST_F(DialogsTest, WaterflowApplyStoresWhatPassesAndKeepsTheRest) {
  setFlowValues();
  script.push([](Hwnd d) {
    const std::pair<int, const char*> texts[] = {
        {5001, "1.99"}, {5002, "2"},    {5003, "abc"},  {5004, "0.0009"},   {5005, "0.3"},
        {5011, "49"},   {5012, "50"},   {5013, "0"},    {5014, "x"},        {5052, "0"},
        {5056, "2.5"},  {5055, "-0.5"}, {5100, "123456789"}};
    for (auto [item, text] : texts) pm::WinSetDlgItemText(d, item, text);
    pm::WinCheckButton(d, 5021, 1);
    pm::WinCheckButton(d, 5024, 0);
    pm::WinCheckButton(d, 5031, 1);
    pm::WinCheckButton(d, 5032, 0);
    pm::WinCheckButton(d, 5050, 1);
    return int(DID_OK);
  });
  editWaterflow(pm::NULLHANDLE);
  EXPECT_EQ(relax[1], static_cast<double>(1.99f));
  EXPECT_EQ(relax[2], 0.5);  // 2 is out of range
  EXPECT_EQ(relax[3], 0.5);  // letters
  EXPECT_EQ(relax[4], 0.5);  // below the bound
  EXPECT_EQ(relax[5], static_cast<double>(0.3f));
  EXPECT_EQ(sweeps[1], 49);
  EXPECT_EQ(sweeps[2], 3);
  EXPECT_EQ(sweeps[3], 3);
  EXPECT_EQ(sweeps[4], 3);
  EXPECT_EQ(blockcorr[1], 1);
  EXPECT_EQ(blockcorr[4], 0);
  EXPECT_EQ(sou[1], 1);
  EXPECT_EQ(sou[2], 0);
  EXPECT_EQ(lcray, 'N');
  EXPECT_EQ(simple, 'Y');
  EXPECT_EQ(TimeStep, 0.25);
  EXPECT_EQ(XksWall, 2.5);
  EXPECT_EQ(XksWallOfCase, 2.5);  // typed in: the case's own, one for all columns
  EXPECT_EQ(RelaxRhieChow, -0.5);  // no range test
  EXPECT_EQ(iterGlobalMax, 1234567);
  EXPECT_EQ(FlagFlowParamChange, 1);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(DialogsTest, WaterflowLeavesSou4Alone) {
  setFlowValues();
  // setFlowValues leaves sou[4] at 0, where a write of 0 would go unnoticed; with 1 it would be
  // seen. sou[2] stays 1 because its box was left ticked.
  sou[4] = 1;
  script.pushValues({}, DID_OK);
  editWaterflow(pm::NULLHANDLE);
  EXPECT_EQ(sou[4], 1);
  EXPECT_EQ(sou[2], 1);
}

// The change request must not reach a solver before the values it asks for:
// while a computation holds the model lock, Apply waits to store and raises
// the request only afterwards.
TEST_F(DialogsTest, WaterflowRaisesTheChangeRequestOnlyAfterStoring) {
  setFlowValues();
  script.pushValues({{5001, "0.7"}}, DID_OK);
  // The lock is taken before the thread starts, so Apply cannot store anything before the checks
  // below.
  std::unique_lock computation(modelLock);
  std::thread mainThread([] { editWaterflow(pm::NULLHANDLE); });
  // The yields give the other thread time to run up to the lock. However far it gets, both checks
  // must hold, so the test does not depend on timing to pass.
  for (int n = 0; n < 200; ++n) std::this_thread::yield();
  {
    // The flag is read under its own lock, and the inner block releases that lock before the join;
    // the dialog thread could otherwise wait for it for ever while this thread waits for the
    // dialog. relax[1] needs no further lock, as the model lock is still held here.
    std::lock_guard<std::mutex> hold(flagLock);
    EXPECT_EQ(FlagFlowParamChange, 0);
  }
  EXPECT_EQ(relax[1], 0.5);
  computation.unlock();
  mainThread.join();
  EXPECT_EQ(FlagFlowParamChange, 1);
  EXPECT_EQ(relax[1], static_cast<double>(0.7f));
}

// SIMPLEC divides by zero or less with a velocity relaxation of 1 or more:
// the pair is refused with a message, keeping the old choice and factor.
TEST_F(DialogsTest, WaterflowRefusesSimplecWithAVelocityRelaxationOfOneOrMore) {
  // The decision rests on the values as they would be after Apply. In the second row nothing is
  // typed, but the old factor 1.2 together with the new tick is refused. In the last two rows 1.5
  // and 1.0 pass because SIMPLEC is not ticked.
  struct Case {
    char simpleBefore;
    double relaxBefore;
    // Empty text means that the field is not touched, so the old factor counts.
    const char* relaxTyped;
    bool tickSimplec;
    bool refused;
  } cases[] = {{'Y', 0.5, "1.0", true, true},  {'Y', 1.2, "", true, true},    {'N', 0.8, "1.5", true, true},
               {'Y', 0.5, "0.9", true, false}, {'N', 0.8, "1.5", false, false}, {'Y', 0.5, "1.0", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.simpleBefore) + " " + std::to_string(c.relaxBefore) + " '" + c.relaxTyped + "'");
    setFlowValues();
    simple = c.simpleBefore, relax[1] = c.relaxBefore;
    FlagFlowParamChange = 0;
    // A recorder for each case keeps the expected count of one message free of earlier cases.
    pm::test::MessageBoxRecorder recorder;
    pm::setMessageBoxHandler(&recorder);
    // The scripted function is stored and run later, so it takes copies of the values instead of
    // references.
    const std::string typed = c.relaxTyped;
    const bool tick = c.tickSimplec;
    script.push([typed, tick](Hwnd d) {
      if (!typed.empty()) pm::WinSetDlgItemText(d, 5001, typed.c_str());
      pm::WinCheckButton(d, 5051, tick);
      pm::WinSetDlgItemText(d, 5052, "0.5");
      return int(DID_OK);
    });
    editWaterflow(pm::NULLHANDLE);
    // The recorder ends with this pass of the loop, so the fixture's handler goes back at once,
    // before the ASSERT below can leave the test.
    pm::setMessageBoxHandler(&boxes);
    EXPECT_EQ(TimeStep, 0.5);  // the other values are stored all the same
    EXPECT_EQ(FlagFlowParamChange, 1);
    if (c.refused) {
      EXPECT_EQ(simple, c.simpleBefore);
      EXPECT_EQ(relax[1], c.relaxBefore);
      // ASSERT, because the next line reads the first box and must not do so when there is none.
      ASSERT_EQ(recorder.boxes().size(), 1u);
      EXPECT_EQ(recorder.boxes()[0].text, SimplecRelaxRefused);
    } else {
      EXPECT_EQ(simple, tick ? 'N' : 'Y');
      EXPECT_TRUE(recorder.boxes().empty());
    }
  }
}

void setSedimentValues() {
  SedimentFormula = 'E';
  ConcFormCoeff = 0.015, ConcFormTstar = 1.5, ConcFormDstar = 0.3;
  density = 2.65, shieldscoeff = 0.047, MaxBedChange = 0.1, iter_morph = 20, conv_morph = 0.001;
  // The entries differ in the control they belong to, as the next test shows. The 7 in the last
  // one is a marker: no control changes it, and OK must leave it alone.
  BedFlags[0] = 1, BedFlags[1] = 2, BedFlags[2] = 1, BedFlags[3] = 1, BedFlags[4] = 0, BedFlags[5] = 7;
  SedimentScheme = 0, FlagZ0Small = 1;
}

TEST_F(DialogsTest, SedimentParametersShowAndOkStores) {
  setSedimentValues();
  script.push([](Hwnd d) {
    // The start values select these controls: formula 'E' is 6103, BedFlags[0] = 1 is 6121,
    // BedFlags[1] = 2 is 6134 and BedFlags[2] = 1 is 6126. BedFlags[3] and BedFlags[4] are the
    // check boxes 6128 and 6130.
    EXPECT_EQ(pm::WinQueryButtonCheckstate(d, 6103), 1);
    EXPECT_EQ(pm::WinQueryButtonCheckstate(d, 6101), 0);
    EXPECT_EQ(pm::WinQueryButtonCheckstate(d, 6121), 1);
    EXPECT_EQ(pm::WinQueryButtonCheckstate(d, 6134), 1);
    EXPECT_EQ(pm::WinQueryButtonCheckstate(d, 6126), 1);
    EXPECT_EQ(pm::WinQueryButtonCheckstate(d, 6128), 1);
    EXPECT_EQ(pm::WinQueryButtonCheckstate(d, 6130), 0);
    EXPECT_EQ(pm::WinQueryButtonCheckstate(d, 6117), 0);
    EXPECT_EQ(pm::WinQueryButtonCheckstate(d, 6118), 1);
    pm::selectRadio(d, 6104);  // Yang
    // 6122 makes BedFlags[0] 2, 6123 makes BedFlags[1] 0 and 6125 makes BedFlags[2] 0.
    pm::selectRadio(d, 6122);
    pm::selectRadio(d, 6123);
    pm::selectRadio(d, 6125);  // Default gradient
    pm::WinCheckButton(d, 6128, 0);
    pm::WinCheckButton(d, 6130, 1);
    pm::WinCheckButton(d, 6118, 0);
    pm::WinSetDlgItemText(d, 6113, "2.7");
    pm::WinSetDlgItemText(d, 6114, "abc");
    pm::WinSetDlgItemText(d, 6116, "-3");  // no range test
    pm::WinSetDlgItemText(d, 6133, "0.00012345");
    return SedOk;
  });
  editSedimParam(pm::NULLHANDLE);
  auto s = shown();
  EXPECT_EQ(script.runs().back().resId, 6100);
  EXPECT_EQ(s[6110], "0.015000 ");
  EXPECT_EQ(s[6113], "2.650000 ");
  EXPECT_EQ(s[6116], "20 ");
  EXPECT_EQ(SedimentFormula, 'Y');
  EXPECT_EQ(density, 2.7);  // "%lf": kept as read
  EXPECT_EQ(shieldscoeff, 0.047);
  EXPECT_EQ(iter_morph, -3);
  EXPECT_EQ(conv_morph, 0.00012);  // the first 7 characters
  EXPECT_EQ(ConcFormCoeff, 0.015);
  EXPECT_EQ(BedFlags[0], 2);
  EXPECT_EQ(BedFlags[1], 0);
  EXPECT_EQ(BedFlags[2], 0);
  EXPECT_EQ(BedFlags[3], 0);
  EXPECT_EQ(BedFlags[4], 1);
  EXPECT_EQ(BedFlags[5], 7);
  EXPECT_EQ(FlagZ0Small, 0);
  EXPECT_EQ(SedimentScheme, 0);
}

TEST_F(DialogsTest, SedimentParametersKeepAFormulaTheDialogDoesNotOfferAndCancelKeepsAll) {
  setSedimentValues();
  // No radio button stands for 'S', so none is chosen, and OK must not read that as a choice of
  // some other formula.
  SedimentFormula = 'S';
  script.push([](Hwnd d) {
    for (int item : {6101, 6102, 6103, 6104, 6105}) EXPECT_EQ(pm::WinQueryButtonCheckstate(d, item), 0);
    return SedOk;
  });
  editSedimParam(pm::NULLHANDLE);
  EXPECT_EQ(SedimentFormula, 'S');
  for (int button : {SedCancel, 3777}) {
    script.pushValues({{6113, "3.0"}}, button);
    editSedimParam(pm::NULLHANDLE);
    EXPECT_EQ(density, 2.65);
  }
}

// Choosing the second-order scheme creates its arrays at once.
TEST_F(DialogsTest, SedimentParametersSouCreatesTheSecondOrderArrays) {
  setSedimentValues();
  xnumber = 6, ynumber = 5, znumber = 4, lnumber = 1;
  // The allocation runs while SedimentScheme is still 0, so the second-order arrays do not exist
  // yet. The null checks make sure that it is the dialog that creates them.
  ASSERT_EQ(kyalloc(), 0);
  ASSERT_EQ(catt, nullptr);
  ASSERT_EQ(aee, nullptr);
  script.push([](Hwnd d) {
    pm::WinCheckButton(d, 6117, 1);
    return SedOk;
  });
  editSedimParam(pm::NULLHANDLE);
  EXPECT_EQ(SedimentScheme, 1);
  EXPECT_NE(catt, nullptr);
  EXPECT_NE(cabb, nullptr);
  EXPECT_NE(aee, nullptr);
}

TEST_F(DialogsTest, SedimentDataShowsTheSizesOfTheCaseAndStoresWhatPasses) {
  lnumber = 1;
  // Each row and column gets a value of its own. The item number is the column's base plus the
  // row: 6000 for inflow, 6010 for grain size, 6020 for fall velocity.
  for (int k = 1; k <= 7; ++k) inflow[k] = 1.0 * k, gsize[k] = 0.001 * k, fallvelo[k] = 0.1 * k;
  script.pushValues({{6001, "2.5"}, {6011, "1.0"}, {6021, "0.05"}, {6002, "9"}, {6012, "0.5"}}, SedOk);
  editSedimData(pm::NULLHANDLE);
  auto s = shown();
  EXPECT_EQ(script.runs().back().resId, 6000);
  EXPECT_EQ(s[6001], "1.000000 ");
  EXPECT_EQ(s[6011], "0.001000 ");
  EXPECT_EQ(s[6021], "0.100000 ");
  for (int k = 2; k <= 7; ++k)
    for (int column : {6000, 6010, 6020}) EXPECT_EQ(s[column + k], "N/A") << column + k;
  EXPECT_EQ(inflow[1], 2.5);
  EXPECT_EQ(gsize[1], 0.001);  // 1.0 is refused
  EXPECT_EQ(fallvelo[1], static_cast<double>(0.05f));
  EXPECT_EQ(inflow[2], 2.0);  // row 2 is not read
  EXPECT_EQ(gsize[2], 0.002);

  // With three sizes the rows 1 to 3 are live and row 4 is the first to show N/A. In row 3 a zero
  // inflow and letters are refused, while the grain size beside them is stored.
  lnumber = 3;
  script.pushValues({{6003, "0"}, {6013, "0.0002"}, {6023, "x"}}, SedOk);
  editSedimData(pm::NULLHANDLE);
  EXPECT_EQ(shown()[6013], "0.003000 ");
  EXPECT_EQ(shown()[6004], "N/A");
  EXPECT_EQ(inflow[3], 3.0);
  EXPECT_EQ(gsize[3], static_cast<double>(0.0002f));
  // 0.1 * 3 is not exactly the double 0.3, hence the tolerance; the value itself was not touched.
  EXPECT_NEAR(fallvelo[3], 0.3, 1e-15);

  script.pushValues({{6001, "7"}}, SedCancel);
  editSedimData(pm::NULLHANDLE);
  EXPECT_EQ(inflow[1], 2.5);
}

// OK (Apply) with no field edited must not round any setting on its way
// through the dialog's text: a wall roughness of 0.019771 m would come back
// from 7 characters in single precision as 0.019770, a bed change limit below
// 5e-7 shown with six decimals as 0. The control.new written before and after
// the dialogs is the same, byte for byte.
TEST_F(DialogsTest, OkWithoutAnEditKeepsEverySettingExactly) {
  copyExample("slope-sediment");
  kread();
  ASSERT_GE(lnumber, 1);
  XksWall = XksWallOfCase = 0.019771;  // as an F 16 of the case
  TimeStep = 0.123456789;
  RelaxRhieChow = 0.8765;
  relax[1] = 0.654321;
  MaxBedChange = 4e-7;
  conv_morph = 0.00012345678;
  gsize[1] = 0.000125;
  fallvelo[1] = 0.0123456;
  inflow[1] = 1234.56789;
  writeControl();
  const std::string before = readFile("control.new");
  ASSERT_NE(before.find("0.019771"), std::string::npos);
  const double settings[] = {XksWall, TimeStep, RelaxRhieChow, relax[1], MaxBedChange,
                             conv_morph, gsize[1], fallvelo[1], inflow[1]};

  script.push([](Hwnd) { return DID_OK; });  // Apply
  editWaterflow(pm::NULLHANDLE);
  script.push([](Hwnd) { return SedOk; });
  editSedimParam(pm::NULLHANDLE);
  script.push([](Hwnd) { return SedOk; });
  editSedimData(pm::NULLHANDLE);
  ASSERT_EQ(script.runs().size(), 3u);

  const double after[] = {XksWall, TimeStep, RelaxRhieChow, relax[1], MaxBedChange,
                          conv_morph, gsize[1], fallvelo[1], inflow[1]};
  for (std::size_t n = 0; n < std::size(settings); ++n) EXPECT_EQ(after[n], settings[n]) << "setting " << n;
  writeControl();
  EXPECT_EQ(readFile("control.new"), before);
}

// An edited field is still read from its first 7 characters; the fields
// around it keep their exact values.
TEST_F(DialogsTest, OnlyTheEditedFieldIsReadBack) {
  // Neither value survives 7 characters, so the untouched roughness would show any reading back of
  // its field.
  XksWall = 0.019771;
  TimeStep = 0.123456789;
  script.pushValues({{5052, "0.25"}}, DID_OK);
  editWaterflow(pm::NULLHANDLE);
  EXPECT_EQ(TimeStep, static_cast<double>(0.25f));
  EXPECT_EQ(XksWall, 0.019771);

  MaxBedChange = 4e-7;
  shieldscoeff = 0.047;
  script.pushValues({{6114, "0.0561234"}}, SedOk);
  editSedimParam(pm::NULLHANDLE);
  EXPECT_EQ(shieldscoeff, 0.05612);  // "%lf" of the first 7 characters
  EXPECT_EQ(MaxBedChange, 4e-7);
}

}  // namespace
