#pragma once
// Windows of other programs and message boxes, as far as the libraries touch
// them. There is no desktop here.
//
// FindWindowA finds only the windows that a stand-in (the fake phone-server
// tool) or a test registered with RegisterWindowForTesting: a class name and,
// when the caller gives one, a window name must match exactly. Nothing else
// exists, so a search for another program's window answers NULL with
// ERROR_FILE_NOT_FOUND, as on a desktop where that program does not run.
//
// MessageBoxA shows nothing and waits for no one: it hands (caption, text,
// type) to the installed sink, or writes "caption: text" to stderr when none
// is installed, and answers IDOK, the button a user would press on an
// OK-only box.
//
// Left out: window creation, messages to windows, every other dialog.

#include <functional>
#include <string>
#include <string_view>

#include "kora/win32_base.h"
#include "kora/win32_sync.h"

namespace kora::win32 {

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONERROR = 0x00000010;
inline constexpr UINT MB_ICONSTOP = 0x00000010;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;
inline constexpr UINT MB_TASKMODAL = 0x00002000;
inline constexpr int IDOK = 1;

KORA_EXPORT HWND FindWindowA(LPCSTR className, LPCSTR windowName);
KORA_EXPORT int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// A window that FindWindowA can find until it is unregistered.
KORA_EXPORT HWND RegisterWindowForTesting(const std::string& className, const std::string& windowName);
KORA_EXPORT void UnregisterWindowForTesting(HWND window);
// Receives every MessageBoxA call (null: back to stderr).
KORA_EXPORT void SetMessageBoxSink(
    std::function<void(std::string_view caption, std::string_view text, UINT type)> sink);

}  // namespace kora::win32
