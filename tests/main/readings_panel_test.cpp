// The readings panel on its own: an edit for every field, the text shown and its tool tip, the
// greying of what is not from the running cycle, the kind's edits, the user's decimal separator.
#include "main/readings_panel.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <string>

#include "readings/cycle_record.h"

namespace k5861 {
namespace {

// A panel in a client area of its own, polled at address 7, its numbers collected.
struct PanelBench {
  QWidget client;
  PollState poll;
  std::vector<CycleRecord> records;
  CycleCollector collector{[this](const CycleRecord& record) { records.push_back(record); }};
  ReadingsPanel panel{&client, poll, collector, [] { return std::uint8_t{7}; }};
};

TEST(ReadingsPanel, EachFieldHasItsOwnEditInItsGroup) {
  const QStringList names{"Ua", "Ub", "Uc", "Ia", "Ib", "Ic", "Pa",  "Pb",  "Pc",       "P",
                          "Qa", "Qb", "Qc", "Q",  "Ku", "Ki", "Min", "Max", "UserText", "Status"};
  ASSERT_EQ(names.size(), kFieldCount);
  PanelBench bench;
  for (int i = 0; i < kFieldCount; ++i) {
    const auto field = static_cast<Field>(i);
    const std::string text = "value " + std::to_string(i);
    bench.panel.ShowField(field, text);
    QLineEdit* edit = bench.panel.FieldEdit(field);
    ASSERT_NE(edit, nullptr) << i;
    EXPECT_EQ(edit->objectName(), "Edit" + names[i]);
    EXPECT_EQ(edit->text().toStdString(), text);
    EXPECT_EQ(edit->parent(), bench.panel.Group(ui::kFieldEdits[i].group)) << i;
  }
  EXPECT_EQ(bench.panel.FieldEdit(static_cast<Field>(kFieldCount)), nullptr);
  EXPECT_EQ(bench.panel.Address(), 7);
}

TEST(ReadingsPanel, AReadingWiderThanItsEditShowsWholeInTheToolTip) {
  PanelBench bench;
  bench.client.show();
  QLineEdit* edit = bench.panel.FieldEdit(Field::Max);
  const QString wide = QStringLiteral("Pmax = 99999744.00 Wt");
  ASSERT_GT(edit->fontMetrics().horizontalAdvance(wide), edit->width())
      << "the case needs a reading that does not fit";
  bench.panel.ShowField(Field::Max, wide.toStdString());
  EXPECT_EQ(edit->toolTip(), wide);
  EXPECT_EQ(edit->cursorPosition(), 0);
  // When a short reading follows, the tip goes: it would only repeat the edit.
  bench.panel.ShowField(Field::Max, "P = 1.00 Wt");
  EXPECT_TRUE(edit->toolTip().isEmpty());
}

TEST(ReadingsPanel, WhatIsNotFromTheRunningCycleIsGreyed) {
  PanelBench bench;
  for (int i = 0; i < kFieldCount; ++i) EXPECT_FALSE(bench.panel.FieldStale(static_cast<Field>(i)));
  bench.panel.MarkAllStale();
  for (int i = 0; i < kFieldCount; ++i) EXPECT_TRUE(bench.panel.FieldStale(static_cast<Field>(i)));
  const QPalette greyed = bench.panel.FieldEdit(Field::Ua)->palette();
  EXPECT_EQ(greyed.color(QPalette::Active, QPalette::Text),
            greyed.color(QPalette::Disabled, QPalette::Text));

  // A reading shown is fresh; a failed item greys its field again and reaches the collector.
  bench.panel.ShowField(Field::Ua, "U = 1");
  EXPECT_FALSE(bench.panel.FieldStale(Field::Ua));
  EXPECT_TRUE(bench.panel.FieldStale(Field::Ub));
  PollItem item{};
  item.field = Field::Ua;
  bench.panel.ItemRead(item, std::nullopt);
  EXPECT_TRUE(bench.panel.FieldStale(Field::Ua));
  bench.panel.UserTextRead("text", 1);
  EXPECT_TRUE(bench.panel.FieldStale(Field::UserText));
}

TEST(ReadingsPanel, TheStatusTurnsFreshOnAGoodReadOnly) {
  struct Step {
    const char* what;
    bool awaitingReply;  // the poll state when the status text is shown
    bool read;           // a good read of the status word follows
    bool stale;
  };
  const Step steps[] = {
      {"after a request: as it was", true, false, true},
      {"after a good reply", false, true, false},
      {"after a request: still fresh", true, false, false},
      {"after a failed reply", false, false, true},
  };
  PanelBench bench;
  bench.panel.MarkAllStale();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    bench.poll.AwaitingReply = step.awaitingReply;
    bench.panel.ShowField(Field::Status, "ABCD");
    if (step.read) bench.panel.StatusRead(0xABCD);
    EXPECT_EQ(bench.panel.FieldStale(Field::Status), step.stale);
  }
}

TEST(ReadingsPanel, TheKindShowsItsEditsAndAnUnknownLetterChangesNothing) {
  PanelBench bench;
  bench.client.show();
  bench.panel.ShowKind('U');
  for (const ui::FieldEditPlace& place : ui::kFieldEdits) {
    SCOPED_TRACE(place.name);
    const bool shown = !place.withKind || KindReadsField('U', place.field);
    EXPECT_EQ(bench.panel.FieldEdit(place.field)->isVisible(), shown);
  }
  bench.panel.ShowKind('Z');
  for (const ui::FieldEditPlace& place : ui::kFieldEdits) {
    SCOPED_TRACE(place.name);
    const bool shown = !place.withKind || KindReadsField('U', place.field);
    EXPECT_EQ(bench.panel.FieldEdit(place.field)->isVisible(), shown);
  }
  EXPECT_FALSE(bench.panel.FieldEdit(Field::Ub)->isVisible()) << "the case needs a hidden edit";
}

TEST(ReadingsPanel, DecimalSeparatorIsTheUsersOne) {
  const QLocale saved;
  for (const auto& [locale, separator] :
       {std::pair{QLocale::German, ","}, std::pair{QLocale::English, "."}}) {
    QLocale::setDefault(QLocale(locale));
    PanelBench bench;
    EXPECT_EQ(bench.panel.DecimalSeparator(), separator);
  }
  QLocale::setDefault(saved);
}

}  // namespace
}  // namespace k5861
