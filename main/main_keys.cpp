#include "main/main_keys.h"

namespace k5861 {

MainKeyAction MainKeyActionOf(int key, Qt::KeyboardModifiers modifiers, quint32 nativeVirtualKey) {
  constexpr Qt::KeyboardModifiers kChordKeys =
      Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  const Qt::KeyboardModifiers chord = modifiers & kChordKeys;
  if (chord == Qt::NoModifier) {
    switch (key) {
      case Qt::Key_F1:
        return MainKeyAction::OpenHelp;
      case Qt::Key_F5:
        return MainKeyAction::Start;
      case Qt::Key_Escape:
        return MainKeyAction::Stop;
      case Qt::Key_F8:
        return MainKeyAction::OpenVerification;
      case Qt::Key_F9:
        return MainKeyAction::OpenOverview;
      case Qt::Key_F11:
        return MainKeyAction::OpenTrend;
      case Qt::Key_F12:
        return MainKeyAction::OpenMonitor;
      default:
        break;
    }
  }
  if (key == Qt::Key_F5 && chord == Qt::ShiftModifier) return MainKeyAction::Stop;
  // The F key whatever the keyboard layout: under the Russian one it reads as the Cyrillic а,
  // and on Windows its virtual key is 0x46 in every layout.
  constexpr quint32 kVirtualKeyF = 0x46;
  constexpr int kKeyCyrillicA = 0x0410;  // a letter without a Qt::Key is its upper-case code point
  const bool keyF = key == Qt::Key_F || key == kKeyCyrillicA || nativeVirtualKey == kVirtualKeyF;
  if (keyF && chord == Qt::AltModifier) return MainKeyAction::AdcCapture;
  return MainKeyAction::None;
}

}  // namespace k5861
