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
  return service::IdentityOf(link.ReplyFrame);
}

std::string KindWord(std::uint8_t kind) {
  switch (kind) {
    case 'I':
      return "ammeter";
    case 'U':
      return "voltmeter";
    case 'F':
      return "frequency meter";
    case 'P':
      return "wattmeter";
    case 'Q':
      return "varmeter";
    default:
      return "instrument of kind " + KindText(kind);
  }
}

double ValueToSend(const std::string& option, double x) {
  const std::string what = option + " " + NumberText(x) + ": ";
  switch (CheckValueToSend(x)) {
    case SendRefusal::None:
      break;
    case SendRefusal::NotFinite:
      throw CliError(kExitUsage, what + "not a number the instrument can hold; nothing sent");
    case SendRefusal::OutOfRange:
      throw CliError(kExitUsage, what +
                                     "too large for the wire (at most 32767 x 2^127); "
                                     "nothing sent");
    case SendRefusal::BecomesZero:
      throw CliError(kExitUsage, what +
                                     "too small: the wire would carry 0 (the finest step is "
                                     "2^-128); nothing sent");
  }
  return *WireValue(x);
}

CLI::Validator NotEmptyNumber() {
  return CLI::Validator(
      [](const std::string& value) {
        return value.empty() ? Say("an empty value is not a number") : std::string();
      },
      "", "");
}

CliError RefusedForKind(const std::string& message) {
  return CliError(kExitUsage, message + "; nothing written");
}

}  // namespace k5861::cli
