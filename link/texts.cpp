/*
 * Keeps one process-wide translator behind a mutex and passes texts through it; the pattern form
 * translates first and then fills in the arguments.
 */
#include "link/texts.h"

#include <mutex>

namespace k5861 {
namespace {

struct Translation {
  std::mutex mutex;  // the translator may be set while a worker composes a message
  TextTranslator translator;
};

Translation& translation() {
  static Translation instance;
  return instance;
}

}  // namespace

void SetTextTranslator(TextTranslator translator) {
  Translation& t = translation();
  const std::lock_guard lock(t.mutex);
  t.translator = std::move(translator);
}

std::string SayText(std::string_view text) {
  // The copy is called after the lock is released, so a slow translator does not hold up other
  // threads here, and one that calls SayText itself does not deadlock on this mutex.
  TextTranslator translator;
  {
    Translation& t = translation();
    const std::lock_guard lock(t.mutex);
    translator = t.translator;
  }
  return translator ? translator(text) : std::string(text);
}

std::string SayText(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
  const std::string said = SayText(pattern);
  std::string result;
  result.reserve(said.size());
  for (std::size_t i = 0; i < said.size(); ++i) {
    // %1 .. %9: one digit, as many as the messages need.
    if (said[i] == '%' && i + 1 < said.size() && said[i + 1] >= '1' && said[i + 1] <= '9') {
      const auto index = static_cast<std::size_t>(said[i + 1] - '1');
      // With the single argument "A", "%1/%2" becomes "A/%2": a placeholder without an argument
      // stays as text. Inserted arguments are not scanned again.
      if (index < arguments.size()) {
        result += *(arguments.begin() + index);
        ++i;
        continue;
      }
    }
    result += said[i];
  }
  return result;
}

}  // namespace k5861
