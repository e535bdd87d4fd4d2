// The main window's key map, without a window.
#include "main/main_keys.h"

#include <gtest/gtest.h>

namespace k5861 {
namespace {

// Runs a table of key presses through MainKeyActionOf and compares the action returned for each
// with the expected one. The rows expecting None pin that modifiers count exactly: F5 starts and
// Shift+F5 stops, but Ctrl+F5 does nothing.
TEST(MainKeys, ActionOfEachPress) {
  struct Case {
    const char* what;
    int key;
    Qt::KeyboardModifiers modifiers;
    // Zero where key and modifiers alone must decide. The virtual key row passes Key_Z with 0x46,
    // the code of the letter F, so only this value can lead to AdcCapture there.
    quint32 nativeVirtualKey;
    MainKeyAction expected;
  };
  // Qt reports a letter key by its uppercase Unicode code, so 0x0410 is the Cyrillic А, which
  // shares the F key on a Russian layout.
  const Case cases[] = {
      {"F1", Qt::Key_F1, Qt::NoModifier, 0, MainKeyAction::OpenHelp},
      {"F5", Qt::Key_F5, Qt::NoModifier, 0, MainKeyAction::Start},
      {"Shift+F5", Qt::Key_F5, Qt::ShiftModifier, 0, MainKeyAction::Stop},
      {"Esc", Qt::Key_Escape, Qt::NoModifier, 0, MainKeyAction::Stop},
      {"F8", Qt::Key_F8, Qt::NoModifier, 0, MainKeyAction::OpenVerification},
      {"F9", Qt::Key_F9, Qt::NoModifier, 0, MainKeyAction::OpenOverview},
      {"F11", Qt::Key_F11, Qt::NoModifier, 0, MainKeyAction::OpenTrend},
      {"F12", Qt::Key_F12, Qt::NoModifier, 0, MainKeyAction::OpenMonitor},
      {"F12 on the keypad", Qt::Key_F12, Qt::KeypadModifier, 0, MainKeyAction::OpenMonitor},
      {"Alt+F", Qt::Key_F, Qt::AltModifier, 0, MainKeyAction::AdcCapture},
      {"Alt+F, Russian layout", 0x0410, Qt::AltModifier, 0, MainKeyAction::AdcCapture},
      {"Alt+F by its virtual key", Qt::Key_Z, Qt::AltModifier, 0x46, MainKeyAction::AdcCapture},
      // Chords the map leaves alone.
      {"Ctrl+F12", Qt::Key_F12, Qt::ControlModifier, 0, MainKeyAction::None},
      {"Shift+F9", Qt::Key_F9, Qt::ShiftModifier, 0, MainKeyAction::None},
      {"Ctrl+F8", Qt::Key_F8, Qt::ControlModifier, 0, MainKeyAction::None},
      {"Alt+F1", Qt::Key_F1, Qt::AltModifier, 0, MainKeyAction::None},
      {"Ctrl+F5", Qt::Key_F5, Qt::ControlModifier, 0, MainKeyAction::None},
      {"Shift+Esc", Qt::Key_Escape, Qt::ShiftModifier, 0, MainKeyAction::None},
      {"F alone", Qt::Key_F, Qt::NoModifier, 0, MainKeyAction::None},
      {"Alt+Shift+F", Qt::Key_F, Qt::AltModifier | Qt::ShiftModifier, 0, MainKeyAction::None},
      {"Ctrl+Alt+F", Qt::Key_F, Qt::AltModifier | Qt::ControlModifier, 0, MainKeyAction::None},
      {"Alt+G", Qt::Key_G, Qt::AltModifier, 0x47, MainKeyAction::None},
  };
  for (const Case& c : cases) {
    // All rows share one expectation, so the trace tells which press failed; EXPECT_EQ lets the
    // remaining rows run.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MainKeyActionOf(c.key, c.modifiers, c.nativeVirtualKey), c.expected);
  }
}

}  // namespace
}  // namespace k5861
