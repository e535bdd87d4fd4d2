/*
 * Turns the language-neutral description of a traffic record into one line of text. SayMonitorText
 * gets a head and parts from DescribeTraffic and has SayTrafficPart put each part into words,
 * looked up in kWords by the value of its TrafficWord. Translation happens on each call, so a line
 * asked for again after a language change comes out in the new language.
 */
#include "monitor/monitor_words.h"

#include <QCoreApplication>
#include <array>

namespace k5861 {
namespace {

// Must equal the context written out in each QT_TRANSLATE_NOOP below. The translation tools read
// those literals from the source, and a lookup under another context would find nothing.
constexpr const char* kContext = "k5861::MonitorWords";

// The words of each TrafficWord, in its order (%1: the part's argument).
constexpr std::array<const char*, kTrafficWordCount> kWords{
    "%1",  // a command's code and name, the same in every language
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "адрес %1"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "фаза %1"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "сумма фаз"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "значение %1"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "состояние %1"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "срез %1"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "новый адрес %1"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "скорость %1"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "скорость с номером %1"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "позиция %1"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "символ %1"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "вид %1"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "версия %1"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "канал %1"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "отсчёт %1"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "контрольная сумма верна"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "контрольная сумма неверна"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "нет ответа (тайм-аут)"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "короткий ответ (%1 байт)"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "порт потерян"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "чужой ответ: от адреса %1, не принят"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "сброшено, пока линия затихала (%1 байт)"),
    QT_TRANSLATE_NOOP("k5861::MonitorWords", "без запроса"),
};

}  // namespace

QString SayTrafficPart(const TrafficPart& part) {
  const char* words = kWords[static_cast<std::size_t>(part.word)];
  // The command's entry is a bare "%1" and is not marked for translation, so it skips the lookup.
  const QString said = part.word == TrafficWord::Command
                           ? QString::fromLatin1(words)
                           : QCoreApplication::translate(kContext, words);
  // An argument is placed once: a "%1" inside it is not read again.
  return said.contains(QLatin1String("%1")) ? said.arg(QString::fromStdString(part.argument))
                                            : said;
}

QString SayMonitorText(const TrafficRecord& record) {
  const TrafficText text = DescribeTraffic(record);
  QString said = QString::fromStdString(text.head);
  for (std::size_t i = 0; i < text.parts.size(); ++i) {
    // No separator goes between the head and the first part, so the head must bring its own
    // spacing: head "H " with parts a and b gives "H a, b".
    if (i > 0) said += QStringLiteral(", ");
    said += SayTrafficPart(text.parts[i]);
  }
  return said;
}

}  // namespace k5861
