// The language of the windows: Russian as designed by default, with Qt's own texts in Russian
// too; English with --lang en, the core's texts included.
#include "ui/language.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <memory>
#include <ostream>

#include "dialogs/calibr.h"
#include "link/serial_error.h"
#include "main/form_main.h"
#include "support/identified.h"
#include "ui/message_box.h"

namespace k5861 {
namespace {

// Leaves the tests after it in the default language.
struct LanguageScope {
  ~LanguageScope() { ui::SetLanguage(ui::Language::Russian); }
};

MainOptions NoPorts() {
  MainOptions options;
  options.listSystemPorts = false;
  return options;
}

QString Plain(QString text) { return text.remove(u'&'); }

// What a new user sees first of each kind of text: the main window's, a dialog's with the
// core's kind name in it, Qt's own buttons, and a message made by the core.
struct Shown {
  QString exit, settings, measurements, status, start, calibrationTitle, yes, no;
  std::string portMessage;
  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* out) {
  for (const QString& text :
       {s.exit, s.settings, s.measurements, s.status, s.start, s.calibrationTitle, s.yes, s.no})
    *out << '"' << text.toStdString() << "\" ";
  *out << '"' << s.portMessage << '"';
}

Shown ShownIn(ui::Language language) {
  EXPECT_TRUE(ui::SetLanguage(language));
  TFormMain form(NoPorts());
  test::AsIdentified(form, 'P', 1);
  TFormCalibr calibration(&form);
  const std::unique_ptr<QMessageBox> box = ui::MakeBox(
      nullptr, ui::BoxRequest{"", "", ui::BoxIcon::Warning, ui::BoxButtons::YesNo, true});
  return Shown{form.ButtonExit->text(),
               form.ButtonSettinds->text(),
               form.GroupBox1->title(),
               form.Label1->text(),
               form.SpeedButtonStart->text(),
               calibration.windowTitle(),
               Plain(box->button(QMessageBox::Yes)->text()),
               Plain(box->button(QMessageBox::No)->text()),
               PortOpenMessage("", SerialError{})};
}

TEST(Language, RussianByDefaultWhateverTheLocaleWithQtsOwnTextsInRussian) {
  LanguageScope scope;
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const Shown shown = ShownIn(ui::Language::Russian);
  QLocale::setDefault(saved);
  EXPECT_EQ(shown, (Shown{"Выход", "Установки", "Измерения", "Прибор не найден", "Старт",
                          "Калибровка прибора Ваттметр TW5861", "Да", "Нет",
                          "Ошибка подключения к СОМ-порту\nПорт не выбран: выберите его в списке "
                          "портов."}));
  // The save question's own dialog speaks Russian as well.
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  EXPECT_EQ(Plain(dialog.labelText(QFileDialog::Accept)), QStringLiteral("Сохранить"));
}

TEST(Language, EnglishWithLangEnForOurTextsAndTheCoresOnes) {
  LanguageScope scope;
  EXPECT_EQ(ui::LanguageNamed("en"), ui::Language::English);
  EXPECT_EQ(ui::LanguageNamed("ru"), ui::Language::Russian);
  EXPECT_EQ(ui::LanguageNamed("de"), std::nullopt);
  EXPECT_EQ(ShownIn(ui::Language::English),
            (Shown{"Exit", "Settings", "Measurements", "Instrument not found", "Start",
                   "Instrument calibration Wattmeter TW5861", "Yes", "No",
                   "Cannot connect to the COM port\nNo port selected: choose one in the port "
                   "list."}));
}

}  // namespace
}  // namespace k5861
