/*
 * Shows the link's traffic as a list of lines and a table of counts. Take and Note put lines with
 * their times into pending_, and Flush hands the whole queue to the model, on a timer, after a
 * note or when a pause ends. The counts go another way: a second timer compares the counters'
 * total with the one last shown and refills the table when it differs. Saving reads the model
 * alone, so lines still waiting in the queue are not written.
 */
#include "monitor/form_monitor.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "link/commands.h"
#include "link/file_error.h"
#include "ui/dialog_exec.h"
#include "ui/language.h"
#include "ui/message_box.h"
#include "ui/scaling.h"

namespace k5861 {
namespace {

// The counts' columns after the first, which names the command.
QStringList CountColumns() {
  // The order must match CountCells, which fills the cells by position; the table takes its number
  // of columns from this list.
  return {TFormMonitor::tr("Команда"),      TFormMonitor::tr("Запросы"),
          TFormMonitor::tr("Ответы"),       TFormMonitor::tr("Тайм-ауты"),
          TFormMonitor::tr("Ошибки КС"),    TFormMonitor::tr("Короткие"),
          TFormMonitor::tr("Порт потерян"), TFormMonitor::tr("Потеряно, %")};
}

QStringList CountCells(const QString& name, const TrafficCounts& counts) {
  return {name,
          QString::number(counts.requests),
          QString::number(counts.goodReplies),
          QString::number(counts.timeOuts),
          QString::number(counts.badChecksums),
          QString::number(counts.shortReplies),
          QString::number(counts.portLost),
          QString::number(counts.LostPercent(), 'f', 1)};
}

QString CommandName(std::uint8_t code) {
  const CommandInfo* info = FindCommand(code);
  // The code is padded to two hex digits, so 5 reads "0x05" and 0x1f reads "0x1F"; only the digits
  // are put in upper case. A code FindCommand does not know gets "?" for a name, so its traffic
  // still has a row.
  return QStringLiteral("0x") + QString::number(code, 16).rightJustified(2, u'0').toUpper() + u' ' +
         (info != nullptr ? ui::Text(info->name) : QStringLiteral("?"));
}

}  // namespace

// Builds the widgets before the timers and connections that use them. Widgets, model and timers
// are children of the window, directly or through a pane, and Qt deletes them with it; counters_
// is only a reference.
TFormMonitor::TFormMonitor(std::chrono::steady_clock::time_point start, TrafficCounters& counters,
                           QWidget* parent)
    : QWidget(parent, Qt::Window), start_(start), counters_(counters) {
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
  CheckBoxLog = new QCheckBox(tr("Журнал показаний"), this);
  CheckBoxLog->setObjectName(QStringLiteral("CheckBoxLog"));
  CheckBoxLog->setToolTip(tr("Строка CSV на каждый цикл опроса, в конец выбранного файла"));
  LabelLog = new QLabel(this);
  LabelLog->setObjectName(QStringLiteral("LabelLog"));
  LabelLog->setTextInteractionFlags(Qt::TextSelectableByMouse);

  model_ = new TrafficLinesModel(this);
  ListLines = new QListView(this);
  ListLines->setObjectName(QStringLiteral("ListLines"));
  ListLines->setModel(model_);
  ListLines->setUniformItemSizes(true);  // no row is measured: 100 000 lines stay cheap
  ListLines->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListLines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  const QStringList columns = CountColumns();
  TableCounts = new QTableWidget(0, static_cast<int>(columns.size()), this);
  TableCounts->setObjectName(QStringLiteral("TableCounts"));
  TableCounts->setHorizontalHeaderLabels(columns);
  TableCounts->verticalHeader()->hide();
  TableCounts->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TableCounts->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  TableCounts->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + ui::Scaled(6));
  ButtonResetCounts = new QPushButton(tr("Сбросить счётчики"), this);
  ButtonResetCounts->setObjectName(QStringLiteral("ButtonResetCounts"));

  auto* top = new QHBoxLayout;
  top->addWidget(ButtonPause);
  top->addWidget(ButtonClear);
  top->addWidget(ButtonSave);
  top->addSpacing(ui::Scaled(16));
  top->addWidget(CheckBoxLog);
  top->addWidget(LabelLog, 1);

  auto* countsPane = new QWidget(this);
  auto* countsLayout = new QVBoxLayout(countsPane);
  countsLayout->setContentsMargins(0, 0, 0, 0);
  countsLayout->addWidget(TableCounts, 1);
  auto* countsButtons = new QHBoxLayout;
  countsButtons->addWidget(ButtonResetCounts);
  countsButtons->addStretch(1);
  countsLayout->addLayout(countsButtons);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(ListLines);
  splitter->addWidget(countsPane);
  // Extra height is shared 3 to 2 between the lines and the counts; the sizes below set only the
  // starting split.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  splitter->setSizes({ui::Scaled(420), ui::Scaled(240)});

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(splitter, 1);
  resize(ui::Scaled(1150), ui::Scaled(700));

  batchTimer_ = new QTimer(this);
  batchTimer_->setInterval(kBatchInterval);
  connect(batchTimer_, &QTimer::timeout, this, &TFormMonitor::Flush);
  batchTimer_->start();
  auto* countsTimer = new QTimer(this);
  countsTimer->setInterval(kCountsInterval);
  connect(countsTimer, &QTimer::timeout, this, [this]() {
    // Comparing totals spares the table a refill while the line is quiet.
    if (!countsShown_ || !(counters_.Total() == shownTotal_)) ShowCounts();
  });
  countsTimer->start();
  // Fills the table at once, so that the total row is there before the first timer tick.
  ShowCounts();

  connect(ButtonPause, &QPushButton::toggled, this, [this](bool paused) {
    // The button is already unchecked when toggled(false) arrives, so Flush passes its pause check
    // and the waiting lines show without a wait for the timer.
    if (!paused) Flush();
  });
  connect(ButtonClear, &QPushButton::clicked, this, &TFormMonitor::ButtonClearClick);
  connect(ButtonSave, &QPushButton::clicked, this, &TFormMonitor::ButtonSaveClick);
  connect(ButtonResetCounts, &QPushButton::clicked, this, [this]() {
    counters_.Reset();
    ShowCounts();
  });
  // clicked comes only from the operator, while toggled would also come from setChecked in ShowLog
  // and send the window's own update back as a request.
  connect(CheckBoxLog, &QCheckBox::clicked, this, &TFormMonitor::logToggled);
}

void TFormMonitor::Take(const TrafficEvent& event) {
  // The time is taken on arrival, not when the line is shown, so batches and pauses do not shift
  // it.
  pending_.push_back({recorder_.Record(event, std::chrono::steady_clock::now() - start_), {}});
  // Each call adds one line, so dropping one is enough to keep the queue at the model's size.
  // During a long pause the oldest waiting lines go first.
  if (pending_.size() > static_cast<std::size_t>(TrafficLinesModel::kMaxLines))
    pending_.pop_front();
}

void TFormMonitor::Note(const QString& text) {
  TrafficLine line;
  line.record.time = std::chrono::steady_clock::now() - start_;
  // An empty note marks a traffic record in the model, so an empty text becomes a space to stay a
  // note.
  line.note = text.isEmpty() ? QStringLiteral(" ") : text;
  pending_.push_back(std::move(line));
  if (pending_.size() > static_cast<std::size_t>(TrafficLinesModel::kMaxLines))
    pending_.pop_front();
  // A note shows at once, and the traffic queued before it goes along, which keeps the order.
  // During a pause it waits like the rest.
  Flush();
}

void TFormMonitor::Flush() {
  if (pending_.empty() || ButtonPause->isChecked()) return;
  QScrollBar* bar = ListLines->verticalScrollBar();
  // Follow the newest line unless the operator has scrolled up to read.
  const bool follow = bar->value() == bar->maximum();
  // Append also empties the queue, so no line is shown twice.
  model_->Append(pending_);
  if (follow) ListLines->scrollToBottom();
}

void TFormMonitor::ShowCounts() {
  const auto& perCommand = counters_.PerCommand();
  // One row more than the commands, for the total. A new command moves the total down, and the
  // fill below rewrites each row, so the old total does not stay behind.
  TableCounts->setRowCount(static_cast<int>(perCommand.size()) + 1);
  const auto fill = [this](int row, const QStringList& cells) {
    for (int column = 0; column < cells.size(); ++column) {
      QTableWidgetItem* item = TableCounts->item(row, column);
      // Cells are made once and then only get new text, so alignment is set just here: numbers to
      // the right, the command's name at its default.
      if (item == nullptr) {
        item = new QTableWidgetItem;
        if (column > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        TableCounts->setItem(row, column, item);
      }
      item->setText(cells[column]);
    }
  };
  int row = 0;
  for (const auto& [code, counts] : perCommand) fill(row++, CountCells(CommandName(code), counts));
  fill(row, CountCells(tr("Всего"), counters_.Total()));
  // Kept for the counts timer, which redraws only when the total has moved away from this value.
  shownTotal_ = counters_.Total();
  countsShown_ = true;
}

void TFormMonitor::ShowLog(bool on, const QString& text) {
  // Sets the box to the state given, whatever the click left it in, so a log that could not be
  // started can be shown as off.
  CheckBoxLog->setChecked(on);
  LabelLog->setText(on ? text : QString());
}

QString TFormMonitor::LineText(int row) const { return model_->Text(row); }

bool TFormMonitor::SaveLines(const QString& path, QString* error) const {
  // Written beside the file and put in its place once whole, so that a failed save leaves a
  // file that was there as it was. The reason is said in the window's language, as the window's
  // other file errors are (FileErrorReason), not in the toolkit's English.
  const std::filesystem::path target = PathFromUtf8(path.toStdString());
  std::filesystem::path part = target;
  // "lines.txt" is written as "lines.txt.part" in the same folder, so the rename stays within one
  // file system and need not copy. A file already under that name is overwritten.
  part += ".part";
  int code = 0;
  {
    // Cleared first, so that a value left by some earlier call is not taken for the reason of this
    // failure.
    errno = 0;
    std::ofstream out(part);  // text mode: the system's line ends
    // The loop ends at the first failed write, for instance on a full disk.
    for (int row = 0; out && row < LineCount(); ++row)
      out << model_->Text(row).toStdString() << '\n';
    // Closing writes out what is still buffered, and that can fail as well. It has to happen
    // before the check, or a cut-off file could replace the good one.
    if (out) out.close();
    // Streams need not set errno, so EIO stands in for a failure without a reason; code 0 would
    // read as success.
    if (out.fail()) code = errno != 0 ? errno : EIO;
  }
  std::error_code ec;
  if (code == 0) {
    std::filesystem::rename(part, target, ec);
    if (!ec) return true;
    // A reason the C library has a code for; the others are said as unknown.
    const std::error_condition condition = ec.default_error_condition();
    // On Windows the rename gives a system code, which is turned into its errno equal where there
    // is one. Otherwise code becomes 0, but the failure stands, since success has already
    // returned.
    code = condition.category() == std::generic_category() ? condition.value() : 0;
  }
  // Reuses ec, which is why the rename's reason is taken out of it first. The result is not looked
  // at: the failure to report is the earlier one.
  std::filesystem::remove(part, ec);
  if (error != nullptr) *error = QString::fromStdString(FileErrorReason(code));
  return false;
}

void TFormMonitor::ButtonSaveClick() {
  const QString path = ui::AskSaveFileName(this, tr("текстовые(*.txt)"), QStringLiteral("txt"));
  // No file was chosen, so there is nothing to do and nothing to report.
  if (path.isEmpty()) return;
  QString error;
  if (SaveLines(path, &error)) return;
  ui::ShowBox(this, ui::BoxRequest{windowTitle(),
                                   tr("Не удалось сохранить строки в файл %1: %2").arg(path, error),
                                   ui::BoxIcon::Error, ui::BoxButtons::Ok});
}

void TFormMonitor::ButtonClearClick() {
  // The waiting lines go too, or those held back by a pause would appear after the clearing. The
  // counts have their own reset button and stay.
  pending_.clear();
  model_->Clear();
}

}  // namespace k5861
