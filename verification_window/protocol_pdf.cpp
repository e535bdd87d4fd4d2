#include "verification_window/protocol_pdf.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include "ui/language.h"

namespace k5861 {
namespace {

constexpr int kResolutionDpi = 300;
constexpr double kMarginMm = 15.0;
// The widest layout tried, in page widths, to find the width the document needs.
constexpr double kWidestLayout = 4.0;

}  // namespace

bool WriteProtocolPdf(const QString& path, std::string_view html, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    if (error != nullptr) *error = file.errorString();
    return false;
  }
  {
    QPdfWriter writer(&file);
    writer.setResolution(kResolutionDpi);
    // Landscape: the points table has the figures as found and as left side by side.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                     QPageLayout::Millimeter));
    const QSizeF page = writer.pageLayout().paintRectPixels(writer.resolution()).size();
    // Laid out at the writer's resolution. A table wider than the page is not squeezed into
    // it (its figures would break over lines): the page is drawn smaller instead.
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&writer);
    document.setHtml(ui::Text(html));
    document.setTextWidth(kWidestLayout * page.width());
    const double needed = document.idealWidth();
    const double scale = needed > page.width() ? page.width() / needed : 1.0;
    const QSizeF laidOut(page.width() / scale, page.height() / scale);
    document.setPageSize(laidOut);
    writer.setTitle(document.metaInformation(QTextDocument::DocumentTitle));

    QPainter painter(&writer);
    painter.scale(scale, scale);
    for (int i = 0; i < document.pageCount(); ++i) {
      if (i > 0) writer.newPage();
      const QRectF shown(0.0, i * laidOut.height(), laidOut.width(), laidOut.height());
      painter.save();
      painter.translate(0.0, -shown.top());
      document.drawContents(&painter, shown);
      painter.restore();
    }
  }
  file.close();
  if (file.error() != QFileDevice::NoError) {
    if (error != nullptr) *error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace k5861
