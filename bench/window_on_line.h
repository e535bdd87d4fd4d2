// The window benchmarks' line: one simulated instrument, and the main window offering just its
// port, set to it and to the line's rate.
#pragma once

#include <QComboBox>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "link/baud.h"
#include "main/form_main.h"
#include "sim/instrument.h"
#include "sim/line_simulator.h"
#include "sim/start_line.h"
#include "ui/dialog_exec.h"

namespace k5861::bench {

// What comes before the benchmark's QApplication: Qt's offscreen platform unless one is chosen
// (on Linux; the Windows build has only the windows platform, run on a virtual display), and the
// event loop as the program prepares it.
inline void PrepareWindowBench() {
#ifndef _WIN32
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
  ui::PrepareEventLoop();
}

// Starts `line` with one instrument of `kind` at address 0 listening at `baud`; ends the
// benchmark, having said why, when it cannot.
inline void StartOneInstrument(sim::LineSimulator& line, char kind, int baud) {
  std::string error;
  if (!sim::StartLine(line, {sim::Instrument::Make(kind, 0)}, BaudIndexOf(baud), &error)) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    std::exit(1);
  }
}

// The window's options: no system ports, the simulated line's device alone.
inline MainOptions OnlyThePortOf(const sim::LineSimulator& line) {
  MainOptions options;
  options.listSystemPorts = false;
  options.extraPorts = {QString::fromStdString(line.DevicePath())};
  return options;
}

// Picks that port and `baud` in the window.
inline void PickPortAndRate(TFormMain& form, int baud) {
  form.ComboBoxNumCom->setCurrentIndex(0);
  form.ComboBoxBaudRate->setCurrentIndex(BaudIndexOf(baud));
}

}  // namespace k5861::bench
