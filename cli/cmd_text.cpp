// k5861-cli text read | text write TEXT: the instrument's 32-character user text.
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/instrument_text.h"
#include "cli/language.h"
#include "cli/service_steps.h"
#include "link/cp866.h"
#include "link/kinds.h"
#include "service/user_text.h"

namespace k5861::cli {
namespace {

// Counts the characters of UTF-8 text (its lead bytes).
std::size_t CharacterCount(const std::string& utf8) {
  // Bytes of the form 10xxxxxx continue a character and are skipped: "Да" is four bytes, D0 94 D0
  // B0, and counts as 2.
  std::size_t count = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

std::string PositionList(const std::vector<int>& positions) {
  std::string list;
  for (int p : positions) list += (list.empty() ? "" : " ") + std::to_string(p);
  return list;
}

class TextCommand : public Command {
 public:
  void AddOptions(CLI::App& app) override {
    // Exactly one subcommand is required, so in Run a write_ that was not parsed means read.
    app.require_subcommand(1, 1);
    read_ = app.add_subcommand("read", "Reads the user text (32 characters)");
    write_ = app.add_subcommand(
        "write",
        "Writes TEXT as the user text: padded with spaces to 32 characters, then read back");
    write_->add_option("TEXT", text_, "At most 32 characters of code page 866 (Cyrillic, Latin)")
        ->required();
  }

  // Both subcommands end in Read, so a write also prints what the instrument now holds. The
  // expected text is passed only after Write has set it.
  int Run(Session& session) override {
    if (write_->parsed()) Write(session);
    return Read(session, write_->parsed() ? &expected_ : nullptr);
  }

 private:
  // Checks and writes the text as the user text dialog does: identification first, then one
  // request per character.
  void Write(Session& session) {
    // Both checks on the text come before the first exchange, so a refused text leaves the
    // instrument as it was.
    const std::vector<std::string> missing = CharactersOutsideCp866(text_);
    if (!missing.empty()) {
      std::string list;
      for (const std::string& c : missing) list += (list.empty() ? "" : " ") + c;
      throw CliError(kExitUsage, Say("the instrument's code page has no %1; nothing sent", {list}));
    }
    // Characters are compared, not bytes: 32 Cyrillic letters fit, though they take 64 bytes in
    // UTF-8.
    if (CharacterCount(text_) > static_cast<std::size_t>(kUserTextLength))
      throw CliError(kExitUsage,
                     SayCount("the text has %n character, the instrument keeps %1; nothing sent",
                              "the text has %n characters, the instrument keeps %1; nothing sent",
                              static_cast<long long>(CharacterCount(text_)),
                              {std::to_string(kUserTextLength)}));
    IdentifyInstrument(session);
    ProgressControl progress(session, "text");
    service::WriteUserText(session.OpenLink(), session.Address(), text_, progress);
    // The comparison needs the text in its written form, not as typed: a two-letter TEXT comes
    // back followed by 30 spaces. It is set only once the write has returned.
    expected_ = service::UserTextAsWritten(text_);
  }

  // Reads the text and prints it; after a write, compares it with `expected`.
  int Read(Session& session, const std::string* expected) {
    std::vector<int> missing;
    const std::optional<std::string> text =
        service::ReadUserText(session.OpenLink(), session.Address(), &missing);
    if (!text) {
      // With every position missing the instrument is taken as silent; with fewer, the message
      // lists the positions that failed, for example "3 7".
      if (missing.size() == static_cast<std::size_t>(kUserTextLength)) throw NoAnswer(session);
      throw CliError(kExitNoAnswer,
                     Say("no answer for the characters at %1", {PositionList(missing)}));
    }
    auto writer = session.Writer();
    writer->Begin({{"text", 0}});
    writer->Row({UserTextCell(*text, session.Options().rawText)});
    // The row is printed first, so a mismatch still shows the text that was read. The comparison
    // uses that text itself, so the rawText option affects only the printed cell.
    if (expected != nullptr && *text != *expected)
      throw CliError(kExitMismatch, Say("read back differs: the instrument holds \"%1\"", {*text}));
    return kExitDone;
  }

  CLI::App* read_ = nullptr;
  CLI::App* write_ = nullptr;
  std::string text_;
  std::string expected_;
};

const bool kRegistered = RegisterCommand({"text", "Reads or writes the instrument's user text", 70,
                                          [] { return std::make_unique<TextCommand>(); }});

}  // namespace
}  // namespace k5861::cli
