// The main window's keys: which action a key press asks for, before the window checks whether
// it can be done now (a running exchange, a kind without the ADC capture, a mouse button held).
#pragma once

#include <Qt>
#include <QtGlobal>

namespace k5861 {

enum class MainKeyAction {
  None,
  OpenHelp,          // F1
  Start,             // F5: "Старт"
  Stop,              // Esc, Shift+F5: "Стоп"
  OpenVerification,  // F8: "Поверка"
  OpenOverview,      // F9
  OpenTrend,         // F11
  OpenMonitor,       // F12
  AdcCapture,        // Alt+F, whatever the keyboard layout
};

// `nativeVirtualKey` is the press's QKeyEvent::nativeVirtualKey (0 where the system gives none).
MainKeyAction MainKeyActionOf(int key, Qt::KeyboardModifiers modifiers, quint32 nativeVirtualKey);

}  // namespace k5861
