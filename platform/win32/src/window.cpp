// Registered windows for FindWindowA, and message boxes without a desktop.
#include <cstdio>
#include <mutex>
#include <vector>

#include "handles.h"
#include "kora/win32_window.h"

namespace kora::win32 {
namespace {

struct Window {
    // Handed out as the HWND value itself; it is never dereferenced here.
    std::uintptr_t id;
    std::string className;
    std::string windowName;
};

struct Windows {
    std::mutex lock;
    std::vector<Window> windows;
    std::uintptr_t nextId = 0x10010;  // window handles are small even numbers
    std::function<void(std::string_view, std::string_view, UINT)> messageBoxSink;
};

// Never deleted, so the list stays usable during process exit.
Windows& TheWindows() {
    static Windows* windows = new Windows;
    return *windows;
}

}  // namespace

// A null name matches any window, and the names given must match exactly. With several matches the
// one registered first wins. The last error is set on success too, which clears an earlier
// failure.
HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    Windows& all = TheWindows();
    std::lock_guard<std::mutex> guard(all.lock);
    for (const Window& window : all.windows) {
        if (className && window.className != className)
            continue;
        if (windowName && window.windowName != windowName)
            continue;
        SetLastError(ERROR_SUCCESS);
        return reinterpret_cast<HWND>(window.id);
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    std::function<void(std::string_view, std::string_view, UINT)> sink;
    {
        std::lock_guard<std::mutex> guard(TheWindows().lock);
        // Copied so that the sink runs without the lock and may itself call the functions here,
        // even to replace the sink.
        sink = TheWindows().messageBoxSink;
    }
    const std::string_view captionText = caption ? caption : "Error";
    const std::string_view bodyText = text ? text : "";
    if (sink) {
        sink(captionText, bodyText, type);
    } else {
        // The precision is passed because a string_view carries a length rather than a promised
        // terminator.
        std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(captionText.size()), captionText.data(),
                     static_cast<int>(bodyText.size()), bodyText.data());
    }
    // The answer is the same whatever buttons `type` asks for.
    return IDOK;
}

HWND RegisterWindowForTesting(const std::string& className, const std::string& windowName) {
    Windows& all = TheWindows();
    std::lock_guard<std::mutex> guard(all.lock);
    const std::uintptr_t id = all.nextId;
    // Ids are not reused after removal: 0x10010 is followed by 0x10012, so an old handle cannot
    // match a newer window.
    all.nextId += 2;
    all.windows.push_back({id, className, windowName});
    return reinterpret_cast<HWND>(id);
}

void UnregisterWindowForTesting(HWND window) {
    Windows& all = TheWindows();
    std::lock_guard<std::mutex> guard(all.lock);
    const auto id = reinterpret_cast<std::uintptr_t>(window);
    // An unknown or null handle removes nothing.
    std::erase_if(all.windows, [id](const Window& w) { return w.id == id; });
}

void SetMessageBoxSink(std::function<void(std::string_view, std::string_view, UINT)> sink) {
    std::lock_guard<std::mutex> guard(TheWindows().lock);
    // An empty function brings back the output to stderr.
    TheWindows().messageBoxSink = std::move(sink);
}

}  // namespace kora::win32
