// The page the metrics server shows at /: the lines and their instruments as a person reads them,
// in plain HTML (no script, no outside resource, UTF-8), rendered from the engine's snapshot.
//
// Per line: its name and port, open or closed and why, the rate, the traffic counters. Per
// instrument: address, kind, model, name, user text, up or down, the age of its last good reply,
// and its measurements with their units. An instrument that is down shows none of its old values,
// and a reading whose last exchange failed shows none either. Every text that came from a file or
// an instrument is escaped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lines/line_state.h"

namespace k5861::exporter {

// The page of `lines` at `now`, in the run's language.
std::string StatusPage(const std::vector<lines::LineState>& lines,
                       lines::SteadyClock::time_point now, std::string_view version);

// `text` with &, <, >, " and ' written as HTML's character references.
std::string HtmlEscaped(std::string_view text);

}  // namespace k5861::exporter
