// Numbers typed into the windows' value fields.
#pragma once

#include <QString>

namespace k5861::ui {

// Text to number for the value fields of the service dialogs: optional sign, digits with an
// optional fractional part after ',' or '.' (both accepted in every locale) or the locale's
// separator,
// optional exponent after 'E'/'e'. Throws OperatorError("'<text>' is not a valid floating
// point value") when the text is not such a number.
double TextToFloat(const QString& text);

}  // namespace k5861::ui
