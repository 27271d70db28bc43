// Whole-file reading and writing of the layer.
#include "platform/files.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace tk {

namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// The file a write should land in: the target of a link, so that a linked file is updated
// rather than the link replaced by a copy.
std::string WriteTarget(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return resolved;
    gchar* target = g_file_read_link(path.c_str(), nullptr);
    if (!target) return path;
    std::string result = target;
    g_free(target);
    if (!result.empty() && result[0] != '/') {
        gchar* dir = g_path_get_dirname(path.c_str());
        result = std::string(dir) + "/" + result;
        g_free(dir);
    }
    return result;
}

}  // namespace

bool WriteWholeFile(const std::string& path, std::string_view data, std::string* error) {
    if (path.empty()) {
        SetError(error, "no file name");
        return false;
    }
    std::string target = WriteTarget(path);
    int mode = 0666;
    struct stat st;
    if (stat(target.c_str(), &st) == 0) mode = static_cast<int>(st.st_mode & 07777);
    GError* gerror = nullptr;
    gboolean ok =
        g_file_set_contents_full(target.c_str(), data.data(), static_cast<gssize>(data.size()),
                                 G_FILE_SET_CONTENTS_CONSISTENT, mode, &gerror);
    if (!ok) {
        SetError(error, gerror ? gerror->message : "write failed");
        g_clear_error(&gerror);
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& data, std::string* error,
                   uint64_t maxBytes) {
    data.clear();
    // Not blocking on open: a named pipe without a writer would wait for ever.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        SetError(error, std::strerror(errno));
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Pipes, devices and folders have no whole contents: /dev/zero would never end.
        SetError(error, "not a regular file");
        close(fd);
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        SetError(error, "too large");
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    while (true) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            SetError(error, std::strerror(errno));
            close(fd);
            data.clear();
            return false;
        }
        data.append(buffer, static_cast<size_t>(n));
        if (data.size() > maxBytes) {
            // The file grew while it was read.
            SetError(error, "too large");
            close(fd);
            data.clear();
            return false;
        }
    }
    close(fd);
    return true;
}

}  // namespace tk
