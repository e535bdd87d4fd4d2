// The main window as created: its controls, their placement, the port list and the fields the
// poll cycle writes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "main/form_main.h"
#include "ui/scaling.h"

namespace k5861 {
namespace {

// Keeps the machine's own serial ports out of the form, so the tests built on it see the same port
// list on every computer.
MainOptions NoPorts() {
  MainOptions options;
  options.listSystemPorts = false;
  return options;
}

// Scales the four numbers one by one, as the tests expect the form to do. At 96 dots per inch a
// left of 360 and a width of 305 become 288 and 244. A right edge is thus the sum of two scaled
// values, which can differ by a pixel from scaling the sum.
QRect DesignRect(int left, int top, int width, int height) {
  return QRect(ui::Scaled(left), ui::Scaled(top), ui::Scaled(width), ui::Scaled(height));
}

TEST(MainWindowLayout, EveryControlCarriesItsName) {
  TFormMain form(NoPorts());
  const std::vector<std::pair<const char*, QObject*>> controls{
      {"Panel1", form.Panel1},
      {"ComboBoxNumCom", form.ComboBoxNumCom},
      {"ComboBoxBaudRate", form.ComboBoxBaudRate},
      {"SpinEditAdr", form.SpinEditAdr},
      {"SpeedButtonStart", form.SpeedButtonStart},
      {"SpeedButtonStop", form.SpeedButtonStop},
      {"ButtonSettinds", form.ButtonSettinds},
      {"ButtonUserMsg", form.ButtonUserMsg},
      {"ButtonCalibr", form.ButtonCalibr},
      {"ButtonCuts", form.ButtonCuts},
      {"ButtonExit", form.ButtonExit},
      {"GroupBox1", form.GroupBox1},
      {"EditUa", form.EditUa},
      {"EditUb", form.EditUb},
      {"EditUc", form.EditUc},
      {"EditIa", form.EditIa},
      {"EditIb", form.EditIb},
      {"EditIc", form.EditIc},
      {"EditPa", form.EditPa},
      {"EditPb", form.EditPb},
      {"EditPc", form.EditPc},
      {"EditP", form.EditP},
      {"EditQa", form.EditQa},
      {"EditQb", form.EditQb},
      {"EditQc", form.EditQc},
      {"EditQ", form.EditQ},
      {"GroupBox3", form.GroupBox3},
      {"EditKu", form.EditKu},
      {"EditKi", form.EditKi},
      {"GroupBox2", form.GroupBox2},
      {"EditMin", form.EditMin},
      {"EditMax", form.EditMax},
      {"GroupBox4", form.GroupBox4},
      {"EditUserText", form.EditUserText},
      {"GroupBox5", form.GroupBox5},
      {"EditStatus", form.EditStatus},
      {"Panel2", form.Panel2},
      {"Label1", form.Label1},
      {"ProgressBar1", form.ProgressBar1},
      {"Timer1", form.Timer1},
  };
  for (const auto& [name, control] : controls) {
    // Stops at a null control, because the lookup below also gives null for an unknown name, and
    // two nulls would compare equal.
    ASSERT_NE(control, nullptr) << name;
    // The search goes through all descendants by object name. A match therefore proves both that
    // the name is set and that the form owns the object, the timer included.
    EXPECT_EQ(form.findChild<QObject*>(QString::fromLatin1(name)), control) << name;
  }
  for (auto* edit : form.findChildren<QLineEdit*>()) {
    if (qobject_cast<QSpinBox*>(edit->parentWidget()) != nullptr) continue;  // the spin box's own
    EXPECT_TRUE(edit->isReadOnly()) << edit->objectName().toStdString();
    // The form is never shown here, so isVisible() would be false for every field; isHidden() is
    // true only for one hidden explicitly.
    EXPECT_FALSE(edit->isHidden()) << edit->objectName().toStdString();
  }
}

TEST(MainWindowLayout, StartsStoppedWithTheDesignSettings) {
  TFormMain form(NoPorts());
  EXPECT_EQ(form.windowTitle(), QString("k5861"));
  EXPECT_FALSE(form.PortOpen());
  EXPECT_FALSE(form.Exchange().DeviceFound());
  EXPECT_EQ(form.Exchange().State(), ExchangeState::Stopped);
  EXPECT_EQ(form.Kind(), 0);
  EXPECT_FALSE(form.Timer1->isActive());
  // Qt's default coarse timer may drift by about 5% of its interval; the precise type aims at
  // milliseconds.
  EXPECT_EQ(form.Timer1->timerType(), Qt::PreciseTimer);
  EXPECT_TRUE(form.SpeedButtonStop->isChecked());
  EXPECT_FALSE(form.SpeedButtonStart->isChecked());
  // Must hold before the group is used below; two buttons without a group would also pass the
  // equality check.
  ASSERT_NE(form.SpeedButtonStart->group(), nullptr);
  EXPECT_EQ(form.SpeedButtonStart->group(), form.SpeedButtonStop->group());
  // Exclusive means that checking one button releases the other, so Start and Stop can't both stay
  // down.
  EXPECT_TRUE(form.SpeedButtonStart->group()->exclusive());
  EXPECT_EQ(form.ComboBoxBaudRate->currentText(), QString("2400"));
  EXPECT_EQ(form.ComboBoxBaudRate->count(), 9);
  EXPECT_EQ(form.BaudRate(), 2400);
  EXPECT_EQ(form.SpinEditAdr->minimum(), 0);
  EXPECT_EQ(form.SpinEditAdr->maximum(), 255);
  EXPECT_EQ(form.SpinEditAdr->value(), 0);
  EXPECT_EQ(form.ProgressBar1->minimum(), 0);
  EXPECT_EQ(form.ProgressBar1->maximum(), 100);
  EXPECT_FALSE(form.ProgressBar1->isTextVisible());
  // The Russian text relies on the default language still being set when the form is built, so a
  // test that switches it has to restore it.
  EXPECT_EQ(form.Label1->text(), QString("Прибор не найден"));
  // The designed hint, and the key that presses the button.
  EXPECT_EQ(form.SpeedButtonStart->toolTip(), QString("Старт обмена (F5)"));
}

TEST(MainWindowLayout, PlacesControlsAtTheScaledDesignBounds) {
  // Offscreen, the screen has 96 logical dots per inch: design pixels shrink to 4/5.
  const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
  // The design is drawn for 120 dots per inch, so 120 design pixels must scale to exactly the
  // screen's own figure.
  EXPECT_EQ(ui::Scaled(120), static_cast<int>(std::lround(dpi)));
  // The fixed number holds at this density only: 633 * 96 / 120 = 506.4, which gives 506.
  if (dpi == 96.0) {
    EXPECT_EQ(ui::Scaled(633), 506);
  }

  TFormMain form(NoPorts());
  form.show();
  EXPECT_EQ(form.size(), QSize(ui::Scaled(701), ui::Scaled(487)));
  EXPECT_EQ(form.GroupBox1->geometry(), DesignRect(32, 32, 633, 209));
  EXPECT_EQ(form.GroupBox5->geometry(), DesignRect(360, 336, 305, 57));
  EXPECT_EQ(form.EditQ->geometry(), DesignRect(480, 177, 129, 24));  // within GroupBox1
  EXPECT_EQ(form.EditStatus->geometry(), DesignRect(72, 25, 145, 24));

  // The panels keep to the top and bottom edges, whatever the window's size.
  form.resize(ui::Scaled(900), ui::Scaled(600));
  // Lets pending resize and layout events run before the geometry is read.
  QCoreApplication::processEvents();
  const QWidget* client = form.centralWidget();
  EXPECT_EQ(form.Panel1->geometry(), QRect(0, 0, client->width(), ui::Scaled(31)));
  EXPECT_EQ(form.Panel2->geometry(),
            QRect(0, client->height() - ui::Scaled(27), client->width(), ui::Scaled(27)));
  // Inside a panel the design bounds count from the inner edge of its border.
  const QPoint inner = form.Panel1->contentsRect().topLeft();
  EXPECT_EQ(form.ComboBoxBaudRate->geometry(), DesignRect(80, 0, 65, 24).translated(inner));
}

QStringList Listed(const QComboBox& box) {
  QStringList listed;
  for (int i = 0; i < box.count(); ++i) listed << box.itemText(i);
  return listed;
}

// Without a port option, the second entry is selected if there are at least two, otherwise none.
// With options, the last one given wins. An option that repeats a system port isn't listed twice:
// its existing entry is selected, as index 0 in the last row.
TEST(MainWindowLayout, PortListSelectsTheSecondOfTwoOrMoreOrTheLastPortOption) {
  struct Row {
    std::vector<std::string> system;
    QStringList options;  // --port PATH, in order
    QStringList listed;
    // Index in the combo box, where -1 means nothing is selected.
    int selected;
  };
  const Row rows[] = {
      {{}, {}, {}, -1},
      {{"/dev/ttyS0"}, {}, {"/dev/ttyS0"}, -1},
      {{"/dev/ttyS0", "/dev/ttyS1"}, {}, {"/dev/ttyS0", "/dev/ttyS1"}, 1},
      {{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyACM0"},
       {},
       {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyACM0"},
       1},
      // A port named on the command line is the one meant, even the only one.
      {{}, {"/dev/pts/3"}, {"/dev/pts/3"}, 0},
      {{"/dev/ttyS0", "/dev/ttyS1"},
       {"/dev/pts/3", "/dev/pts/4"},
       {"/dev/ttyS0", "/dev/ttyS1", "/dev/pts/3", "/dev/pts/4"},
       3},
      {{"/dev/ttyS0", "/dev/ttyS1"}, {"/dev/ttyS0"}, {"/dev/ttyS0", "/dev/ttyS1"}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE((row.listed.join(',') + " / " + row.options.join(',')).toStdString());
    MainOptions options;
    // Holding the row by reference is fine, as the form lives only within this pass of the loop.
    options.systemPorts = [&row] { return row.system; };
    options.extraPorts = row.options;
    TFormMain form(options);
    EXPECT_EQ(Listed(*form.ComboBoxNumCom), row.listed);
    EXPECT_EQ(form.ComboBoxNumCom->currentIndex(), row.selected);
  }
}

TEST(MainWindowLayout, PortBoxElidesInTheMiddleAndReadsTheListAgainWhenOpened) {
  std::vector<std::string> system{"/dev/ttyS0",
                                  "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                                  "/dev/ttyUSB12"};
  MainOptions options;
  // Captured by reference, so each later assignment to the vector is what the box finds at its
  // next reading; a copy would keep returning the first list.
  options.systemPorts = [&system] { return system; };
  TFormMain form(options);
  form.show();
  PortComboBox& box = *form.ComboBoxNumCom;
  EXPECT_EQ(box.geometry().size(), DesignRect(0, 0, 81, 24).size()) << "the designed bounds";
  // Index 1 comes from the rule for two or more ports, and here it is the long name that can't fit
  // the box.
  ASSERT_EQ(box.currentIndex(), 1);
  // The end of the name, where adapters differ, stays in sight.
  const QString shown = box.DisplayedText();
  // U+2026 is the ellipsis character that stands for the part cut out.
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("/d"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("0"))) << shown.toStdString();
  // The tooltip gives the full name on its second line, since the box shows only its ends.
  EXPECT_EQ(box.toolTip(), QStringLiteral("Номер СОМ-порта\n") + QString::fromStdString(system[1]));
  box.setCurrentIndex(2);
  EXPECT_TRUE(box.DisplayedText().endsWith(QStringLiteral("12")))
      << box.DisplayedText().toStdString();

  // An adapter plugged in, another pulled out: the open list shows the ports of the moment,
  // as wide as the longest, and the selection stays on its port.
  system = {"/dev/ttyACM0", "/dev/ttyUSB12"};
  // Opening rereads the ports. The selection follows the name, not the position: /dev/ttyUSB12 was
  // at index 2 of three and is now the second of two.
  box.showPopup();
  EXPECT_EQ(Listed(box), (QStringList{"/dev/ttyACM0", "/dev/ttyUSB12"}));
  EXPECT_EQ(box.currentText(), QStringLiteral("/dev/ttyUSB12"));
  // The view must be at least as wide as its longest entry, though the box itself is narrower.
  EXPECT_GE(box.view()->minimumWidth(), box.view()->sizeHintForColumn(0));
  box.hidePopup();
  // The selected port gone too: it stays listed and selected, for the open to say it is gone.
  system = {"/dev/ttyACM0"};
  // The list was closed above, so this opens it anew and triggers another reading. The system now
  // reports one port, yet two entries remain, because the selected one is kept after it.
  box.showPopup();
  box.hidePopup();
  EXPECT_EQ(Listed(box), (QStringList{"/dev/ttyACM0", "/dev/ttyUSB12"}));
  EXPECT_EQ(box.currentText(), QStringLiteral("/dev/ttyUSB12"));
}

}  // namespace
}  // namespace k5861
