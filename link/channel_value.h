// A measured channel and a number as the operator types them on a command line: "Ua=230",
// "F=49.5". The channel is named as the main window names its reading (FindChannel looks it up).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace k5861 {

struct ChannelValue {
  std::string channel;
  double value = 0.0;
};

// "CH=NUMBER": a channel name (not empty) and a finite number that takes the whole rest of the
// text. Nothing for any other text.
std::optional<ChannelValue> ParseChannelValue(std::string_view text);

}  // namespace k5861
