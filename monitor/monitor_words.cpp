#include "monitor/monitor_words.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <array>

namespace k5861 {
namespace {

constexpr const char* kContext = "k5861::MonitorWords";

// One part of the meaning, as the core writes it, and the words it is said with (%1: what the
// pattern caught).
struct Word {
  const char* pattern;
  const char* said;
};

const std::array<Word, 21> kWords{{
    {"^addr (\\d+)$", QT_TRANSLATE_NOOP("k5861::MonitorWords", "адрес %1")},
    {"^phase ([abc])$", QT_TRANSLATE_NOOP("k5861::MonitorWords", "фаза %1")},
    {"^total$", QT_TRANSLATE_NOOP("k5861::MonitorWords", "сумма фаз")},
    {"^value (\\S+)$", QT_TRANSLATE_NOOP("k5861::MonitorWords", "значение %1")},
    {"^status (\\S+)$", QT_TRANSLATE_NOOP("k5861::MonitorWords", "состояние %1")},
    {"^cut (\\d+)$", QT_TRANSLATE_NOOP("k5861::MonitorWords", "срез %1")},
    {"^new address (\\d+)$", QT_TRANSLATE_NOOP("k5861::MonitorWords", "новый адрес %1")},
    {"^rate (\\d+)$", QT_TRANSLATE_NOOP("k5861::MonitorWords", "скорость %1")},
    {"^rate index (\\d+)$", QT_TRANSLATE_NOOP("k5861::MonitorWords", "скорость с номером %1")},
    {"^position (\\d+)$", QT_TRANSLATE_NOOP("k5861::MonitorWords", "позиция %1")},
    {"^character (.+)$", QT_TRANSLATE_NOOP("k5861::MonitorWords", "символ %1")},
    {"^kind (.+)$", QT_TRANSLATE_NOOP("k5861::MonitorWords", "вид %1")},
    {"^version (\\d+)$", QT_TRANSLATE_NOOP("k5861::MonitorWords", "версия %1")},
    {"^channel (\\d+)$", QT_TRANSLATE_NOOP("k5861::MonitorWords", "канал %1")},
    {"^sample (-?\\d+)$", QT_TRANSLATE_NOOP("k5861::MonitorWords", "отсчёт %1")},
    {"^checksum good$", QT_TRANSLATE_NOOP("k5861::MonitorWords", "контрольная сумма верна")},
    {"^checksum bad$", QT_TRANSLATE_NOOP("k5861::MonitorWords", "контрольная сумма неверна")},
    {"^time-out$", QT_TRANSLATE_NOOP("k5861::MonitorWords", "нет ответа (тайм-аут)")},
    {"^short \\((\\d+) bytes\\)$",
     QT_TRANSLATE_NOOP("k5861::MonitorWords", "короткий ответ (%1 байт)")},
    {"^port lost$", QT_TRANSLATE_NOOP("k5861::MonitorWords", "порт потерян")},
    {"^no request$", QT_TRANSLATE_NOOP("k5861::MonitorWords", "без запроса")},
}};

const std::array<QRegularExpression, kWords.size()>& Patterns() {
  static const std::array<QRegularExpression, kWords.size()> patterns = [] {
    std::array<QRegularExpression, kWords.size()> made;
    for (std::size_t i = 0; i < kWords.size(); ++i)
      made[i] = QRegularExpression(QString::fromLatin1(kWords[i].pattern));
    return made;
  }();
  return patterns;
}

QString SayPart(const QString& part) {
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    const QRegularExpressionMatch match = Patterns()[i].match(part);
    if (!match.hasMatch()) continue;
    QString said = QCoreApplication::translate(kContext, kWords[i].said);
    return match.lastCapturedIndex() >= 1 ? said.arg(match.captured(1)) : said;
  }
  return part;  // a command's code and name, or a word of no language
}

}  // namespace

QString SayMonitorLine(const std::string& line) {
  const QString text = QString::fromStdString(line);
  // The meaning follows the bytes after two spaces: it starts with the address or "no request".
  qsizetype start = text.indexOf(QStringLiteral("  addr "));
  if (start < 0) start = text.indexOf(QStringLiteral("  no request"));
  if (start < 0) return text;
  start += 2;
  const QStringList parts = text.mid(start).split(QStringLiteral(", "));
  QStringList said;
  for (const QString& part : parts) said << SayPart(part);
  return text.left(start) + said.join(QStringLiteral(", "));
}

}  // namespace k5861
