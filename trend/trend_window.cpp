#include "trend/trend_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "link/kinds.h"
#include "plot/plot_widget.h"
#include "ui/language.h"
#include "ui/ui_services.h"

namespace k5861 {
namespace {

constexpr int kWidth = 860;  // design pixels, scaled like every window
constexpr int kHeight = 520;
// Points older than the longest span are dropped in batches of this much more.
constexpr double kTrimSlackSeconds = 60;

double SecondsOf(std::chrono::system_clock::time_point time) {
  return std::chrono::duration<double>(time.time_since_epoch()).count();
}

QString SeriesName(const Reading& reading) {
  QString name = QString::fromStdString(reading.name);
  if (!reading.unit.empty()) name += QStringLiteral(", ") + ui::Text(reading.unit);
  return name;
}

}  // namespace

TFormTrend::TFormTrend(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("FormTrend"));
  // Closing the main window ends the program, this one open or not.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(tr("Тренд показаний"));
  setFont(ui::DesignFont());

  LabelSource = new QLabel(tr("Нет показаний: начните обмен"), this);
  LabelSource->setObjectName(QStringLiteral("LabelSource"));
  auto* spanLabel = new QLabel(tr("Интервал:"), this);
  spanLabel->setObjectName(QStringLiteral("LabelSpan"));
  ComboBoxSpan = new QComboBox(this);
  ComboBoxSpan->setObjectName(QStringLiteral("ComboBoxSpan"));
  for (const std::chrono::minutes span : kSpans)
    ComboBoxSpan->addItem(tr("%1 мин").arg(span.count()));
  ComboBoxSpan->setCurrentIndex(0);  // a fresh exchange fills it soonest
  spanLabel->setBuddy(ComboBoxSpan);

  PanelSeries = new QWidget;
  PanelSeries->setObjectName(QStringLiteral("PanelSeries"));
  boxesLayout_ = new QVBoxLayout(PanelSeries);
  boxesLayout_->addStretch(1);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("ScrollSeries"));
  scroll_->setWidget(PanelSeries);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  Plot = new PlotWidget(this);
  Plot->setObjectName(QStringLiteral("Plot"));
  Plot->SetXAxis(PlotWidget::XAxis::TimeOfDay);

  auto* top = new QHBoxLayout;
  top->addWidget(LabelSource, 1);
  top->addWidget(spanLabel);
  top->addWidget(ComboBoxSpan);
  auto* middle = new QHBoxLayout;
  middle->addWidget(scroll_);
  middle->addWidget(Plot, 1);
  auto* column = new QVBoxLayout(this);
  column->addLayout(top);
  column->addLayout(middle, 1);

  resize(ui::Scaled(kWidth), ui::Scaled(kHeight));
  connect(ComboBoxSpan, &QComboBox::currentIndexChanged, this, [this] { ShowSpan(); });
  ShowSpan();
}

std::chrono::minutes TFormTrend::Span() const {
  const int index =
      std::clamp(ComboBoxSpan->currentIndex(), 0, static_cast<int>(std::size(kSpans)) - 1);
  return kSpans[index];
}

void TFormTrend::StartInstrument(const CycleRecord& record) {
  kind_ = record.kind;
  address_ = record.address;
  names_.clear();
  for (const Reading& reading : record.readings) names_.push_back(reading.name);
  Plot->RemoveAllSeries();
  for (QCheckBox* box : boxes_) delete box;
  boxes_.clear();

  // At first the readings that share the first one's unit: one scale that suits them all.
  const std::string_view firstUnit =
      record.readings.empty() ? std::string_view() : record.readings.front().unit;
  for (std::size_t i = 0; i < record.readings.size(); ++i) {
    const Reading& reading = record.readings[i];
    const QString name = SeriesName(reading);
    const int series = Plot->AddSeries(name);
    auto* box = new QCheckBox(name, PanelSeries);
    box->setObjectName(QStringLiteral("CheckBoxSeries%1").arg(i));
    box->setChecked(reading.unit == firstUnit);
    Plot->SetSeriesVisible(series, box->isChecked());
    // The box shows the series' colour, so the legend is found at a glance.
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, Plot->Series(series).color);
    box->setPalette(palette);
    connect(box, &QCheckBox::toggled, this,
            [this, series](bool on) { Plot->SetSeriesVisible(series, on); });
    boxesLayout_->insertWidget(boxesLayout_->count() - 1, box);
    boxes_.push_back(box);
  }
  // As wide as the widest box, with room for the scroll bar a long list brings.
  scroll_->setMinimumWidth(PanelSeries->sizeHint().width() +
                           style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_));

  const KindInfo* info = FindKind(record.kind);
  const QString kindName = info != nullptr ? ui::CoreText(info->name)
                                           : QString(QChar(static_cast<char16_t>(record.kind)));
  LabelSource->setText(tr("%1, адрес %2").arg(kindName).arg(record.address));
  empty_ = false;
}

void TFormTrend::AddRecord(const CycleRecord& record) {
  bool same = !empty_ && record.kind == kind_ && record.address == address_ &&
              record.readings.size() == names_.size();
  for (std::size_t i = 0; same && i < names_.size(); ++i)
    same = record.readings[i].name == names_[i];
  if (!same) StartInstrument(record);

  const double x = SecondsOf(record.time);
  for (std::size_t i = 0; i < record.readings.size(); ++i) {
    const std::optional<double>& value = record.readings[i].value;
    Plot->AppendPoint(static_cast<int>(i),
                      QPointF(x, value ? *value : std::numeric_limits<double>::quiet_NaN()));
  }
  newest_ = std::max(newest_, x);
  // Only the longest span is kept.
  const double oldest =
      newest_ - std::chrono::duration<double>(kSpans[std::size(kSpans) - 1]).count();
  if (Plot->SeriesCount() > 0 && !Plot->Series(0).points.empty() &&
      Plot->Series(0).points.front().x() < oldest - kTrimSlackSeconds)
    Plot->DropPointsBefore(oldest);
  ShowSpan();
}

void TFormTrend::ShowSpan() {
  const double span = std::chrono::duration<double>(Span()).count();
  if (empty_) {
    Plot->SetXRange(std::nullopt);
    return;
  }
  Plot->SetXRange(PlotWidget::Range{newest_ - span, newest_});
}

}  // namespace k5861
