/*
 * Loads the configuration file again, lets the caller adjust and check its lines, and swaps them
 * into the running engine only when nothing was refused.
 */
#include "lines/line_reload.h"

namespace k5861::lines {

bool ReloadLines(LineEngine& engine, const ReloadSource& source, const LineEventSink& events) {
  LineEvent event;
  event.path = source.path;
  std::string error;
  auto config = LoadLinesConfig(source.path, &error);
  // The adjusting comes first so that the check judges the final lines.
  if (config && source.adjust)
    for (LineConfig& line : config->lines) source.adjust(line);
  if (config && source.check) error = source.check(config->lines);
  if (!config || !error.empty()) {
    event.kind = LineEventKind::ConfigRejected;
    event.reason = error;
    if (events) events(event);
    return false;
  }
  engine.Reload(std::move(config->lines));
  event.kind = LineEventKind::ConfigReloaded;
  if (events) events(event);
  return true;
}

}  // namespace k5861::lines
