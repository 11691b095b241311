#pragma once
// The boundary between Windows paths and native paths.
//
// Values keep their Windows form wherever the libraries compute with them (they
// cut at backslashes, append "\..\Device\..." and so on); they cross into the
// file system only through WindowsToNativePath, and native paths handed to the
// libraries (module and executable paths, log folders) come back through
// NativeToWindowsPath.
//
//  * Windows to native: a drive-rooted "C:\A\B" (drive C, any case) and a
//    root-relative "\A\B" map to "$KORA_ROOT/A/B"; another drive "Z:\A" maps to
//    "/A". A relative "A\B" becomes the relative "A/B". Forward slashes count as
//    separators too; "." and ".." segments are resolved lexically, never above
//    the mapped root. Repeated separators collapse.
//  * Native to Windows: a path under $KORA_ROOT becomes "C:\..." (the root
//    itself "C:\"), any other absolute path "Z:\..."; a relative path is made
//    absolute against the current directory first.
//  * KORA_ROOT defaults to ${XDG_DATA_HOME:-$HOME/.local/share}/kora.

#include <string>
#include <string_view>

#include "kora_export.h"

namespace kora::win32 {

KORA_EXPORT std::string KoraRoot();
KORA_EXPORT std::string WindowsToNativePath(std::string_view windowsPath);
KORA_EXPORT std::string NativeToWindowsPath(std::string_view nativePath);

}  // namespace kora::win32
