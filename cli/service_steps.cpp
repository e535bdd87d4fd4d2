/*
 * Holds steps that the service subcommands share: identifying the instrument, naming its kind, and
 * checking a number before it is sent. Failures leave as exceptions that carry the exit code and
 * the text for the user.
 */
#include "cli/service_steps.h"

#include "cli/instrument_text.h"
#include "cli/language.h"
#include "link/frame.h"
#include "link/kinds.h"
#include "readings/csv.h"

namespace k5861::cli {

service::Identity IdentifyInstrument(Session& session) {
  Link& link = session.OpenLink();
  if (!service::Identify(link, session.Address())) throw NoAnswer(session);
  // The identity is read from the reply Identify left in the link, so no other exchange may come
  // between the two calls.
  return service::IdentityOf(link.ReplyFrame);
}

std::string KindWord(std::uint8_t kind) {
  const KindInfo* info = FindKind(kind);
  return info != nullptr ? Say(info->word) : Say("instrument of kind %1", {KindText(kind)});
}

double ValueToSend(const std::string& option, double x) {
  const std::string typed = NumberText(x);
  // Holds views, not copies, so `typed` must be a named string that lives as long as they do.
  const std::initializer_list<std::string_view> what = {option, typed};
  switch (CheckValueToSend(x)) {
    case SendRefusal::None:
      break;
    case SendRefusal::NotFinite:
      throw CliError(kExitUsage,
                     Say("%1 %2: not a number the instrument can hold; nothing sent", what));
    case SendRefusal::OutOfRange:
      throw CliError(kExitUsage, Say("%1 %2: too large for the wire (at most 32767 x 2^127); "
                                     "nothing sent",
                                     what));
    case SendRefusal::BecomesZero:
      throw CliError(kExitUsage, Say("%1 %2: too small: the wire would carry 0 (the finest step "
                                     "is 2^-128); nothing sent",
                                     what));
  }
  // Only a value with no refusal gets here, as the other cases throw; hence the dereference
  // without a test.
  return *WireValue(x);
}

CLI::Validator NotEmptyNumber() {
  return CLI::Validator(
      [](const std::string& value) {
        // A validator reports failure by returning a text, which becomes the error message.
        return value.empty() ? Say("an empty value is not a number") : std::string();
      },
      "", "");
}

CliError RefusedForKind(const std::string& message) {
  return CliError(kExitUsage, Say("%1; nothing written", {message}));
}

}  // namespace k5861::cli
