// The line overview against a simulated line with several instruments at several rates: the
// survey finds each at its rate, each is polled in turn, a silent one turns red while the others
// go on, a double click starts the main window's poll there, and the overview keeps off the
// port while the main window holds it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <set>

#include "dialogs/settings.h"
#include "dialogs/user_text.h"
#include "link/baud.h"
#include "link/serial_error.h"
#include "overview/form_overview.h"
#include "service/survey.h"
#include "support/instant_line.h"
#include "support/short_reads.h"
#include "support/ui_fixture.h"
#include "ui/language.h"

namespace k5861::test {
namespace {

constexpr int k9600 = 7;
constexpr int k19200 = 8;

class OverviewTest : public UiFixture {
 protected:
  // A wattmeter at 1 and a voltmeter at 3 at 19200 baud, a frequency meter at 2 at 9600 baud.
  void StartThreeInstruments() {
    StartLine({sim::Instrument::Make('P', 1), sim::Instrument::Make('F', 2),
               sim::Instrument::Make('U', 3)},
              k19200);
    line.WithInstruments([](std::vector<sim::Instrument>& instruments) {
      for (sim::Instrument& instrument : instruments)
        if (instrument.address == 2) instrument.baudIndex = k9600;
    });
    OpenOverviewByKey();
  }
  void OpenOverviewByKey() {
    QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    QApplication::sendEvent(form->EditUa, &f9);
    overview = form->Overview();
    ASSERT_NE(overview, nullptr);
    EXPECT_TRUE(overview->isVisible());
    EXPECT_EQ(overview->windowTitle(), QStringLiteral("Обзор линии"));
  }
  // The overview's link over the same line (its instruments, faults and request log) through a
  // port that takes no time, its fixed waits noted (instant_line.h), a step every millisecond:
  // for the polling, where the rows and the order of the requests are the point, not the line's
  // pacing.
  void OverviewOnInstantLine() {
    const LinkHooks instant = InstantLineHooks(line, nullptr, std::make_shared<InstantLineLog>());
    overview->HooksForTests().openPort = instant.openPort;
    overview->HooksForTests().sleepMs = instant.sleepMs;
    overview->SetStepIntervalMs(1);
  }
  // Runs the events through `steps` of the overview's step intervals, for a look at what the
  // overview did not do meanwhile.
  void ThroughSteps(int steps) { ThroughIntervals(overview->StepIntervalMs(), steps); }
  // Starts a survey of addresses `from`..3 at every rate.
  void SurveyEveryRate(int from = 0) {
    overview->SpinEditFrom->setValue(from);
    overview->SpinEditTo->setValue(3);
    overview->CheckBoxAllRates->setChecked(true);
    overview->ButtonSurvey->click();
  }
  // Rate by rate, address by address: the frequency meter at 9600 first.
  void ExpectTheThreeFound() {
    const auto& found = overview->Instruments();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].address, 2);
    EXPECT_EQ(found[0].baudIndex, k9600);
    EXPECT_EQ(found[0].identity.kind, 'F');
    EXPECT_EQ(found[1].address, 1);
    EXPECT_EQ(found[1].baudIndex, k19200);
    EXPECT_EQ(found[2].address, 3);
    EXPECT_EQ(found[2].identity.kind, 'U');
  }
  int RowOf(int address) const {
    const auto& found = overview->Instruments();
    for (std::size_t i = 0; i < found.size(); ++i)
      if (found[i].address == address) return static_cast<int>(i);
    return -1;
  }
  // On the instant line: the overview's steps run one after another by StepUntil.
  bool OverviewStepUntil(const std::function<bool()>& done) {
    return StepUntil([this] { overview->Step(); }, done);
  }
  // Every instrument has completed `cycles` more measurement groups than now (instant line).
  bool EachPolledMore(int cycles) {
    std::vector<int> target;
    for (const auto& in : overview->Instruments()) target.push_back(in.cycles + cycles);
    return OverviewStepUntil([&] {
      for (std::size_t i = 0; i < target.size(); ++i)
        if (overview->Instruments()[i].cycles < target[i]) return false;
      return true;
    });
  }
  TFormOverview* overview = nullptr;
};

// Through the main window's port, opened and closed for each address at each rate.
TEST_F(OverviewTest, FindsEveryInstrumentAtItsRate) {
  StartThreeInstruments();
  // Silent addresses cost the overview's ports a short read, not the designed time-outs; the
  // steps follow each other sooner than designed.
  overview->HooksForTests().openPort = OpenWithShortReads;
  overview->SetStepIntervalMs(1);
  // The rates below 9600, where nobody listens, are surveyed by a probe that notes them and
  // hears nobody (even the quick survey listens most of a second per address at 110 baud); 9600
  // and 19200 by the survey's own probe, each finding only the instruments listening at its
  // rate. That probe gives a reply 100 ms to begin (designed: kDefaultReplyWaitMs), as a loaded
  // machine may run the line's side that late; the addresses from 1, where the instruments are.
  std::set<int> ratesTried;
  overview->SetProbe([&](Link& link, std::uint8_t address) -> std::optional<service::Identity> {
    const int baud = link.Hooks().baudRate();
    ratesTried.insert(baud);
    if (baud < 9600) return std::nullopt;
    return service::SurveyAddress(link, address, 100);
  });
  SurveyEveryRate(1);
  ASSERT_TRUE(WaitUntil([&] { return !overview->Surveying(); }, 60s));
  EXPECT_EQ(ratesTried.size(), kBaudRates.size());
  ExpectTheThreeFound();
  // A row each as soon as it is found.
  QTableWidget& table = *overview->TableInstruments;
  ASSERT_EQ(table.rowCount(), 3);
  EXPECT_EQ(table.item(1, TFormOverview::kColAddress)->text(), QStringLiteral("1"));
  EXPECT_EQ(table.item(1, TFormOverview::kColBaud)->text(), QStringLiteral("19200"));
  EXPECT_EQ(table.item(0, TFormOverview::kColBaud)->text(), QStringLiteral("9600"));
  EXPECT_TRUE(
      table.item(1, TFormOverview::kColKind)->text().startsWith(QStringLiteral("Ваттметр")));
}

TEST_F(OverviewTest, PollsEachInTurnShowsTheSilentOneRedAndLeavesThePortToTheMainWindow) {
  StartThreeInstruments();
  OverviewOnInstantLine();
  SurveyEveryRate();
  ASSERT_TRUE(OverviewStepUntil([&] { return !overview->Surveying(); }));
  ExpectTheThreeFound();

  // Each in turn: its user text once, then its measurement groups.
  ASSERT_TRUE(EachPolledMore(1));
  QTableWidget& table = *overview->TableInstruments;
  ASSERT_EQ(table.rowCount(), 3);
  EXPECT_EQ(table.item(1, TFormOverview::kColAddress)->text(), QStringLiteral("1"));
  EXPECT_TRUE(table.item(1, TFormOverview::kColReadings)->text().contains(QStringLiteral("Ia = ")));
  EXPECT_TRUE(table.item(1, TFormOverview::kColReadings)->text().contains(QStringLiteral(" A")));
  EXPECT_EQ(table.item(1, TFormOverview::kColStatus)->text().size(), 4);
  EXPECT_TRUE(table.item(2, TFormOverview::kColAge)->text().endsWith(QStringLiteral("с")));
  for (int row = 0; row < 3; ++row) EXPECT_FALSE(overview->RowFailed(row)) << row;

  // The voltmeter falls silent: its row turns red, and stays red through a whole group of its
  // own while the others go on fresh (each of them polled once more meanwhile).
  line.AddFault({.fault = sim::Fault::Silent, .address = 3, .count = -1});
  ASSERT_TRUE(OverviewStepUntil([&] { return overview->RowFailed(RowOf(3)); }));
  ASSERT_TRUE(EachPolledMore(1));
  EXPECT_TRUE(overview->RowFailed(RowOf(3)));
  EXPECT_FALSE(overview->RowFailed(RowOf(1)));
  EXPECT_FALSE(overview->RowFailed(RowOf(2)));
  EXPECT_EQ(table.item(RowOf(3), 0)->foreground().color(), QColor(0xB0, 0x00, 0x00));

  // Stop holds the work; released it goes on.
  overview->ButtonPause->click();
  line.ClearTraffic();
  ThroughSteps(20);
  EXPECT_TRUE(Requests().empty());
  overview->ButtonPause->click();
  ASSERT_TRUE(WaitUntil([&] { return !Requests().empty(); }));

  // A double click: the main window takes the wattmeter's address and rate and polls it; the
  // overview keeps off the port meanwhile.
  InstantLine();
  emit table.cellDoubleClicked(RowOf(1), 0);
  EXPECT_TRUE(Running());
  EXPECT_EQ(form->SpinEditAdr->value(), 1);
  EXPECT_EQ(form->ComboBoxBaudRate->currentIndex(), k19200);
  ASSERT_TRUE(TickUntil([&] { return !form->EditQ->text().isEmpty(); }));
  line.ClearTraffic();
  ThroughSteps(20);
  EXPECT_GE(Requests().size(), 2u) << "the main window polls on";
  for (int address : RequestAddresses()) EXPECT_EQ(address, 1);
  EXPECT_TRUE(boxes.empty());
}

// A text written and a move made through the main window's dialogs show in the instrument's
// row at once: its new text, its new address, no red left over from the old place.
TEST_F(OverviewTest, ATextOrAMoveThroughTheWindowUpdatesTheRow) {
  StartLine({sim::Instrument::Make('U', 1)});
  OpenOverviewByKey();
  OverviewOnInstantLine();
  overview->SpinEditFrom->setValue(0);
  overview->SpinEditTo->setValue(3);
  overview->ButtonSurvey->click();
  ASSERT_TRUE(OverviewStepUntil([&] { return !overview->Surveying(); }));
  ASSERT_TRUE(EachPolledMore(1));
  overview->ButtonPause->click();  // the rows as the survey left them, from here on
  ASSERT_EQ(overview->Instruments().size(), 1u);
  QTableWidget& table = *overview->TableInstruments;

  InstantLine();
  form->SetAddress(1);
  struct Step {
    const char* name;
    std::function<void()> write;
    QString address;
    QString text;
  };
  const std::vector<Step> steps{
      {"a text",
       [&] {
         OnNext<TFormUserText>([](TFormUserText& d) {
           d.EditNewUserText->setText(QStringLiteral("Насос 2"));
           d.ButtonOK->click();
         });
         form->ButtonUserMsg->click();
       },
       QStringLiteral("1"), QStringLiteral("Насос 2")},
      {"a move",
       [&] {
         OnNext<TFormSettings>([](TFormSettings& d) {
           d.SpinEditNewAddr->setValue(5);
           d.ButtonOK->click();
         });
         form->ButtonSettinds->click();
       },
       QStringLiteral("5"), QStringLiteral("Насос 2")},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.write();
    EXPECT_EQ(table.item(0, TFormOverview::kColAddress)->text(), step.address);
    EXPECT_EQ(table.item(0, TFormOverview::kColText)->text(), step.text);
    EXPECT_FALSE(overview->RowFailed(0));
  }
  EXPECT_EQ(line.Instruments()[0].address, 5);
  // Polled at its new place: no red.
  overview->ButtonPause->click();
  ASSERT_TRUE(EachPolledMore(1));
  EXPECT_FALSE(overview->RowFailed(0));
}

TEST_F(OverviewTest, TheOptionOpensItAndSurveysAtOnce) {
  StartLine({sim::Instrument::Make('U', 0)});
  MainOptions options;
  options.listSystemPorts = false;
  options.openOverview = true;
  TFormMain other(options);
  ASSERT_NE(other.Overview(), nullptr);
  EXPECT_TRUE(other.Overview()->isVisible());
  EXPECT_TRUE(other.Overview()->Surveying());
  // No port selected there: the first step says so and holds.
  other.Overview()->Step();
  EXPECT_TRUE(other.Overview()->ButtonPause->isChecked());
  EXPECT_TRUE(other.Overview()->LabelState->text().startsWith(ui::CoreText(kPortOpenError)))
      << other.Overview()->LabelState->text().toStdString();
}

}  // namespace
}  // namespace k5861::test
