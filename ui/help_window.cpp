/*
 * Builds a dialog holding one rich-text label and a close button. The static text builder joins
 * translated pieces into HTML, and the constructor asks for it once. A window already built
 * therefore keeps the language it was created in, so the language has to be set first.
 */
#include "ui/help_window.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/scaling.h"
#include "version/version.h"

namespace k5861::ui {

QString HelpWindow::HelpText() {
  // Both markers are filled in a single pass, so a percent sign in the key is not substituted
  // again. The strings go in as HTML, unescaped.
  const auto row = [](const QString& key, const QString& what) {
    return QStringLiteral("<tr><td><b>%1</b></td><td>&nbsp;&nbsp;%2</td></tr>").arg(key, what);
  };
  // The version macro must expand to a string literal, which QStringLiteral requires.
  QString text = QStringLiteral("<p><b>k5861 %1</b></p>").arg(QStringLiteral(K5861_VERSION));
  text += QStringLiteral("<p>") + tr("Клавиши главного окна:") + QStringLiteral("</p><table>");
  text += row(QStringLiteral("F1"), tr("эта справка"));
  text += row(QStringLiteral("F5"), tr("«Старт»: опознать прибор и начать опрос"));
  text += row(QStringLiteral("Esc, Shift+F5"), tr("«Стоп»: остановить обмен"));
  text += row(QStringLiteral("F8"),
              tr("поверка: точки прибора до и после калибровки, протокол в PDF, HTML, JSON"));
  text += row(QStringLiteral("F9"), tr("обзор линии: все приборы линии и их показания"));
  text += row(QStringLiteral("F11"), tr("тренд показаний"));
  text += row(QStringLiteral("F12"), tr("монитор обмена и журнал показаний"));
  text += row(QStringLiteral("Alt+F"),
              tr("запись отсчётов АЦП в файл (амперметр, вольтметр, ваттметр, варметр)"));
  text += QStringLiteral("</table>");
  text += QStringLiteral("<p>") +
          tr("Описание программы: файл README.md в исходных текстах; в установленном пакете "
             "документы лежат в /usr/share/doc/k5861, а «man k5861» описывает параметры.") +
          QStringLiteral("</p><p>") +
          tr("Журналы: сообщения об ошибках программа пишет в стандартный поток ошибок "
             "(запуск из терминала: там же; из меню: журнал сеанса). Журнал показаний пишется "
             "в файл CSV, выбранный в мониторе обмена (F12) или параметром --log.") +
          QStringLiteral("</p>");
  return text;
}

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormHelp"));
  setWindowTitle(tr("Справка"));
  setFont(DesignFont());
  LabelHelp = new QLabel(HelpText(), this);
  LabelHelp->setObjectName(QStringLiteral("LabelHelp"));
  LabelHelp->setTextFormat(Qt::RichText);
  LabelHelp->setWordWrap(true);
  LabelHelp->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A word-wrapped label can shrink to a very narrow column, so a floor is set: at 96 dpi, 560
  // design pixels become 448.
  LabelHelp->setMinimumWidth(Scaled(560));
  ButtonClose = new QPushButton(tr("Закрыть"), this);
  ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
  // Enter closes the window; Esc does too, through QDialog's own handling.
  ButtonClose->setDefault(true);
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
  auto* column = new QVBoxLayout(this);
  // The stretch of 1 gives spare height to the text, none to the button.
  column->addWidget(LabelHelp, 1);
  column->addWidget(ButtonClose, 0, Qt::AlignRight);
  column->setSizeConstraint(QLayout::SetMinimumSize);  // nothing of it is ever cut
}

}  // namespace k5861::ui
