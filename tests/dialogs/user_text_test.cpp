// The user text dialog against the simulated line: the text offered for editing, the 32
// character requests that "OK" sends after identifying the instrument afresh, and the text read
// back after them and reported.
#include "dialogs/user_text.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <chrono>
#include <string>
#include <vector>

#include "dialogs/find_apparat.h"
#include "link/commands.h"
#include "monitor/form_monitor.h"
#include "support/ui_fixture.h"

namespace k5861::test {
namespace {

constexpr std::uint8_t kLeftoverD2 = 0x5A;

// "Введите новый текст" in code page 866, padded with spaces.
std::vector<int> PromptBytes() {
  std::vector<int> bytes{0x82, 0xA2, 0xA5, 0xA4, 0xA8, 0xE2, 0xA5, 0x20, 0xAD, 0xAE,
                         0xA2, 0xEB, 0xA9, 0x20, 0xE2, 0xA5, 0xAA, 0xE1, 0xE2};
  bytes.resize(32, 0x20);
  return bytes;
}

class UserTextTest : public UiFixture {
 protected:
  // Notes, at each write pause, whether the hourglass is shown then.
  void WatchCursorInPauses() {
    pauses.during = [this] {
      const QCursor* cursor = QApplication::overrideCursor();
      waitCursorInPauses.push_back(cursor != nullptr && cursor->shape() == Qt::WaitCursor);
    };
  }

  // Opens the dialog from the main window and runs `action` in it.
  void OpenUserText(std::function<void(TFormUserText&)> action) {
    form->HostLink().RequestFrame[kReqD2] = kLeftoverD2;
    OnNext<TFormUserText>(std::move(action));
    form->ButtonUserMsg->click();
  }

  std::vector<sim::TrafficEntry> TextRequests() const {
    std::vector<sim::TrafficEntry> text;
    for (const auto& r : Requests())
      if (r.bytes[2] == kCmdWriteTextChar) text.push_back(r);
    return text;
  }

  // One request per position to `address`: d0 the position, d1 the byte, d2 left as it was.
  void ExpectText(const std::vector<int>& bytes, int address) {
    // The line logs a request once it is all through, a request's line time after the program
    // wrote it: the last one may still be on its way when the dialog is done.
    WaitUntil([&] { return TextRequests().size() >= 32; }, 2s);
    const auto requests = TextRequests();
    ASSERT_EQ(requests.size(), 32u);
    std::vector<int> sent;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i].bytes[1], address);
      EXPECT_EQ(requests[i].bytes[3], static_cast<int>(i));
      EXPECT_EQ(requests[i].bytes[5], kLeftoverD2);
      sent.push_back(requests[i].bytes[4]);
    }
    EXPECT_EQ(sent, bytes);
    EXPECT_TRUE(Stopped());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }

  // After the 32 writes, the text read back from `address` while the port was still open: 0x9E
  // with d0 = 0..31, then nothing more.
  void ExpectReadBack(int address) {
    const auto requests = Requests();
    std::size_t lastWrite = 0;
    for (std::size_t i = 0; i < requests.size(); ++i)
      if (requests[i].bytes[2] == kCmdWriteTextChar) lastWrite = i;
    ASSERT_EQ(requests.size(), lastWrite + 1 + 32);
    for (std::size_t i = 0; i < 32; ++i) {
      const auto& read = requests[lastWrite + 1 + i];
      EXPECT_EQ(read.bytes[1], address) << i;
      EXPECT_EQ(read.bytes[2], kCmdReadInfo) << i;
      EXPECT_EQ(read.bytes[3], static_cast<int>(i));
    }
    EXPECT_EQ(portOpens, 1) << "the text was read through a port opened anew";
  }

  std::vector<bool> waitCursorInPauses;
};

TEST_F(UserTextTest, OffersTheInstrumentsTextUnlessItIsBlank) {
  struct Case {
    QString shown;
    QString offered;
  };
  const QString prompt = QStringLiteral("Введите новый текст");
  const std::vector<Case> cases{
      {QString(), prompt},
      {QString(32, u' '), prompt},
      {QString(31, u' '), QString(31, u' ')},
      {QStringLiteral("Щит ?? "), QStringLiteral("Щит ?? ")},
  };
  StartLine({});
  for (const Case& c : cases) {
    form->EditUserText->setText(c.shown);
    TFormUserText d(form.get());
    EXPECT_EQ(d.EditNewUserText->text(), c.offered);
    EXPECT_EQ(d.EditNewUserText->maxLength(), 32);
  }
}

// The user text on the paced line: 32 requests, each followed by its write pause before the
// next one goes out. The pauses are noted instead of waited (6 s otherwise): at each pause the
// test notes how many characters were written by then, so a pause left out, doubled, or taken
// anywhere but between its own request and the next shows.
TEST_F(UserTextTest, PromptLeftAsIs_IsSentOneCharacterEvery200ms) {
  StartLine({sim::Instrument::Make('U', 0, 4)});
  LinkHooks& hooks = form->HostLink().Hooks();
  int written = 0;                  // text requests written so far
  std::vector<int> writtenAtPause;  // `written` at each pause, in order
  hooks.writePause = [&written, &writtenAtPause, noted = hooks.writePause] {
    writtenAtPause.push_back(written);
    noted();
  };
  hooks.traffic = [&written, observed = hooks.traffic](const TrafficEvent& event) {
    if (event.kind == TrafficEvent::Kind::Request && event.bytes[kReqCommand] == kCmdWriteTextChar)
      ++written;
    observed(event);
  };
  OpenUserText([](TFormUserText& d) { d.ButtonOK->click(); });
  EXPECT_EQ(RequestCommands().front(), kCmdReadInfo);
  ExpectText(PromptBytes(), 0);
  EXPECT_EQ(form->Kind(), 'U');
  EXPECT_EQ(form->Version(), 4);
  EXPECT_EQ(pauses.count, 32);
  EXPECT_EQ(written, 32);
  std::vector<int> eachAfterItsOwn(32);
  for (int i = 0; i < 32; ++i) eachAfterItsOwn[static_cast<std::size_t>(i)] = i + 1;
  EXPECT_EQ(writtenAtPause, eachAfterItsOwn);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(UserTextTest, EditedText_IsPaddedOrSentWhole_InCodePage866) {
  struct Case {
    const char* name;
    QString text;
    std::vector<int> bytes;
    QString held;  // as the report names it, without the padding
  };
  std::vector<int> letters;
  for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345")) letters.push_back(c);
  std::vector<int> cyrillic{0x99, 0xA8, 0xE2, 0x20, 0xFC, 0x31, 0x20, 0xF0, 0xA6};
  cyrillic.resize(32, 0x20);
  const std::vector<Case> cases{
      {"empty", QString(), std::vector<int>(32, 0x20), QString()},
      {"exactly 32", QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"), letters,
       QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345")},
      {"cyrillic", QStringLiteral("Щит №1 Ёж"), cyrillic, QStringLiteral("Щит №1 Ёж")},
  };
  StartLine({sim::Instrument::Make('I', 0)});
  InstantLine();
  WatchCursorInPauses();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    line.ClearTraffic();
    portOpens = 0;
    waitCursorInPauses.clear();
    OpenUserText([&c](TFormUserText& d) {
      d.EditNewUserText->setText(c.text);
      d.ButtonOK->click();
    });
    ExpectText(c.bytes, 0);
    EXPECT_EQ(waitCursorInPauses, std::vector<bool>(32, true));
    ExpectReadBack(0);
    EXPECT_EQ(form->Label1->text(),
              QStringLiteral("Текст записан по адресу 0, прибор хранит: «%1»").arg(c.held));
  }
  // The instrument holds the last text.
  EXPECT_EQ(line.Instruments()[0].UserTextUtf8(), "Щит №1 Ёж" + std::string(23, ' '));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(UserTextTest, SilentAddress_TextGoesToTheInstrumentTheSearchFinds) {
  StartLine({sim::Instrument::Make('P', 2, 7)});
  InstantLine();
  OnNext<TFormUserText>([](TFormUserText& d) {
    d.EditNewUserText->setText(QStringLiteral("abc"));
    d.ButtonOK->click();
  });
  OnNext<TFormFindApparat>([](TFormFindApparat& search) { search.ButtonOK->click(); });
  form->HostLink().RequestFrame[kReqD2] = kLeftoverD2;
  form->ButtonUserMsg->click();
  EXPECT_EQ(form->SpinEditAdr->value(), 2);
  EXPECT_EQ(form->Kind(), 'P');
  EXPECT_EQ(form->Version(), 7);
  std::vector<int> bytes{'a', 'b', 'c'};
  bytes.resize(32, 0x20);
  ExpectText(bytes, 2);
  EXPECT_TRUE(boxes.empty());
}

// What the instrument holds after the write is read back and reported; a character it did not
// take, or a read-back reply garbled or missing, is named as such and not as a good write.
TEST_F(UserTextTest, TheReportNamesWhatTheInstrumentHoldsOrWhatWentWrong) {
  struct Case {
    const char* name;
    std::vector<sim::FaultRule> faults;
    QString report;
  };
  // The instrument holds "Цех 3, ввод 1" before each write; the write of position 1 ('b' of
  // "abc") lost leaves its 'е' there. The identification is the first 0x9E, the read-back the
  // 32 after the writes.
  const std::vector<Case> cases{
      {"all well", {}, QStringLiteral("Текст записан по адресу 0, прибор хранит: «abc»")},
      {"a write lost",
       {{.fault = sim::Fault::IgnoreRequest, .command = kCmdWriteTextChar, .skip = 1}},
       QStringLiteral("Текст отправлен по адресу 0, но прибор хранит «aеc» — не то, что записано")},
      {"a read-back reply garbled",
       {{.fault = sim::Fault::BadChecksum, .command = kCmdReadInfo, .skip = 1 + 4}},
       QStringLiteral(
           "Текст отправлен по адресу 0, но не прочитан: нет ответа на 1 из 32 запросов")},
      {"two characters silent",
       {{.fault = sim::Fault::Silent, .command = kCmdReadInfo, .skip = 1 + 10, .count = 2}},
       QStringLiteral(
           "Текст отправлен по адресу 0, но не прочитан: нет ответа на 2 из 32 запросов")},
  };
  StartLine({sim::Instrument::Make('U', 0)});
  InstantLine();
  form->OpenMonitor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    line.ClearFaults();
    line.WithInstruments([](std::vector<sim::Instrument>& instruments) {
      instruments[0].SetUserText("Цех 3, ввод 1");
    });
    line.ClearTraffic();
    portOpens = 0;
    for (const sim::FaultRule& fault : c.faults) line.AddFault(fault);
    OpenUserText([](TFormUserText& d) {
      d.EditNewUserText->setText(QStringLiteral("abc"));
      d.ButtonOK->click();
    });
    EXPECT_EQ(form->Label1->text(), c.report);
    form->Monitor()->Flush();
    const QString last = form->Monitor()->LineText(form->Monitor()->LineCount() - 1);
    EXPECT_TRUE(last.endsWith(c.report)) << last.toStdString();
    ExpectReadBack(0);
    EXPECT_TRUE(Stopped());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(boxes.empty());
  }
}

TEST_F(UserTextTest, NotFound_SendsNothingAndCloses) {
  StartLine({});
  InstantLine();
  OnNext<TFormUserText>([](TFormUserText& d) { d.ButtonOK->click(); });
  OnNext<TFormFindApparat>([](TFormFindApparat& search) { search.ButtonNo->click(); });
  form->ButtonUserMsg->click();
  EXPECT_EQ(RequestCommands(), std::vector<int>{kCmdReadInfo});
  ASSERT_EQ(boxes.size(), 1u);  // the not-found box
  EXPECT_TRUE(boxes[0].caption.endsWith(QStringLiteral("Ошибка!")));
  EXPECT_TRUE(Stopped());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(UserTextTest, CharactersOutsideTheCodePage_AreNamedAndNothingIsSent) {
  StartLine({sim::Instrument::Make('I', 0)});
  InstantLine();
  bool stillOpen = false;
  OpenUserText([&](TFormUserText& d) {
    d.EditNewUserText->setText(QStringLiteral("Café 中 😀 é"));
    d.ButtonOK->click();
    stillOpen = d.isVisible();
    // Fixed, the text goes.
    d.EditNewUserText->setText(QStringLiteral("Cafe"));
    d.ButtonOK->click();
  });
  EXPECT_TRUE(stillOpen) << "the text could not be fixed";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, ui::BoxIcon::Error);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Прибор не может показать эти знаки: «é», «中», «😀». "
                                          "Замените их и нажмите кнопку снова."));
  std::vector<int> bytes{'C', 'a', 'f', 'e'};
  bytes.resize(32, 0x20);
  ExpectText(bytes, 0);
  EXPECT_EQ(portOpens, 1) << "the port was opened for the text that could not be written";
}

TEST_F(UserTextTest, Cancel_SendsNothingAndOpensNoPort) {
  StartLine({sim::Instrument::Make('I', 0)});
  OpenUserText([](TFormUserText& d) {
    d.EditNewUserText->setText(QStringLiteral("new"));
    d.ButtonCansel->click();
  });
  EXPECT_EQ(dialogs, std::vector<QString>{QStringLiteral("k5861::TFormUserText")});
  EXPECT_EQ(portOpens, 0);
  EXPECT_TRUE(Requests().empty());
}

}  // namespace
}  // namespace k5861::test
