// The search for a silent instrument, opened by "Старт" when the chosen address does not answer.
#include "dialogs/find_apparat.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "link/commands.h"
#include "support/ui_fixture.h"
#include "ui/scaling.h"

namespace k5861::test {
namespace {

const QString kNotFoundCaption = QString(19, ' ') + "Ошибка!";
const QString kNotFoundText =
    "            Прибор не найден.\r\n"
    "            Возможные причины:\r\n"
    "- не включен прибор;\r\n"
    "- неправильно или не подключен кабель;\r\n"
    "- неправильно установлен СОМ-порт;\r\n"
    "- неправильно установлена скорость обмена.";

// The first `count` entries (all of them when there are fewer).
std::vector<int> Prefix(const std::vector<int>& values, std::size_t count) {
  return std::vector<int>(values.begin(), values.begin() + std::min(count, values.size()));
}

std::vector<int> Range(int first, int last) {
  std::vector<int> values;
  for (int v = first; v <= last; ++v) values.push_back(v);
  return values;
}

class FindApparatTest : public UiFixture {
 protected:
  // The dialog's look, read when it opens.
  struct Seen {
    QString panel;
    int progress = -1;
  };

  // Clicks "Выполнить" on the next search dialog and notes the panel and bar when it is done.
  void RunNextSearch(Seen* seen = nullptr) {
    OnNext<TFormFindApparat>([seen](TFormFindApparat& dialog) {
      dialog.ButtonOK->click();
      if (seen != nullptr) *seen = {dialog.PanelAddr->text(), dialog.ProgressBarFind->value()};
    });
  }

  void ExpectNotFound() {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, kNotFoundCaption);
    EXPECT_EQ(boxes[0].text, kNotFoundText);
    EXPECT_EQ(boxes[0].icon, ui::BoxIcon::None);
    EXPECT_EQ(boxes[0].buttons, ui::BoxButtons::Ok);
    EXPECT_TRUE(Stopped());
    EXPECT_FALSE(form->Exchange().DeviceFound());
    EXPECT_EQ(form->Label1->text(), QString("Прибор не найден"));
  }
};

TEST_F(FindApparatTest, OpensWaitingWithFocusOnStop) {
  StartLine({});
  InstantLine();
  bool opened = false;
  OnNext<TFormFindApparat>([&](TFormFindApparat& dialog) {
    opened = true;
    EXPECT_EQ(dialog.windowTitle(), QString("Прибор не найден"));
    EXPECT_EQ(dialog.Label1->text(), QString("Выполнить автоматический поиск?"));
    EXPECT_EQ(dialog.size(), QSize(ui::Scaled(282), ui::Scaled(144)));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.ButtonNo->geometry(),
              QRect(ui::Scaled(153), ui::Scaled(96), ui::Scaled(120), ui::Scaled(33)));
    EXPECT_EQ(dialog.focusWidget(), dialog.ButtonNo);
    EXPECT_TRUE(dialog.PanelAddr->text().isEmpty());
    EXPECT_EQ(dialog.ProgressBarFind->maximum(), 255);
    EXPECT_FALSE(dialog.SearchAborted);
    dialog.ButtonNo->click();
  });
  form->SpeedButtonStart->click();
  EXPECT_TRUE(opened);
}

// The search on the paced line; the tests after it take the line time out. The address box
// holds an address nobody answers at and the instrument is at 0, where the search begins: one
// silent exchange on the line (each costs the read time-outs), the search's walk past silent
// addresses being the instant line's (CloseBoxDuringTheSearchDoesNotStopIt and others).
TEST_F(FindApparatTest, FindsASilentAddresssInstrumentAndPollsIt) {
  StartLine({sim::Instrument::Make('U', 0)});
  form->SpinEditAdr->setValue(1);
  ShortReads();  // the silent address gives up early; what goes on the wire stays the same
  Seen seen;
  RunNextSearch(&seen);
  form->SpeedButtonStart->click();

  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(form->Exchange().DeviceFound());
  EXPECT_EQ(form->SpinEditAdr->value(), 0);
  EXPECT_TRUE(Running());
  EXPECT_EQ(form->Kind(), 'U');
  EXPECT_TRUE(form->Label1->text().startsWith("Вольтметр"));
  EXPECT_EQ(seen.panel, QString("Адрес: 0"));
  EXPECT_EQ(seen.progress, 0);

  // The identification at 1, then the scan from 0 on, each asking 0x9E with d0 = 0.
  const std::vector<int> expected{1, 0};
  const auto requests = Requests();
  ASSERT_GE(requests.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(requests[i].bytes[kReqAddress], expected[i]);
    EXPECT_EQ(requests[i].bytes[kReqCommand], kCmdReadInfo);
    EXPECT_EQ(requests[i].bytes[kReqD0], 0);
  }
  // The poll runs at the found address without a further click.
  ASSERT_TRUE(WaitUntil([&] {
    const auto all = RequestCommands();
    return all.size() > expected.size() + 2 && all.back() != kCmdReadInfo;
  }));
  const auto addresses = RequestAddresses();
  for (std::size_t i = expected.size(); i < addresses.size(); ++i) EXPECT_EQ(addresses[i], 0) << i;
}

TEST_F(FindApparatTest, DeclinedSearchShowsNotFoundAndStops) {
  StartLine({sim::Instrument::Make('U', 5)});
  InstantLine();
  OnNext<TFormFindApparat>([](TFormFindApparat& dialog) { dialog.ButtonNo->click(); });
  form->SpeedButtonStart->click();

  ExpectNotFound();
  EXPECT_EQ(RequestAddresses(), std::vector<int>{0});  // the identification only
}

TEST_F(FindApparatTest, EscBeforeTheSearchTriesAddressZeroOnly) {
  StartLine({sim::Instrument::Make('U', 5)});
  InstantLine();
  bool stayedOpen = false;
  OnNext<TFormFindApparat>([&](TFormFindApparat& dialog) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog.ButtonNo, &esc);
    QCoreApplication::processEvents();
    stayedOpen = dialog.isVisible() && dialog.SearchAborted;
    dialog.ButtonOK->click();
  });
  form->SpeedButtonStart->click();

  EXPECT_TRUE(stayedOpen);
  ExpectNotFound();
  EXPECT_EQ(RequestAddresses(), (std::vector<int>{0, 0}));
}

TEST_F(FindApparatTest, StopDuringTheSearchEndsItAfterTheAttempt) {
  StartLine({sim::Instrument::Make('U', 200)});
  InstantLine();
  OnNext<TFormFindApparat>([](TFormFindApparat& dialog) {
    // Handled when the first attempt pumps messages, before its request goes out; the search
    // looks at it once that attempt is unanswered.
    QTimer::singleShot(0, dialog.ButtonNo, &QPushButton::click);
    dialog.ButtonOK->click();
  });
  form->SpeedButtonStart->click();

  ExpectNotFound();
  EXPECT_EQ(RequestAddresses(), (std::vector<int>{0, 0}));
}

TEST_F(FindApparatTest, AnAnswerToTheAttemptInProgressCountsDespiteStop) {
  StartLine({sim::Instrument::Make('I', 0)});
  InstantLine();
  line.AddFault({.fault = sim::Fault::Silent,
                 .address = 0,
                 .command = kCmdReadInfo,
                 .count = 1});  // the first identification only
  OnNext<TFormFindApparat>([](TFormFindApparat& dialog) {
    // Handled when the first attempt pumps messages, before its request goes out.
    QTimer::singleShot(0, dialog.ButtonNo, &QPushButton::click);
    dialog.ButtonOK->click();
  });
  form->SpeedButtonStart->click();

  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(form->Exchange().DeviceFound());
  EXPECT_TRUE(Running());
  EXPECT_EQ(form->Kind(), 'I');
}

TEST_F(FindApparatTest, CloseBoxDuringTheSearchDoesNotStopIt) {
  StartLine({sim::Instrument::Make('P', 2)});
  InstantLine();
  bool closeTried = false;
  OnNext<TFormFindApparat>([&](TFormFindApparat& dialog) {
    // Handled when the first attempt pumps messages: the search is running then.
    QTimer::singleShot(0, &dialog, [&dialog, &closeTried] {
      closeTried = true;
      dialog.close();
    });
    dialog.ButtonOK->click();
  });
  form->SpeedButtonStart->click();

  EXPECT_TRUE(closeTried);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(form->SpinEditAdr->value(), 2);
  EXPECT_TRUE(Running());
  EXPECT_EQ(Prefix(RequestAddresses(), 4), (std::vector<int>{0, 0, 1, 2}));
}

TEST_F(FindApparatTest, FoundAtTheCurrentAddressKeepsThePortOpen) {
  StartLine({sim::Instrument::Make('U', 3)});
  InstantLine();
  form->SpinEditAdr->setValue(3);
  line.AddFault({.fault = sim::Fault::Silent,
                 .address = 3,
                 .command = kCmdReadInfo,
                 .count = 1});  // the identification goes unheard
  RunNextSearch();
  form->SpeedButtonStart->click();

  EXPECT_TRUE(form->Exchange().DeviceFound());
  EXPECT_EQ(form->SpinEditAdr->value(), 3);
  EXPECT_TRUE(Running());
  EXPECT_EQ(portOpens, 1);
  EXPECT_EQ(Prefix(RequestAddresses(), 5), (std::vector<int>{3, 0, 1, 2, 3}));
}

TEST_F(FindApparatTest, FindsAnInstrumentOnTheLastAttempt) {
  // Every other address holds an instrument whose replies never check out: a reply that is
  // there but garbled finds nobody.
  std::vector<sim::Instrument> instruments;
  for (int a = 0; a <= 255; ++a) instruments.push_back(sim::Instrument::Make('U', a));
  StartLine(instruments);
  InstantLine();
  for (int a = 0; a < 255; ++a)
    line.AddFault(
        {.fault = sim::Fault::BadChecksum, .address = a, .command = kCmdReadInfo, .count = -1});
  Seen seen;
  RunNextSearch(&seen);
  form->SpeedButtonStart->click();

  EXPECT_TRUE(form->Exchange().DeviceFound());
  EXPECT_EQ(form->SpinEditAdr->value(), 255);
  EXPECT_TRUE(Running());
  EXPECT_EQ(seen.panel, QString("Адрес: 255"));
  EXPECT_EQ(seen.progress, 255);
  std::vector<int> expected{0};
  for (int a : Range(0, 255)) expected.push_back(a);
  EXPECT_EQ(Prefix(RequestAddresses(), expected.size()), expected);
}

}  // namespace
}  // namespace k5861::test
