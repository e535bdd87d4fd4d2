#include "monitor/form_monitor.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/ui_services.h"

namespace k5861 {

TFormMonitor::TFormMonitor(std::chrono::steady_clock::time_point start, QWidget* parent)
    : QWidget(parent, Qt::Window), start_(start) {
  setObjectName(QStringLiteral("FormMonitor"));
  setWindowTitle(tr("Монитор обмена"));

  ButtonPause = new QPushButton(tr("Пауза"), this);
  ButtonPause->setObjectName(QStringLiteral("ButtonPause"));
  ButtonPause->setCheckable(true);
  ButtonPause->setToolTip(tr("Остановить вывод строк; пришедшие строки покажутся после паузы"));
  ButtonClear = new QPushButton(tr("Очистить"), this);
  ButtonClear->setObjectName(QStringLiteral("ButtonClear"));
  ButtonSave = new QPushButton(tr("Сохранить..."), this);
  ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
  ButtonSave->setToolTip(tr("Сохранить строки в текстовый файл"));

  model_ = new TrafficLinesModel(this);
  ListLines = new QListView(this);
  ListLines->setObjectName(QStringLiteral("ListLines"));
  ListLines->setModel(model_);
  ListLines->setUniformItemSizes(true);  // no row is measured: 100 000 lines stay cheap
  ListLines->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListLines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ButtonPause);
  buttons->addWidget(ButtonClear);
  buttons->addWidget(ButtonSave);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(ListLines, 1);
  resize(ui::Scaled(900), ui::Scaled(480));

  batchTimer_ = new QTimer(this);
  batchTimer_->setInterval(kBatchInterval);
  connect(batchTimer_, &QTimer::timeout, this, &TFormMonitor::Flush);
  batchTimer_->start();

  connect(ButtonPause, &QPushButton::toggled, this, [this](bool paused) {
    if (!paused) Flush();
  });
  connect(ButtonClear, &QPushButton::clicked, this, &TFormMonitor::ButtonClearClick);
  connect(ButtonSave, &QPushButton::clicked, this, &TFormMonitor::ButtonSaveClick);
}

void TFormMonitor::Take(const TrafficEvent& event) {
  pending_.push_back(recorder_.Record(event, std::chrono::steady_clock::now() - start_));
  if (pending_.size() > static_cast<std::size_t>(TrafficLinesModel::kMaxLines)) pending_.pop_front();
}

void TFormMonitor::Flush() {
  if (pending_.empty() || ButtonPause->isChecked()) return;
  QScrollBar* bar = ListLines->verticalScrollBar();
  // Follow the newest line unless the operator has scrolled up to read.
  const bool follow = bar->value() == bar->maximum();
  model_->Append(pending_);
  if (follow) ListLines->scrollToBottom();
}

QString TFormMonitor::LineText(int row) const {
  return model_->data(model_->index(row), Qt::DisplayRole).toString();
}

bool TFormMonitor::SaveLines(const QString& path, QString* error) const {
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
    for (int row = 0; row < LineCount(); ++row) {
      file.write(MonitorLine(model_->Record(row)).c_str());
      file.write("\n");
    }
    if (file.commit()) return true;
  }
  if (error != nullptr) *error = file.errorString();
  return false;
}

void TFormMonitor::ButtonSaveClick() {
  const QString path = ui::AskSaveFileName(this, tr("текстовые(*.txt)"), QStringLiteral("txt"));
  if (path.isEmpty()) return;
  QString error;
  if (SaveLines(path, &error)) return;
  ui::ShowBox(this, ui::BoxRequest{windowTitle(),
                                   tr("Не удалось сохранить строки в файл %1: %2").arg(path, error),
                                   ui::BoxIcon::Error, ui::BoxButtons::Ok});
}

void TFormMonitor::ButtonClearClick() {
  pending_.clear();
  model_->Clear();
}

}  // namespace k5861
