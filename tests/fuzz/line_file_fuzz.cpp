// The line file's parser (the lines configuration with its instrument tables) on any text: no
// crash, no undefined behaviour; a refused text names the file and says why, and a taken one
// holds only what the rest of the program relies on.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "lines/lines_config.h"
#include "link/baud.h"
#include "link/cp866.h"
#include "link/frame.h"
#include "link/kinds.h"

using k5861::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto config = k5861::lines::ParseLinesConfig(text, "f.toml", &error);
  if (!config) {
    Require(error.rfind("f.toml:", 0) == 0, "an error names the file");
    Require(error.size() > 8, "an error says why");
    return 0;
  }
  Require(!config->lines.empty(), "a taken file has a line");
  for (const auto& line : config->lines) {
    Require(k5861::BaudIndexOf(line.baud) >= 0, "a line's rate is one of the nine");
    Require(line.allAddresses || !line.instruments.empty(), "a line has instruments");
    for (const auto& instrument : line.instruments) {
      Require(!instrument.baud || k5861::BaudIndexOf(*instrument.baud) >= 0,
              "an instrument's rate is one of the nine");
      Require(!instrument.kind || k5861::IsKnownKind(*instrument.kind), "a kind is known");
      Require(!instrument.text || k5861::Utf8ToCp866(*instrument.text).size() <=
                                      static_cast<std::size_t>(k5861::kUserTextLength),
              "a text fits the instrument");
      for (const auto& setting : instrument.settings)
        Require(k5861::CheckValueToSend(setting.value) == k5861::SendRefusal::None,
                "a setting is carried by the wire");
    }
  }
  return 0;
}
