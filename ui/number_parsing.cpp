/*
 * Turns typed text into a finite double, or throws OperatorError quoting the text untrimmed. One
 * position moves through the trimmed text while accepted parts are copied into a string that Qt
 * converts at the end. For example, " -1,5E3 " is rebuilt as "-1.5e3" and gives -1500.
 */
#include "ui/number_parsing.h"

#include <QLocale>

#include "link/exchange.h"

namespace k5861::ui {
namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Length of the run of ASCII digits starting at `pos`.
qsizetype DigitRun(const QString& text, qsizetype pos) {
  qsizetype end = pos;
  while (end < text.size() && IsDigit(text[end])) ++end;
  return end - pos;
}

}  // namespace

double TextToFloat(const QString& text) {
  const auto invalid = [&text]() {
    return OperatorError(("'" + text + "' is not a valid floating point value").toStdString());
  };
  const QString localeSeparator = QLocale().decimalPoint();
  const QString body = text.trimmed();

  // The number is rebuilt in the C locale's form while it is checked.
  QString plain;
  qsizetype pos = 0;
  if (pos < body.size() && (body[pos] == u'+' || body[pos] == u'-')) plain += body[pos++];
  qsizetype run = DigitRun(body, pos);
  // A digit must come before the separator: ",5" is refused.
  if (run == 0) throw invalid();
  plain += body.mid(pos, run);
  pos += run;
  if (pos < body.size()) {
    qsizetype separatorLength = 0;
    // Either character starts the fraction, never a thousands group: "1,000" is 1.
    if (body[pos] == u',' || body[pos] == u'.')
      separatorLength = 1;
    else if (!localeSeparator.isEmpty() && body.mid(pos, localeSeparator.size()) == localeSeparator)
      separatorLength = localeSeparator.size();
    if (separatorLength > 0) {
      pos += separatorLength;
      run = DigitRun(body, pos);
      // A separator needs digits after it, so "5," is refused.
      if (run == 0) throw invalid();
      plain += u'.' + body.mid(pos, run);
      pos += run;
    }
  }
  if (pos < body.size() && (body[pos] == u'e' || body[pos] == u'E')) {
    plain += u'e';
    ++pos;
    if (pos < body.size() && (body[pos] == u'+' || body[pos] == u'-')) plain += body[pos++];
    run = DigitRun(body, pos);
    if (run == 0) throw invalid();
    plain += body.mid(pos, run);
    pos += run;
  }
  // Leftover characters refuse the whole text: "1 000" stops after the "1".
  if (pos != body.size()) throw invalid();

  bool ok = false;
  const double value = QLocale::c().toDouble(plain, &ok);
  // Well-formed text can still be out of range, such as "1e999".
  if (!ok || !std::isfinite(value)) throw invalid();
  return value;
}

}  // namespace k5861::ui
