// The monitor's words in the window's language. The core describes each event of the line as
// words and their arguments (traffic/traffic_words.h); the window says them as its other texts.
#pragma once

#include <QString>

#include "traffic/traffic_record.h"
#include "traffic/traffic_words.h"

namespace k5861 {

// `word` with its argument in the language set: an address part reads "адрес 3" in Russian and
// "addr 3" in English. A command's code and name stay as they are.
QString SayTrafficPart(const TrafficPart& part);

// The monitor's text of `record` in the language set: the head as the core writes it, then the
// parts said, ", " between them.
QString SayMonitorText(const TrafficRecord& record);

}  // namespace k5861
