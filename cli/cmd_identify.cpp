// k5861-cli identify: what the instrument at --address is.
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/instrument_text.h"
#include "cli/service_steps.h"

namespace k5861::cli {
namespace {

class IdentifyCommand : public Command {
 public:
  int Run(Session& session) override {
    const service::Identity identity = IdentifyInstrument(session);
    auto writer = session.Writer();
    writer->Begin(IdentityColumns());
    writer->Rows(
        {IdentityRow(session.Address(), session.Baud(), session.CurrentLink()->ReplyFrame)});
    // The row says what came (its kind letter, no name); the exit code says it is no kind of ours.
    RequireKnownKind(session, identity.kind);
    return kExitDone;
  }
};

const bool kRegistered = RegisterCommand(
    {"identify", "Kind, name, firmware version and status register of the instrument", 20,
     [] { return std::make_unique<IdentifyCommand>(); }});

}  // namespace
}  // namespace k5861::cli
