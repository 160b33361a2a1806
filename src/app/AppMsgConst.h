#pragma once
#include <QEvent>

// Notifications posted to the main window, kept at their historic numbers.
namespace AppMsg {
inline constexpr QEvent::Type WV_INITIALIZED = static_cast<QEvent::Type>(0x8100); // $8100
inline constexpr QEvent::Type WM_NEW_VERSION = static_cast<QEvent::Type>(0x8103); // $8103
inline constexpr QEvent::Type WM_RUNTIME_ERRORS = static_cast<QEvent::Type>(0x8106); // $8106
inline constexpr QEvent::Type WM_PLUGIN_NEWS = static_cast<QEvent::Type>(0x8107); // $8107
} // namespace AppMsg
