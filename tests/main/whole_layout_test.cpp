// Every window lays out whole at the scale it runs at: each named control lies inside its
// parent and has the room its content needs, so no text, frame or check mark is cut.
// The test program runs once plainly and once each with QT_SCALE_FACTOR 1.5 and 2.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "dialogs/calibr.h"
#include "dialogs/cuts.h"
#include "dialogs/find_apparat.h"
#include "dialogs/read_adc.h"
#include "dialogs/settings.h"
#include "dialogs/user_text.h"
#include "main/form_main.h"
#include "monitor/form_monitor.h"
#include "overview/form_overview.h"
#include "readings/cycle_record.h"
#include "support/identified.h"
#include "trend/trend_window.h"
#include "ui/help_window.h"
#include "ui/language.h"
#include "verification_window/form_verification.h"

namespace k5861 {
namespace {

// The room a control's content needs: its text, its check mark or its frame. This is its
// minimum size hint, except where the hint adds room for looks only: a push button's hint keeps a
// floor of some 80 pixels, the scroll areas ask for 70 x 70 whatever they show, and a progress
// bar's width is the bar's alone.
QSize Needed(const QWidget& widget) {
  const QStyle& style = *widget.style();
  const QFontMetrics metrics = widget.fontMetrics();
  const int frame = style.pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &widget);
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
    const int text = metrics.horizontalAdvance(button->text());
    if (qobject_cast<const QCheckBox*>(button) != nullptr ||
        qobject_cast<const QRadioButton*>(button) != nullptr) {
      const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
      const int width = style.pixelMetric(
          radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, &widget);
      const int height = style.pixelMetric(
          radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight, nullptr,
          &widget);
      const int spacing = style.pixelMetric(
          radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, nullptr,
          &widget);
      return QSize(width + spacing + text, std::max(height, metrics.height()));
    }
    return QSize(text + 2 * frame + 2, metrics.height() + 2 * frame);
  }
  if (qobject_cast<const QLineEdit*>(&widget) != nullptr ||
      qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr ||
      qobject_cast<const QComboBox*>(&widget) != nullptr)
    return QSize(0, metrics.height() + 2 * frame);
  if (const auto* group = qobject_cast<const QGroupBox*>(&widget))
    return QSize(metrics.horizontalAdvance(group->title()), metrics.height());
  if (qobject_cast<const QAbstractScrollArea*>(&widget) != nullptr) return QSize(0, 0);
  // A bar is drawn to any width; the Windows style's hint asks for some 370 pixels of it.
  if (qobject_cast<const QProgressBar*>(&widget) != nullptr)
    return QSize(0, widget.minimumSizeHint().height());
  return widget.minimumSizeHint();
}

// What is cut or out of place in `window`, one line per fault.
std::vector<std::string> LayoutFaults(QWidget& window) {
  window.show();
  QCoreApplication::processEvents();
  std::vector<std::string> faults;
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    // The named controls are ours; the unnamed ones are the parts of composite widgets.
    if (widget->objectName().isEmpty() || widget->objectName().startsWith(u"qt_") ||
        !widget->isVisibleTo(&window) || widget->isWindow())
      continue;
    const std::string name = widget->objectName().toStdString();
    const QSize size = widget->size();
    const QSize need = Needed(*widget);
    if (size.width() < need.width() || size.height() < need.height())
      faults.push_back(name + " is " + std::to_string(size.width()) + "x" +
                       std::to_string(size.height()) + ", needs " + std::to_string(need.width()) +
                       "x" + std::to_string(need.height()));
    // What a scroll area shows may be taller than its view, and wider only where the area
    // scrolls sideways (the main window's client area on a screen smaller than it).
    QWidget* parent = widget->parentWidget();
    if (parent == nullptr) continue;
    QRect room = parent->rect();
    if (parent->objectName() == u"qt_scrollarea_viewport") {
      room.setHeight(std::max(room.height(), widget->geometry().bottom() + 1));
      const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
      if (area != nullptr && area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        room.setWidth(std::max(room.width(), widget->geometry().right() + 1));
    }
    if (!room.contains(widget->geometry()))
      faults.push_back(name + " reaches outside " + parent->objectName().toStdString());
  }
  return faults;
}

std::string Joined(const std::vector<std::string>& faults) {
  std::string all;
  for (const std::string& fault : faults) all += "\n  " + fault;
  return all;
}

struct Shown {
  char kind;
  std::uint8_t version;
};

TEST(WholeLayout, EveryWindowAtThisScale) {
  const double scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                           ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                           : 1.0;
  SCOPED_TRACE(::testing::Message() << "scale " << scale);
  using Make = std::function<std::unique_ptr<QWidget>(TFormMain&)>;
  struct Window {
    const char* name;
    bool byKind;  // shows what differs by the main window's kind and version
    Make make;
  };
  const std::vector<Window> windows{
      {"settings", true, [](TFormMain& f) { return std::make_unique<TFormSettings>(&f); }},
      {"user text", true, [](TFormMain& f) { return std::make_unique<TFormUserText>(&f); }},
      {"calibration", true, [](TFormMain& f) { return std::make_unique<TFormCalibr>(&f); }},
      {"cuts", true, [](TFormMain& f) { return std::make_unique<TFormCuts>(&f); }},
      {"search", true,
       [](TFormMain& f) { return std::make_unique<TFormFindApparat>(f.HostLink(), &f); }},
      {"ADC capture", true, [](TFormMain& f) { return std::make_unique<TFormReadADC>(&f); }},
      {"traffic monitor", false,
       [](TFormMain& f) {
         static TrafficCounters counters;
         return std::make_unique<TFormMonitor>(std::chrono::steady_clock::now(), counters, &f);
       }},
      {"trend", true,
       [](TFormMain& f) {
         auto trend = std::make_unique<TFormTrend>(&f);
         CycleRecord record;
         record.kind = f.Kind();
         record.readings = KindReadings(f.Kind());
         trend->AddRecord(record);
         return trend;
       }},
      {"line overview", false,
       [](TFormMain&) { return std::make_unique<TFormOverview>(OverviewHost{}); }},
      {"verification", true,
       [](TFormMain& f) {
         auto verification = std::make_unique<TFormVerification>(VerificationHost{});
         verification->ShowKind(f.Kind());
         return verification;
       }},
      {"help", false, [](TFormMain& f) { return std::make_unique<ui::HelpWindow>(&f); }},
  };
  const auto check = [](const Window& entry, TFormMain& form) {
    std::unique_ptr<QWidget> window = entry.make(form);
    const std::vector<std::string> faults = LayoutFaults(*window);
    EXPECT_TRUE(faults.empty()) << entry.name << Joined(faults);
    window->hide();
  };
  // The kinds that show the most controls, and the texts that differ by kind and version, in
  // both languages. The main window's own controls, and the windows that show nothing of the
  // kind, do not change with it: they are looked at once per language.
  for (const auto language : {ui::Language::English, ui::Language::Russian}) {
    const char* const said = language == ui::Language::English ? " in English" : " in Russian";
    SCOPED_TRACE(said);
    ui::SetLanguage(language);
    MainOptions options;
    options.listSystemPorts = false;
    TFormMain form(options);
    const std::vector<std::string> mainFaults = LayoutFaults(form);
    EXPECT_TRUE(mainFaults.empty()) << "main window" << Joined(mainFaults);
    for (const Window& entry : windows)
      if (!entry.byKind) check(entry, form);
    for (const Shown shown : {Shown{'P', 1}, Shown{'I', 0}, Shown{'U', 2}}) {
      SCOPED_TRACE(std::string("kind ") + shown.kind);
      test::AsIdentified(form, static_cast<std::uint8_t>(shown.kind), shown.version);
      for (const Window& entry : windows)
        if (entry.byKind) check(entry, form);
    }
  }
}

}  // namespace
}  // namespace k5861
