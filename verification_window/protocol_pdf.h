// The verification protocol as a PDF: the core's printable HTML page (ProtocolHtml) laid out on
// A4 by Qt's own PDF writer, so that the page and the PDF say the same.
#pragma once

#include <QString>
#include <string_view>

namespace k5861 {

// Writes `html` to `path` as a PDF, replacing the file. False with the reason in the operator's
// words when it cannot be written.
bool WriteProtocolPdf(const QString& path, std::string_view html, QString* error);

}  // namespace k5861
