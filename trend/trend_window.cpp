/*
 * Plots the readings of one instrument against time. Each record goes through AddRecord, which
 * rebuilds boxes and series through StartInstrument when the instrument or its list of readings
 * differs, then appends a point to each series, trims old ones and moves the x range. A reading
 * has the same index in names_, units_, boxes_ and the plot's series, and the methods rely on
 * that. Ticking a box goes through SeriesToggled, which shares out the two y axes among the units,
 * and ApplyAxes then passes the result to the plot.
 */
#include "trend/trend_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "link/kinds.h"
#include "plot/plot_widget.h"
#include "ui/language.h"
#include "ui/scaling.h"

namespace k5861 {
namespace {

constexpr int kWidth = 860;  // design pixels, scaled like every window
constexpr int kHeight = 520;
// Points older than the longest span are dropped in batches of this much more.
constexpr double kTrimSlackSeconds = 60;

double SecondsOf(std::chrono::system_clock::time_point time) {
  return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// A reading without a unit gets its name alone, with no trailing comma.
QString SeriesName(const Reading& reading) {
  QString name = ui::SayReadingText(QString::fromStdString(reading.name));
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
  // Items are added in the order of kSpans because Span uses the box's index to look up the span.
  for (const std::chrono::minutes span : kSpans)
    ComboBoxSpan->addItem(tr("%1 мин").arg(span.count()));
  ComboBoxSpan->setCurrentIndex(0);  // a fresh exchange fills it soonest
  spanLabel->setBuddy(ComboBoxSpan);

  // Made without a parent: the scroll area takes ownership in setWidget below.
  PanelSeries = new QWidget;
  PanelSeries->setObjectName(QStringLiteral("PanelSeries"));
  boxesLayout_ = new QVBoxLayout(PanelSeries);
  // The stretch stays the last item and holds the boxes at the top; StartInstrument inserts each
  // box just before it.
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
  // Connected after the box is filled, so that filling it does not call ShowSpan; the call below
  // sets the first range.
  connect(ComboBoxSpan, &QComboBox::currentIndexChanged, this, [this] { ShowSpan(); });
  ShowSpan();
}

std::chrono::minutes TFormTrend::Span() const {
  // An empty selection has index -1, which the clamp turns into the first span.
  const int index =
      std::clamp(ComboBoxSpan->currentIndex(), 0, static_cast<int>(std::size(kSpans)) - 1);
  return kSpans[index];
}

// Clears whatever belonged to the last instrument and builds a box and a series for each reading.
// It adds no points: AddRecord does that next, for the same record.
void TFormTrend::StartInstrument(const CycleRecord& record) {
  kind_ = record.kind;
  address_ = record.address;
  names_.clear();
  units_.clear();
  for (const Reading& reading : record.readings) {
    names_.push_back(reading.name);
    units_.emplace_back(reading.unit);
  }
  axisUnit_[0].reset();
  // axisSince_ is left alone: toggles_ only grows, so a unit that takes an axis later still counts
  // as the newer one.
  axisUnit_[1].reset();
  Plot->RemoveAllSeries();
  // Deleting a box also takes it out of the layout and ends its connection, which holds a series
  // number of the old plot.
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
    // Set before toggled is connected, so SeriesToggled does not run while the lists are half
    // built. That is why the visibility and the left axis are set by hand here.
    box->setChecked(reading.unit == firstUnit);
    Plot->SetSeriesVisible(series, box->isChecked());
    if (box->isChecked()) axisUnit_[0] = std::string(firstUnit);
    // The box shows the series' colour, so the legend is found at a glance.
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, Plot->Series(series).color);
    box->setPalette(palette);
    connect(box, &QCheckBox::toggled, this, [this, series](bool on) { SeriesToggled(series, on); });
    boxesLayout_->insertWidget(boxesLayout_->count() - 1, box);
    boxes_.push_back(box);
  }
  // As wide as the widest box, with room for the scroll bar a long list brings.
  scroll_->setMinimumWidth(PanelSeries->sizeHint().width() +
                           style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_));

  // A kind missing from the table is shown by its letter.
  const KindInfo* info = FindKind(record.kind);
  const QString kindName = info != nullptr ? ui::CoreText(info->name)
                                           : QString(QChar(static_cast<char16_t>(record.kind)));
  LabelSource->setText(tr("%1, адрес %2").arg(kindName).arg(record.address));
  empty_ = false;
  ApplyAxes();
}

QString TFormTrend::AxisUnit(int axis) const {
  const auto& unit = axisUnit_[std::clamp(axis, 0, 1)];
  return unit ? ui::Text(*unit) : QString();
}

// Keeps one rule: a ticked reading has its unit on one of the two axes.
void TFormTrend::SeriesToggled(int series, bool on) {
  const auto index = static_cast<std::size_t>(series);
  if (index >= units_.size()) return;
  const std::string& unit = units_[index];
  ++toggles_;
  // A unit that already has an axis needs no change here. Say V holds the left axis since 0 and A
  // took the right one at toggle 1. Ticking a W reading at toggle 2 finds both taken; 0 <= 1 picks
  // the left axis, the V boxes are cleared and W holds it since 2. The next new unit would then
  // replace A.
  if (on && axisUnit_[0] != unit && axisUnit_[1] != unit) {
    // A free axis takes the unit; with both taken, the one taken first gives way.
    int axis = !axisUnit_[0] ? 0 : !axisUnit_[1] ? 1 : (axisSince_[0] <= axisSince_[1] ? 0 : 1);
    if (axisUnit_[axis]) {
      // A copy, because the reset on the next line destroys the string it came from.
      const std::string leaving = *axisUnit_[axis];
      axisUnit_[axis].reset();
      for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (units_[i] == leaving && boxes_[i]->isChecked()) {
          // Without the blocker, clearing the box would call SeriesToggled again in the middle of
          // the exchange. As the signal is held back, the series has to be hidden here too.
          const QSignalBlocker quiet(boxes_[i]);
          boxes_[i]->setChecked(false);
          Plot->SetSeriesVisible(static_cast<int>(i), false);
        }
    }
    axisUnit_[axis] = unit;
    axisSince_[axis] = toggles_;
  }
  Plot->SetSeriesVisible(series, on);
  if (!on) {
    // The last reading of a unit switched off frees its axis.
    bool shown = false;
    // The box just switched off is already unticked when the signal comes, so only other readings
    // can keep the unit's axis.
    for (std::size_t i = 0; i < boxes_.size(); ++i)
      shown = shown || (units_[i] == unit && boxes_[i]->isChecked());
    if (!shown)
      for (auto& held : axisUnit_)
        if (held == unit) held.reset();
  }
  ApplyAxes();
}

void TFormTrend::ApplyAxes() {
  // The right axis alone would leave the left one empty: the left takes it over.
  if (!axisUnit_[0] && axisUnit_[1]) {
    axisUnit_[0] = axisUnit_[1];
    // The time moves with the unit, so its age still counts when a third unit needs an axis.
    axisSince_[0] = axisSince_[1];
    axisUnit_[1].reset();
  }
  // A unit on neither axis falls to the left one, which does not show, since its readings are
  // unticked.
  for (std::size_t i = 0; i < units_.size(); ++i)
    Plot->SetSeriesAxis(static_cast<int>(i),
                        axisUnit_[1] == units_[i] ? YAxis::Right : YAxis::Left);
  // A free axis has no title, while one held by readings without a unit says so; the optional
  // tells the two apart.
  const auto title = [this](int axis) {
    if (!axisUnit_[axis]) return QString();
    return axisUnit_[axis]->empty() ? tr("без единиц") : ui::Text(*axisUnit_[axis]);
  };
  Plot->SetAxisTitle(YAxis::Left, title(0));
  Plot->SetAxisTitle(YAxis::Right, title(1));
}

void TFormTrend::AddRecord(const CycleRecord& record) {
  // The sizes are compared first, so the loop below can index both lists by names_.
  bool same = !empty_ && record.kind == kind_ && record.address == address_ &&
              record.readings.size() == names_.size();
  for (std::size_t i = 0; same && i < names_.size(); ++i)
    same = record.readings[i].name == names_[i];
  if (!same) StartInstrument(record);

  const double x = SecondsOf(record.time);
  // After a fresh start there is no earlier line to break, and a record no newer than the last
  // leaves no room for a point between. With the last record at 100 s and this one at 130 s, the
  // empty point lies at 115 s.
  if (broken_ && same && x > newest_) {
    // The gap: a point of no value between the last record and this one.
    const double between = newest_ + (x - newest_) / 2;
    for (std::size_t i = 0; i < record.readings.size(); ++i)
      Plot->AppendPoint(static_cast<int>(i),
                        QPointF(between, std::numeric_limits<double>::quiet_NaN()));
  }
  broken_ = false;
  // A failed reading still adds a point, of no value, so every series grows by one point a record.
  for (std::size_t i = 0; i < record.readings.size(); ++i) {
    const std::optional<double>& value = record.readings[i].value;
    Plot->AppendPoint(static_cast<int>(i),
                      QPointF(x, value ? *value : std::numeric_limits<double>::quiet_NaN()));
  }
  // The newest time never goes back, so a clock set back does not pull the shown range with it.
  newest_ = std::max(newest_, x);
  // Only the longest span is kept.
  const double oldest =
      newest_ - std::chrono::duration<double>(kSpans[std::size(kSpans) - 1]).count();
  // Series 0 stands for all, as they get points at the same times. With the newest at 10000 s, the
  // oldest kept is 6400 s, but dropping waits until the first point is before 6340 s, which saves
  // doing it on each record.
  if (Plot->SeriesCount() > 0 && !Plot->Series(0).points.empty() &&
      Plot->Series(0).points.front().x() < oldest - kTrimSlackSeconds)
    Plot->DropPointsBefore(oldest);
  ShowSpan();
}

// Before the first record there is nothing to break. The gap itself is added by AddRecord, once
// the time of the next record is known.
void TFormTrend::BreakLine() { broken_ = !empty_; }

void TFormTrend::ShowSpan() {
  const double span = std::chrono::duration<double>(Span()).count();
  // Until a record comes newest_ is 0, and a range built on it would lie at the epoch.
  if (empty_) {
    Plot->SetXRange(std::nullopt);
    return;
  }
  Plot->SetXRange(PlotWidget::Range{newest_ - span, newest_});
}

}  // namespace k5861
