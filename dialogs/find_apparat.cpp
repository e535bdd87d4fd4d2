#include "dialogs/find_apparat.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "link/exchange.h"
#include "service/identify.h"
#include "ui/message_box.h"
#include "ui/scaling.h"

namespace k5861 {
namespace {

constexpr int kClientWidth = 282;
constexpr int kClientHeight = 144;

}  // namespace

TFormFindApparat::TFormFindApparat(Link& link, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      link_(link) {
  setObjectName(QStringLiteral("FormFindApparat"));
  setWindowTitle(tr("Прибор не найден"));
  setFont(ui::DesignFont());
  setFixedSize(ui::Scaled(kClientWidth), ui::Scaled(kClientHeight));

  Label1 = new QLabel(tr("Выполнить автоматический поиск?"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  ui::Place(Label1, 16, 9, 232, 16);

  PanelAddr = new QLabel(this);
  PanelAddr->setObjectName(QStringLiteral("PanelAddr"));
  PanelAddr->setFrameShape(QFrame::StyledPanel);
  PanelAddr->setFrameShadow(QFrame::Raised);
  PanelAddr->setAlignment(Qt::AlignCenter);
  ui::Place(PanelAddr, 73, 32, 136, 25);

  ProgressBarFind = new QProgressBar(this);
  ProgressBarFind->setObjectName(QStringLiteral("ProgressBarFind"));
  ProgressBarFind->setRange(service::kFirstAddress, service::kLastAddress);
  ProgressBarFind->setValue(0);
  ProgressBarFind->setTextVisible(false);
  ui::Place(ProgressBarFind, 9, 64, 264, 17);

  ButtonOK = new QPushButton(tr("Выполнить"), this);
  ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
  ButtonOK->setToolTip(tr("Старт поиска"));
  ButtonOK->setDefault(true);
  ui::Place(ButtonOK, 9, 96, 128, 33);

  ButtonNo = new QPushButton(tr("Стоп"), this);
  ButtonNo->setObjectName(QStringLiteral("ButtonNo"));
  ButtonNo->setToolTip(tr("Останов поиска и выход"));
  ui::Place(ButtonNo, 153, 96, 120, 33);

  connect(ButtonOK, &QPushButton::clicked, this,
          [this]() { ui::Guarded(this, [this]() { ButtonOKClick(); }); });
  connect(ButtonNo, &QPushButton::clicked, this,
          [this]() { ui::Guarded(this, [this]() { ButtonNoClick(); }); });

  ButtonNo->setFocus();
  FormCreate();
  // Esc is seen here whichever window has the focus, for as long as the dialog exists.
  qApp->installEventFilter(this);
}

TFormFindApparat::~TFormFindApparat() { qApp->removeEventFilter(this); }

void TFormFindApparat::FormCreate() { SearchAborted = false; }

void TFormFindApparat::ButtonOKClick() {
  if (searching_) return;
  searching_ = true;
  ButtonOK->setEnabled(false);
  // However the search ends (also by the open error), the dialog is usable again afterwards.
  struct SearchEnd {
    TFormFindApparat& dialog;
    ~SearchEnd() {
      dialog.searching_ = false;
      dialog.ButtonOK->setEnabled(true);
    }
  } searchEnd{*this};

  // The address on show is the one being tried; "Стоп" and Esc are seen between attempts.
  struct Control : service::OperationControl {
    TFormFindApparat& dialog;
    explicit Control(TFormFindApparat& d) : dialog(d) {}
    void Progress(int address, int /*last*/) override {
      dialog.PanelAddr->setText(tr("Адрес: ") + QString::number(address));
      dialog.PanelAddr->repaint();  // the attempt blocks; the address on show must be current
      dialog.ProgressBarFind->setValue(address);
    }
    bool StopRequested() override {
      QCoreApplication::processEvents();
      return dialog.SearchAborted;
    }
  } control{*this};
  const service::SearchResult result = service::SearchLine(link_, control);
  found_ = result.address;
  if (result.stopped) link_.ClosePort();
  done(found_ ? QDialog::Accepted : QDialog::Rejected);
}

void TFormFindApparat::ButtonNoClick() {
  SearchAborted = true;
  reject();
}

void TFormFindApparat::reject() {
  if (searching_) return;
  QDialog::reject();
}

bool TFormFindApparat::eventFilter(QObject* /*watched*/, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    SearchAborted = true;
    return true;  // not the cancel button: Esc alone never closes the dialog
  }
  return false;
}

void TFormFindApparat::closeEvent(QCloseEvent* event) {
  // The close box does not stop a search; the dialog closes when the search ends.
  if (searching_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace k5861
