/*
 * Builds the main window's controls in code and leaves a pointer to each in the MainControls that
 * the window shares with it. The constructor makes the scrolling client area and the top panel;
 * the readings, the status panel and its contents are added by later calls. Sizes and positions
 * are written in design units and pass through ui::Scaled or ui::Place. There is no layout manager
 * for the two panels: an event filter on the client area sets their geometry at each resize. The
 * window's bounds are settled by PlaceWindow, then corrected by WindowShown once the frame can be
 * measured.
 */
#include "main/main_layout.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <iterator>

#include "link/baud.h"
#include "main/main_text.h"
#include "main/port_combo_box.h"
#include "main/readings_panel.h"
#include "main/status_panel.h"
#include "ui/message_box.h"
#include "ui/scaling.h"
#include "ui/screen_geometry.h"

namespace k5861 {
namespace {

// Width and height are scaled before use; left and top go into PlaceWindow's rectangle as they
// are.
constexpr int kDesignWidth = 701;
constexpr int kDesignHeight = 487;
constexpr int kDesignLeft = 204;
constexpr int kDesignTop = 312;
// The lowest controls of Panel1 end at 26 (1 + 25 for the buttons, 0 + 26 for the address), which
// leaves 5 units for the border.
constexpr int kPanel1Height = 31;
constexpr int kPanel2Height = 27;

// A panel with a single border; its children are placed inside the border.
QFrame* MakePanel(QWidget* parent, const char* name) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QString::fromLatin1(name));
  // The shape has to be set before a caller reads frameWidth(): a QFrame without a shape reports
  // 0.
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Raised);
  return panel;
}

}  // namespace

// `controls` is kept by reference and written to by later calls, so it must outlive this object.
// The object itself must live as long as the panels are to follow the client area.
MainLayout::MainLayout(QMainWindow* window, MainControls& controls)
    : window_(window), controls_(controls) {
  window->setWindowTitle(QString::fromUtf8(ui::kAppTitle));
  window->setFont(ui::DesignFont());

  // The client area never gets smaller than designed: on a screen too small for it, it scrolls
  // instead of hiding controls.
  auto* scroll = new QScrollArea(window);
  scroll->setObjectName(QStringLiteral("ClientScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The client then grows with the viewport, and scroll bars appear only below its minimum size.
  // Without this it would keep its own size and the panels would not follow the window.
  scroll->setWidgetResizable(true);
  client_ = new QWidget;
  client_->setObjectName(QStringLiteral("ClientArea"));
  client_->setMinimumSize(ui::Scaled(kDesignWidth), ui::Scaled(kDesignHeight));
  scroll->setWidget(client_);
  window->setCentralWidget(scroll);
  client_->installEventFilter(this);

  // Panel1 has to exist by the first resize that reaches eventFilter, which uses it
  // unconditionally; Panel2 may come later.
  MakeLinkPanel();
}

void MainLayout::MakeLinkPanel() {
  auto* panel = MakePanel(client_, "Panel1");
  controls_.Panel1 = panel;
  const int inset = panel->frameWidth();

  controls_.ComboBoxNumCom =
      new PortComboBox(MainText(QT_TRANSLATE_NOOP("k5861::TFormMain", "Номер СОМ-порта")), panel);
  controls_.ComboBoxNumCom->setObjectName(QStringLiteral("ComboBoxNumCom"));
  ui::Place(controls_.ComboBoxNumCom, 0, 0, 81, 24, inset);

  auto* rates = new QComboBox(panel);
  rates->setObjectName(QStringLiteral("ComboBoxBaudRate"));
  rates->setToolTip(MainText(QT_TRANSLATE_NOOP("k5861::TFormMain", "Скорость обмена")));
  // Items are added in table order, so an item's index is also its index in kBaudRates; the
  // default index below relies on that.
  for (int rate : kBaudRates) rates->addItem(QString::number(rate));
  rates->setCurrentIndex(kDefaultBaudIndex);
  // Neighbours share a one-unit edge: the port box ends at 0 + 81 = 81 and this one starts at 80,
  // ends at 145, and the address starts at 144.
  ui::Place(rates, 80, 0, 65, 24, inset);
  controls_.ComboBoxBaudRate = rates;

  auto* address = new QSpinBox(panel);
  address->setObjectName(QStringLiteral("SpinEditAdr"));
  address->setToolTip(MainText(QT_TRANSLATE_NOOP("k5861::TFormMain", "Адрес прибора")));
  // A spin box left at its default range would stop at 99.
  address->setRange(0, 255);
  address->setValue(0);
  ui::Place(address, 144, 0, 81, 26, inset);
  controls_.SpinEditAdr = address;

  // QT_TRANSLATE_NOOP only marks a literal for the translation tools and yields it unchanged, so
  // MainText receives the source text here.
  const auto makeSpeedButton = [&](const char* name, const char* caption, const char* hint) {
    auto* button = new QToolButton(panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(MainText(caption));
    button->setToolTip(MainText(hint));
    button->setCheckable(true);
    return button;
  };
  QToolButton* start =
      makeSpeedButton("SpeedButtonStart", QT_TRANSLATE_NOOP("k5861::TFormMain", "Старт"),
                      QT_TRANSLATE_NOOP("k5861::TFormMain", "Старт обмена"));
  ui::Place(start, 224, 1, 65, 25, inset);
  QToolButton* stop =
      makeSpeedButton("SpeedButtonStop", QT_TRANSLATE_NOOP("k5861::TFormMain", "Стоп"),
                      QT_TRANSLATE_NOOP("k5861::TFormMain", "Стоп обмена"));
  ui::Place(stop, 288, 1, 65, 25, inset);
  // The keys follow the designed hints, so that the operator finds them where he points.
  start->setToolTip(start->toolTip() + QStringLiteral(" (F5)"));
  stop->setToolTip(stop->toolTip() + QStringLiteral(" (Esc, Shift+F5)"));
  // Being exclusive, the group releases one button when the other is checked, and a click on the
  // checked one does not release it. Checking Stop last makes the window begin in the stopped
  // state.
  auto* speedGroup = new QButtonGroup(window_);
  speedGroup->setObjectName(QStringLiteral("SpeedButtonGroup1"));
  speedGroup->setExclusive(true);
  speedGroup->addButton(start);
  speedGroup->addButton(stop);
  stop->setChecked(true);
  controls_.SpeedButtonStart = start;
  controls_.SpeedButtonStop = stop;

  const auto makeButton = [&](const char* name, const char* caption, const char* hint) {
    auto* button = new QPushButton(MainText(caption), panel);
    button->setObjectName(QString::fromLatin1(name));
    // A null hint means no tooltip, as for ButtonCuts.
    if (hint != nullptr) button->setToolTip(MainText(hint));
    button->setAutoDefault(false);
    return button;
  };
  controls_.ButtonSettinds =
      makeButton("ButtonSettinds", QT_TRANSLATE_NOOP("k5861::TFormMain", "Установки"),
                 QT_TRANSLATE_NOOP("k5861::TFormMain",
                                   "Адрес, скорость обмена, уставки и коэффициены трансформации"));
  ui::Place(controls_.ButtonSettinds, 355, 1, 80, 25, inset);
  controls_.ButtonUserMsg =
      makeButton("ButtonUserMsg", QT_TRANSLATE_NOOP("k5861::TFormMain", "Текст"),
                 QT_TRANSLATE_NOOP("k5861::TFormMain", "Ввод пользовательских данных"));
  ui::Place(controls_.ButtonUserMsg, 435, 1, 48, 25, inset);
  controls_.ButtonCalibr =
      makeButton("ButtonCalibr", QT_TRANSLATE_NOOP("k5861::TFormMain", "Калибровка"),
                 QT_TRANSLATE_NOOP("k5861::TFormMain", "Калибровка прибора"));
  ui::Place(controls_.ButtonCalibr, 483, 1, 94, 25, inset);
  controls_.ButtonCuts =
      makeButton("ButtonCuts", QT_TRANSLATE_NOOP("k5861::TFormMain", "Срезы"), nullptr);
  ui::Place(controls_.ButtonCuts, 577, 1, 57, 25, inset);
  controls_.ButtonExit = makeButton("ButtonExit", QT_TRANSLATE_NOOP("k5861::TFormMain", "Выход"),
                                    QT_TRANSLATE_NOOP("k5861::TFormMain", "Выход"));
  ui::Place(controls_.ButtonExit, 632, 1, 57, 25, inset);
}

// Copies pointers only. The group numbers do not follow the order of the groups: ratios are
// GroupBox3, setpoints GroupBox2.
void MainLayout::AddReadings(const ReadingsPanel& readings) {
  MainControls& c = controls_;
  c.GroupBox1 = readings.Group(ui::EditGroup::Measurements);
  c.GroupBox3 = readings.Group(ui::EditGroup::Ratios);
  c.GroupBox2 = readings.Group(ui::EditGroup::Setpoints);
  c.GroupBox4 = readings.Group(ui::EditGroup::UserText);
  c.GroupBox5 = readings.Group(ui::EditGroup::Status);
  QLineEdit** const edits[] = {&c.EditUa, &c.EditUb,  &c.EditUc,  &c.EditIa,       &c.EditIb,
                               &c.EditIc, &c.EditPa,  &c.EditPb,  &c.EditPc,       &c.EditP,
                               &c.EditQa, &c.EditQb,  &c.EditQc,  &c.EditQ,        &c.EditKu,
                               &c.EditKi, &c.EditMin, &c.EditMax, &c.EditUserText, &c.EditStatus};
  // This checks the number of entries, not their order: two swapped edits would still compile and
  // show each other's field. Index 0 must be Ua, 14 Ku and 19 the status.
  static_assert(std::size(edits) == kFieldCount, "one control a field, in the order of Field");
  for (int i = 0; i < kFieldCount; ++i) *edits[i] = readings.FieldEdit(static_cast<Field>(i));
}

void MainLayout::AddStatus(const StatusPanel& status) {
  controls_.Label1 = status.Label();
  controls_.ProgressBar1 = status.Activity();
}

// The panel gets its geometry from the client's next resize, not here.
QFrame* MainLayout::MakeStatusPanel() {
  QFrame* panel = MakePanel(client_, "Panel2");
  controls_.Panel2 = panel;
  return panel;
}

void MainLayout::PlaceWindow() {
  const QRect available = ui::AvailableGeometry(window_);
  // No allowance is made here for the system's frame; WindowShown subtracts it.
  window_->setMinimumSize(ui::MinimumWithin(client_->minimumSize(), available.size()));
  ui::SetFrame(window_, ui::FitInto(QRect(kDesignLeft, kDesignTop, ui::Scaled(kDesignWidth),
                                          ui::Scaled(kDesignHeight)),
                                    available));
}

void MainLayout::WindowShown() {
  const QRect available = ui::AvailableGeometry(window_);
  // With 1024 x 768 available and margins of 4 at the left, right and bottom and 30 at the top,
  // the minimum is held within 1016 x 734. Otherwise it could push the frame off the screen.
  window_->setMinimumSize(ui::MinimumWithin(client_->minimumSize(),
                                            available.size().shrunkBy(ui::FrameMargins(window_))));
  // A frame that already fits stays where it is.
  if (!available.contains(window_->frameGeometry()))
    ui::SetFrame(window_, ui::FitInto(window_->frameGeometry(), available));
}

// The client already has its new size when the event arrives. Unscaled, a height of 487 puts
// Panel2 at 487 - 27 = 460. Returning false lets the client handle the event too.
bool MainLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize) {
    controls_.Panel1->setGeometry(0, 0, client_->width(), ui::Scaled(kPanel1Height));
    const int height2 = ui::Scaled(kPanel2Height);
    if (controls_.Panel2 != nullptr)
      controls_.Panel2->setGeometry(0, client_->height() - height2, client_->width(), height2);
  }
  return false;
}

}  // namespace k5861
