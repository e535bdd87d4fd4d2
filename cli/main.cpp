// k5861-cli: the instruments of a serial line from a shell, a script or a service.
#include <iostream>
#include <string>
#include <vector>

#include "cli/app.h"

int main(int argc, char** argv) {
  k5861::cli::PrepareSignals();
  std::vector<std::string> args(argv + 1, argv + argc);
  return k5861::cli::RunCli(
      args, {std::cout, std::cerr, k5861::cli::IsTerminal(1), k5861::cli::IsTerminal(2)});
}
