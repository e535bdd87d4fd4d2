// How the subcommands name an instrument and what it said.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/output.h"
#include "cli/session.h"
#include "link/frame.h"
#include "readings/cycle_record.h"

namespace k5861::cli {

// The kind letter as a one-character text ("P"); a byte that is no printable letter as "0x07"
// (KindByteText of the kind table).
std::string KindText(std::uint8_t kind);
// The kind's name and models as the main window shows them ("Ваттметр TW5861"); empty for a
// letter no known kind uses.
std::string KindName(std::uint8_t kind);
// The columns of an identified instrument (identify, scan): address, baud, kind, name, version,
// status; and the row of the identification reply `reply` from `address` at `baud`.
std::vector<Column> IdentityColumns();
std::vector<Cell> IdentityRow(std::uint8_t address, int baud, const ReplyBytes& reply);
// The columns of a poll cycle's record of kind `kind` (the readings log's columns), and the row
// of `record` (its cells as the log writes them).
std::vector<Column> RecordColumns(std::uint8_t kind);
// The user text is trimmed of its padding (the trailing spaces) unless `rawText`.
std::vector<Cell> RecordRow(const CycleRecord& record, bool rawText = false);
// The user text as the outputs show it: without its trailing spaces, or all 32 characters raw.
std::string UserTextCell(std::string text, bool raw);
// Throws UnknownKind when `kind` is none of the kinds this program polls.
void RequireKnownKind(const Session& session, std::uint8_t kind);
// The error of an instrument at the session's address that names an unknown kind (exit 5).
CliError UnknownKind(const Session& session, std::uint8_t kind);
// Throws CliError(kExitPortFailed) with the reason when the link's port was lost (hang-up).
void ThrowIfPortLost(const Link& link);
// The error of an instrument that did not answer at the session's address and rate (exit 1),
// after the last exchange of the session's link: a reply that came but was bad (its checksum,
// too few bytes) is named as such.
CliError NoAnswer(const Session& session);

}  // namespace k5861::cli
