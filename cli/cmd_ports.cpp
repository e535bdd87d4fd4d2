// k5861-cli ports: the machine's serial ports, with what the system tells of each.
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "link/serial_port.h"

namespace k5861::cli {
namespace {

// Lists the serial ports the system reports, one row each with its USB details and stable path,
// without opening a link to an instrument.
class PortsCommand : public Command {
 public:
  int Run(Session& session) override {
    auto writer = session.Writer();
    writer->Begin(
        {{"port"}, {"manufacturer"}, {"product"}, {"serial"}, {"vid:pid"}, {"stable_path"}});
    std::vector<std::vector<Cell>> rows;
    for (const std::string& port : ListSerialPorts()) {
      const PortDetails details = DescribePort(port);
      // The cells must stay in the order of the columns given to Begin. With no ports, the table
      // has no rows.
      rows.push_back({port, details.manufacturer, details.product, details.serialNumber,
                      details.vidPid, details.stablePath});
    }
    writer->Rows(rows);
    return kExitDone;
  }
};

const bool kRegistered = RegisterCommand(
    {"ports", "The serial ports of this machine (USB manufacturer, product, serial, VID:PID)", 10,
     [] { return std::make_unique<PortsCommand>(); }});

}  // namespace
}  // namespace k5861::cli
