// A build without a YAML library: no web configuration can be read, and one given is refused.
#include "export/web_config.h"
#include "link/texts.h"

namespace k5861::exporter {

std::optional<WebConfig> ParseWebConfig(const std::string&, const std::string& name,
                                        const std::string&, std::string* error) {
  if (error) *error = name + ": " + SayText("this build of the program cannot read YAML files");
  return std::nullopt;
}

std::optional<WebConfig> LoadWebConfig(const std::string& path, std::string* error) {
  return ParseWebConfig({}, path, {}, error);
}

}  // namespace k5861::exporter
