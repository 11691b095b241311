/*
 * Translates paths between Windows and native form by text alone, without resolving links or
 * checking that anything exists. Drive C: stands for the folder KoraRoot() picks from the
 * environment, and other drive letters lead to the native root. In the other direction, paths
 * under that folder become C: paths and the rest Z: paths. The root is worked out anew on each
 * call that needs it, so a changed environment takes effect at once.
 */
#include "kora/winpath.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace kora::win32 {
namespace {

std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset; the user database comes next, then /tmp.
    if (home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// Splits on both separators and resolves "." and ".." lexically; ".." never
// climbs above the first segment.
std::vector<std::string> Segments(std::string_view path) {
    std::vector<std::string> out;
    std::string current;
    auto flush = [&] {
        // Empty pieces come from doubled, leading or trailing separators and are dropped.
        if (current.empty() || current == ".") {
        } else if (current == "..") {
            if (!out.empty()) out.pop_back();
        } else {
            out.push_back(current);
        }
        current.clear();
    };
    for (char c : path) {
        if (c == '\\' || c == '/') {
            flush();
        } else {
            current.push_back(c);
        }
    }
    // The last segment has no separator after it, so it is stored here.
    flush();
    return out;
}

}  // namespace

std::string KoraRoot() {
    if (const char* root = std::getenv("KORA_ROOT"); root && *root) return StripTrailingSlashes(root);
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
        return StripTrailingSlashes(std::string(data)) + "/kora";
    }
    return StripTrailingSlashes(HomeFolder()) + "/.local/share/kora";
}

std::string WindowsToNativePath(std::string_view windowsPath) {
    std::string base;
    std::string_view rest = windowsPath;
    bool absolute = false;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
        // With root /k, C:\a\..\b gives /k/b, while D:\a gives /a. A path such as C:a, without a
        // separator, is treated as absolute too.
        base = drive == 'C' ? KoraRoot() : std::string();
        rest.remove_prefix(2);
        absolute = true;
    } else if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) {
        base = KoraRoot();
        absolute = true;
    }
    const std::vector<std::string> segments = Segments(rest);
    std::string out = base;
    for (const std::string& segment : segments) {
        // A root of "/" already ends with the separator.
        if ((!out.empty() || absolute) && (out.empty() || out.back() != '/')) out.push_back('/');
        out += segment;
    }
    // Reached with an empty base and no segments: "D:\" gives "/" and an empty path gives ".".
    if (out.empty()) return absolute ? (base.empty() ? "/" : base) : ".";
    return out;
}

std::string NativeToWindowsPath(std::string_view nativePath) {
    namespace fs = std::filesystem;
    fs::path path(nativePath);
    if (path.is_relative()) {
        std::error_code ec;
        // The error code form does not throw; on failure the path simply stays relative.
        path = fs::current_path(ec) / path;
    }
    const std::string normal = StripTrailingSlashes(path.lexically_normal().string());
    const std::string root = StripTrailingSlashes(fs::path(KoraRoot()).lexically_normal().string());

    std::string rest;
    std::string drive;
    if (normal == root) {
        // The character after the root must be a slash, so /data/korax is not taken as lying
        // inside /data/kora.
        drive = "C:";
    } else if (root != "/" && normal.size() > root.size() && normal.compare(0, root.size(), root) == 0 &&
               normal[root.size()] == '/') {
        drive = "C:";
        rest = normal.substr(root.size() + 1);
    } else {
        drive = "Z:";
        // Relative only when the current folder is unknown (it was removed).
        rest = !normal.empty() && normal.front() == '/' ? normal.substr(1) : normal;
    }
    std::string out = drive + "\\";
    for (char c : rest) out.push_back(c == '/' ? '\\' : c);
    return out;
}

}  // namespace kora::win32
