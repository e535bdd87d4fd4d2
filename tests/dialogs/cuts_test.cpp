// The cuts dialog against the simulated line: what goes on the wire, what the edits show, and
// that the main window's timer and port are left stopped and the main poll can resume.
#include "dialogs/cuts.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "link/commands.h"
#include "support/ui_fixture.h"

namespace k5861::test {
namespace {

// Runs each case inside the dialog's modal loop. Bodies copy what they need into locals of the
// test, because the dialog is gone once InCuts() returns, while the traffic log, the boxes and the
// main window can still be checked then.
class CutsTest : public UiFixture {
 protected:
  // Opens the cuts dialog from the main window's "Срезы" and runs `body` inside its modal loop;
  // a dialog the body leaves open is closed with "Выход".
  void InCuts(const std::function<void(TFormCuts&)>& body) {
    bool ran = false;
    // Must be registered before the click below, which does not return until the modal dialog has
    // closed. For the same reason the handler can hold `ran` and `body` by reference.
    OnNext<TFormCuts>([&](TFormCuts& dialog) {
      ran = true;
      body(dialog);
      // A failed ASSERT in the body returns from the body only, so this click still runs and the
      // modal loop ends. A body that has closed the dialog itself skips it.
      if (dialog.isVisible()) dialog.ButtonExitCuts->click();
    });
    form->ButtonCuts->click();
    // Without this check a dialog that never opened would skip every expectation in the body and
    // the test would pass.
    EXPECT_TRUE(ran) << "the cuts dialog did not open";
  }

  // "Прочитать", then waits until the read has stopped the timer by itself.
  bool ReadCut(TFormCuts& dialog) {
    // Drops the traffic so far, so that CutRequests() afterwards holds this read alone.
    line.ClearTraffic();
    dialog.ButtonReadCuts->click();
    // Also true at once when the click has started no timer.
    return WaitUntil([&] { return !form->Timer1->isActive(); });
  }

  // Cut requests (everything but the identification), in order.
  std::vector<sim::TrafficEntry> CutRequests() const {
    std::vector<sim::TrafficEntry> cuts;
    // The length is tested first, so the command byte is looked at only in full 8-byte requests.
    for (const auto& entry : Requests())
      if (entry.bytes.size() == 8 && entry.bytes[2] != kCmdReadInfo) cuts.push_back(entry);
    return cuts;
  }
};

TEST_F(CutsTest, AmmeterReadsOneCutItemAndStops) {
  auto ammeter = sim::Instrument::Make('I', 0);
  // The key is quantity and phase. Phase 0 matches the d0 of 0 that the ammeter's request carries.
  ammeter.cutReadings[{'I', 0}] = 1.5;
  ammeter.cutNumber = 7;
  StartLine({ammeter});

  QString caption, text;
  std::vector<bool> visible;
  int cutNumber = -1;
  InCuts([&](TFormCuts& d) {
    // Differs from the instrument's 7, so the final value shows whether the reply was taken over.
    d.SpinEditNumCuts->setValue(200);
    ASSERT_TRUE(ReadCut(d));
    caption = d.GroupBoxCuts->title();
    text = d.EditUa->text();
    cutNumber = d.SpinEditNumCuts->value();
    for (int f = 0; f < 14; ++f)
      visible.push_back(d.FieldEdit(static_cast<Field>(f))->isVisibleTo(&d));
  });

  const auto cuts = CutRequests();
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_EQ(cuts[0].bytes[1], 0);
  EXPECT_EQ(cuts[0].bytes[2], kCmdReadCutCurrent);
  EXPECT_EQ(cuts[0].bytes[3], 0);  // d0 as the identification left it
  EXPECT_EQ(text, "I = 1.500     A");
  EXPECT_EQ(caption, "Амперметр TN5861, срезы");
  EXPECT_EQ(cutNumber, 7);  // reply byte 3 replaces what was typed
  ASSERT_EQ(visible.size(), 14u);
  // The ammeter's single current is shown in the Ua edit. Together with the count of one below,
  // this proves the other 13 edits hidden.
  EXPECT_TRUE(visible[static_cast<int>(Field::Ua)]);
  EXPECT_EQ(std::count(visible.begin(), visible.end(), true), 1);
  EXPECT_TRUE(Stopped());
}

TEST_F(CutsTest, WattmeterReadsFourteenItemsInOrderAndAFailedItemShowsMarks) {
  struct Item {
    char quantity;
    char phase;
    double value;
    const char* edit;
    const char* text;  // expected; empty: the reply is made to fail
  };
  // Listed in the order of the requests, since the checks below compare by index. Ub has a value
  // in the instrument but an empty text: the fault lets the first voltage request (Ua) pass and
  // silences the next. The total P is -75, not the phases' sum of 303.75, so a total added up by
  // the dialog would be noticed.
  const Item items[] = {
      {'I', 'a', 1.5, "EditIa", "Ia = 1.500     A"},
      {'I', 'b', 2.5, "EditIb", "Ib = 2.500     A"},
      {'I', 'c', 3.5, "EditIc", "Ic = 3.500     A"},
      {'U', 'a', 220.5, "EditUa", "Ua = 220.500   V"},
      {'U', 'b', 221.5, "EditUb", ""},
      {'U', 'c', 222.5, "EditUc", "Uc = 222.500   V"},
      {'P', 'a', 100.25, "EditPa", "Pa = 100.250   Wt"},
      {'P', 'b', 101.25, "EditPb", "Pb = 101.250   Wt"},
      {'P', 'c', 102.25, "EditPc", "Pc = 102.250   Wt"},
      {'P', '_', -75.0, "EditP", "P = -75.000   Wt"},
      {'Q', 'a', 10.5, "EditQa", "Qa = 10.500    war"},
      {'Q', 'b', 11.5, "EditQb", "Qb = 11.500    war"},
      {'Q', 'c', 12.5, "EditQc", "Qc = 12.500    war"},
      {'Q', '_', 34.5, "EditQ", "Q = 34.500    war"},
  };
  auto wattmeter = sim::Instrument::Make('P', 3);
  for (const Item& item : items) wattmeter.cutReadings[{item.quantity, item.phase}] = item.value;
  StartLine({wattmeter});
  InstantLine();
  form->SpinEditAdr->setValue(3);
  // Item 4 (second voltage request) gets no reply.
  line.AddFault({.fault = sim::Fault::Silent, .command = kCmdReadCutVoltage, .skip = 1});

  std::map<QString, QString> texts;
  QString caption;
  bool allVisible = true;
  InCuts([&](TFormCuts& d) {
    ASSERT_TRUE(ReadCut(d));
    caption = d.GroupBoxCuts->title();
    for (const Item& item : items) {
      auto* edit = d.findChild<QLineEdit*>(item.edit);
      ASSERT_NE(edit, nullptr) << item.edit;
      texts[item.edit] = edit->text();
      allVisible = allVisible && edit->isVisibleTo(&d);
    }
  });

  EXPECT_EQ(caption, "Ваттметр TW5861, срезы");
  EXPECT_TRUE(allVisible);
  const auto cuts = CutRequests();
  // All 14 requests are expected in spite of the silent one: a failed item is neither repeated nor
  // ends the read.
  ASSERT_EQ(cuts.size(), std::size(items));
  for (std::size_t i = 0; i < std::size(items); ++i) {
    const Item& item = items[i];
    SCOPED_TRACE(item.edit);
    EXPECT_EQ(cuts[i].bytes[1], 3);
    // The command depends on the quantity letter alone; the phases of one quantity share it and
    // differ in d0, checked next.
    EXPECT_EQ(cuts[i].bytes[2], item.quantity + kCutCommandOffset);
    EXPECT_EQ(cuts[i].bytes[3], item.phase);
    EXPECT_EQ(texts[item.edit], *item.text ? QString(item.text) : QString("???"));
  }
  EXPECT_TRUE(Stopped());
}

TEST_F(CutsTest, RecordGoesToAddress250WithTheCutNumberAfterIdentifying) {
  StartLine({sim::Instrument::Make('U', 17)});
  form->SpinEditAdr->setValue(17);
  form->HostLink().RequestFrame[kReqD1] = 0x33;  // a leftover the record request must overwrite

  InCuts([&](TFormCuts& d) {
    d.SpinEditNumCuts->setValue(5);
    line.ClearTraffic();
    d.ButtonWriteCuts->click();
    EXPECT_TRUE(Stopped());
  });

  ASSERT_TRUE(WaitUntil([&] { return Requests().size() >= 2; }));
  const auto requests = Requests();
  // The wait above sets only a lower bound; this rules out a third request.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].bytes[1], 17);
  EXPECT_EQ(requests[0].bytes[2], kCmdReadInfo);
  EXPECT_EQ(requests[1].bytes[1], 250);
  EXPECT_EQ(requests[1].bytes[2], kCmdRecordCut);
  EXPECT_EQ(requests[1].bytes[3], 5);
  // The 0x33 left in d1 would show up here.
  EXPECT_EQ(requests[1].bytes[4], 0);
  // The instrument sits at 17, yet it took the number from a frame sent to 250.
  EXPECT_EQ(line.Instruments()[0].cutNumber, 5);
  EXPECT_EQ(form->Kind(), 'U');
}

TEST_F(CutsTest, SilentInstrumentShowsNotFoundAndStartsNoTick) {
  StartLine({sim::Instrument::Make('I', 9)});  // nothing answers at address 0
  InstantLine();

  QString caption;
  InCuts([&](TFormCuts& d) {
    // Registered before the read, because the search opens while the click on "Прочитать" is still
    // being handled.
    OnNextDialog([](QDialog& search) { search.reject(); });  // the search is declined
    ReadCut(d);
    caption = d.GroupBoxCuts->title();
  });

  EXPECT_EQ(caption, "Прибор не найден");
  // The first entry is the cuts dialog itself, the second the search.
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[1], "k5861::TFormFindApparat");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.contains("Прибор не найден."));
  EXPECT_TRUE(CutRequests().empty());
  EXPECT_TRUE(Stopped());
}

TEST_F(CutsTest, ClosingDuringAReadStopsTheTimerAndThePortForGood) {
  StartLine({sim::Instrument::Make('Q', 0)});

  bool stoppedOnClose = false;
  InCuts([&](TFormCuts& d) {
    line.ClearTraffic();
    d.ButtonReadCuts->click();
    // Four requests put the close in the middle of the read; the active timer asserted next
    // confirms that it has not finished.
    ASSERT_TRUE(WaitUntil([&] { return CutRequests().size() >= 4; }));
    ASSERT_TRUE(form->Timer1->isActive());
    d.close();  // the window's close box
    // Taken right after the close, before InCuts() returns, so that nothing later can account for
    // the stop.
    stoppedOnClose = Stopped();
  });
  EXPECT_TRUE(stoppedOnClose);
  EXPECT_FALSE(form->Ticks().Held()) << "the destroyed dialog's tick is still installed";

  // Nothing more goes out: no tick reaches the destroyed dialog.
  const std::size_t sent = Requests().size();
  ThroughTicks(4);
  EXPECT_EQ(Requests().size(), sent);
  EXPECT_TRUE(Stopped());
}

TEST_F(CutsTest, StartAfterTheDialogRunsTheMainPollAgain) {
  StartLine({sim::Instrument::Make('I', 0)});
  InCuts([&](TFormCuts& d) { ASSERT_TRUE(ReadCut(d)); });
  ASSERT_TRUE(Stopped());

  line.ClearTraffic();
  form->SpeedButtonStart->click();
  // Waits for the current reading itself, because the identification comes first on the wire.
  ASSERT_TRUE(WaitUntil([&] {
    const auto commands = RequestCommands();
    return std::find(commands.begin(), commands.end(), kCmdReadCurrent) != commands.end();
  }));
  EXPECT_TRUE(Running());
  const auto commands = RequestCommands();
  // A cut command here would mean that the timer still drives the dialog's read instead of the
  // main poll.
  EXPECT_EQ(std::count(commands.begin(), commands.end(), kCmdReadCutCurrent), 0);
}

}  // namespace
}  // namespace k5861::test
