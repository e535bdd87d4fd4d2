// The ADC capture dialog against the line simulator, shown (offscreen) as the operator sees it:
// from each sample's reply (its last byte on the line) to the next sample's request (its first
// byte), mean and max over N samples, at 2400 and 19200 baud. Nothing is designed to happen
// there but the bookkeeping of a sample: the list, the waveform and the file are kept up while
// the next reply is on the line. Twice: as the simulator sees the line (which adds the pseudo-
// terminal's delivery both ways and the simulator's own wake-up), and as the program sees it (from
// the reply read whole to the next request written, told by the link's traffic events). Also the
// time a sample takes, beside the designed wait.
#include <QApplication>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/window_on_line.h"
#include "dialogs/read_adc.h"
#include "link/baud.h"
#include "main/form_main.h"
#include "sim/instrument.h"
#include "sim/line_simulator.h"
#include "sim/start_line.h"
#include "ui/dialog_exec.h"

namespace {

using namespace k5861;

void Measure(int baud, int samples, const QString& fileName) {
  sim::LineSimulator line;
  bench::StartOneInstrument(line, 'P', baud);
  TFormMain form(bench::OnlyThePortOf(line));
  bench::PickPortAndRate(form, baud);
  form.SpeedButtonStartClick();  // identifies the wattmeter
  form.StopExchange();
  form.show();
  TFormReadADC dialog(&form);
  dialog.show();
  QApplication::processEvents();
  ui::SetSaveNameHandler([&](const QString&, const QString&) { return fileName; });
  dialog.SpinEditNum->setValue(samples);
  // The program's own view: when each reply was read and each request written.
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastReply{};
  double hostSum = 0, hostMax = 0;
  int hostGaps = 0;
  const auto windowTraffic = form.HostLink().Hooks().traffic;
  form.HostLink().Hooks().traffic = [&](const TrafficEvent& event) {
    const auto now = Clock::now();
    if (event.kind == TrafficEvent::Kind::Request && lastReply != Clock::time_point{}) {
      const double gap = std::chrono::duration<double, std::milli>(now - lastReply).count();
      hostSum += gap;
      hostMax = std::max(hostMax, gap);
      ++hostGaps;
    }
    if (event.kind == TrafficEvent::Kind::Reply) lastReply = now;
    if (windowTraffic) windowTraffic(event);
  };
  line.ClearTraffic();
  dialog.ButtonOKClick();  // the whole capture, as the button runs it
  ui::SetSaveNameHandler(nullptr);
  form.HostLink().Hooks().traffic = windowTraffic;

  const auto traffic = line.Traffic();
  double gapSum = 0, gapMax = 0, sampleSum = 0;
  int gaps = 0, replies = 0;
  for (std::size_t i = 0; i + 1 < traffic.size(); ++i) {
    if (traffic[i].direction != sim::TrafficEntry::Direction::Reply ||
        traffic[i + 1].direction != sim::TrafficEntry::Direction::Request)
      continue;
    const double gap =
        std::chrono::duration<double, std::milli>(traffic[i + 1].firstByte - traffic[i].lastByte)
            .count();
    gapSum += gap;
    gapMax = std::max(gapMax, gap);
    ++gaps;
  }
  const auto requests = line.Requests();
  for (const auto& entry : traffic)
    if (entry.direction == sim::TrafficEntry::Direction::Reply) ++replies;
  if (requests.size() >= 2)
    sampleSum = std::chrono::duration<double, std::milli>(requests.back().firstByte -
                                                          requests.front().firstByte)
                    .count() /
                static_cast<double>(requests.size() - 1);
  // The designed exchange: the request on the line, the wait, and the reply's read.
  const double designedMs = TransactWaitMs(baud);
  std::printf("%6d %8d %8d %10.3fms %10.3fms %10.3fms %10.3fms %11.2fms %9.2fms %8d\n", baud,
              samples, replies, gaps ? gapSum / gaps : 0.0, gapMax,
              hostGaps ? hostSum / hostGaps : 0.0, hostMax, sampleSum, designedMs,
              dialog.MemoData->blockCount());
}

}  // namespace

int main(int argc, char** argv) {
  bench::PrepareWindowBench();
  QApplication app(argc, argv);
  const int samples = argc > 1 ? std::atoi(argv[1]) : 100;
  if (samples <= 1 || samples > 50000) {
    std::fprintf(stderr, "usage: %s [samples, 2 .. 50000]\n", argv[0]);
    return 2;
  }
  QTemporaryDir dir;
  if (!dir.isValid()) {
    std::fprintf(stderr, "no temporary folder\n");
    return 1;
  }
  std::printf("%6s %8s %8s %12s %12s %12s %12s %13s %11s %8s\n", "baud", "samples", "replies",
              "line gap", "max", "host gap", "max", "per sample", "wait", "listed");
  for (int baud : {2400, 19200}) Measure(baud, samples, dir.filePath("adc.txt"));
  return 0;
}
