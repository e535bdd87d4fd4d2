/*
 * Starts a line simulator and hands it to the caller, or reports the reason on stderr and in a box
 * and returns null.
 */
#include "main/built_in_line.h"

#include <QString>
#include <cstdio>
#include <string>

#include "main/main_text.h"
#include "sim/line_simulator.h"
#include "sim/start_line.h"
#include "ui/message_box.h"

namespace k5861 {

std::unique_ptr<sim::LineSimulator> StartBuiltInLine(char kind, const sim::DemoBench& bench) {
  auto line = std::make_unique<sim::LineSimulator>();
  std::string reason;
  // Only a started simulator passes to the caller; after a failure `line` destroys it on return.
  if (sim::StartDemoLine(*line, kind, bench, &reason)) return line;
  const QString text =
      MainText(QT_TRANSLATE_NOOP("k5861::TFormMain", "Имитатор линии не запущен: ")) +
      (reason.empty() ? MainText(QT_TRANSLATE_NOOP("k5861::TFormMain", "причина неизвестна"))
                      : QString::fromStdString(reason));
  // The temporary byte array lives until the call ends, so its data pointer stays valid.
  std::fprintf(stderr, "k5861: %s\n", text.toLocal8Bit().constData());
  ui::ShowBox(nullptr, ui::BoxRequest{QString::fromUtf8(ui::kAppTitle), text, ui::BoxIcon::Warning,
                                      ui::BoxButtons::Ok});
  return nullptr;
}

}  // namespace k5861
