#pragma once
// The Win32 subset the libraries are written against, in one include. Each
// header below says which behaviour of the real platform it keeps and what it
// leaves out; the names are those of Win32 and are visible globally (see
// win32_base.h).
#include "kora/win32_base.h"
#include "kora/win32_file.h"
#include "kora/win32_memory.h"
#include "kora/win32_module.h"
#include "kora/win32_process.h"
#include "kora/win32_registry.h"
#include "kora/win32_serial.h"
#include "kora/win32_string.h"
#include "kora/win32_sync.h"
#include "kora/win32_thread.h"
#include "kora/win32_time.h"
#include "kora/win32_window.h"
#include "kora/winpath.h"
