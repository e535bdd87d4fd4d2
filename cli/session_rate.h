// The session as the survey's line settings: its link reopened at each rate of a survey.
#pragma once

#include <cstdint>

#include "cli/session.h"
#include "service/settings_write.h"

namespace k5861::cli {

// The survey's rate on the session: the session's link reopened at each rate; the survey never
// moves the session's address.
class SessionRate : public service::LineSettings {
 public:
  explicit SessionRate(Session& session) : session_(session) {}
  std::uint8_t Address() const override { return session_.Address(); }
  void SetAddress(std::uint8_t) override {}
  void SetBaudIndex(int index) override;

 private:
  Session& session_;
};

}  // namespace k5861::cli
