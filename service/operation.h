// What a long operation of the service layer tells its caller and asks it: how far it has come,
// and whether to stop. A window shows the progress and pumps its messages in Progress; a command
// line tool draws a bar; a test counts.
#pragma once

namespace k5861::service {

class OperationControl {
 public:
  virtual ~OperationControl() = default;
  // `done` of `total` steps are behind (or, before a step, the step about to be tried).
  virtual void Progress(int done, int total) {
    (void)done;
    (void)total;
  }
  // Asked between steps; true ends the operation before its next step.
  virtual bool StopRequested() { return false; }
};

// For callers that neither watch nor stop an operation.
inline OperationControl& NoControl() {
  static OperationControl none;
  return none;
}

}  // namespace k5861::service
