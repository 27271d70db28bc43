// The kinds of thing a file name may stand for where the program writes, for tables of tests
// over every writer: a write may land in a regular file or in nothing yet, through links; a
// pipe, a device, a folder or a chain of links without end must stay as it was.
#pragma once
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace testsupport {

struct FileKind {
    const char* name;
    bool writable;  // the final target is a regular file or nothing yet
};

inline const std::vector<FileKind>& FileKinds() {
    static const std::vector<FileKind> kinds = {
        {"missing", true},
        {"regular file", true},
        {"link to a regular file", true},
        {"link to nothing", true},
        {"pipe", false},
        {"link to a pipe", false},
        {"device", false},
        {"link to a device", false},
        {"folder", false},
        {"link to a folder", false},
        {"link to itself", false},
    };
    return kinds;
}

// Makes the kind at path, a regular file holding content; the things links point to go into
// scratch, an existing folder. False when the kind cannot be made here: a device node needs
// root (it is a node of our own, never one of /dev).
inline bool MakeFileKind(const std::string& kind, const std::string& path,
                         const std::string& scratch, const std::string& content) {
    const std::string name = kind;
    std::string made = path;
    if (name.rfind("link to ", 0) == 0) {
        made = scratch + "/target";
        const std::string target = name == "link to itself" ? path : made;
        if (symlink(target.c_str(), path.c_str()) != 0) return false;
        if (name == "link to itself" || name == "link to nothing") return true;
    }
    const std::string what = name.rfind("link to a ", 0) == 0 ? name.substr(10) : name;
    if (what == "missing") return true;
    if (what == "regular file") {
        WriteFile(made, content);
        return true;
    }
    if (what == "pipe") return mkfifo(made.c_str(), 0600) == 0;
    if (what == "device") return mknod(made.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    if (what == "folder") return mkdir(made.c_str(), 0700) == 0;
    return false;
}

// What is at path, link by link: "link <target> > " for each link, then "regular <bytes>",
// "pipe", "device", "folder", "missing" or "endless".
inline std::string DescribeFile(const std::string& path) {
    std::string out;
    std::string at = path;
    for (int hop = 0; hop < 8; ++hop) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0) return out + "missing";
        if (S_ISREG(st.st_mode)) return out + "regular " + ReadFile(at);
        if (S_ISFIFO(st.st_mode)) return out + "pipe";
        if (S_ISCHR(st.st_mode)) return out + "device";
        if (S_ISDIR(st.st_mode)) return out + "folder";
        if (!S_ISLNK(st.st_mode)) return out + "other";
        char target[4096];
        const ssize_t n = readlink(at.c_str(), target, sizeof target - 1);
        if (n < 0) return out + "unreadable link";
        target[n] = '\0';
        out += std::string("link ") + target + " > ";
        at = target[0] == '/' ? target : path.substr(0, path.rfind('/') + 1) + target;
    }
    return out + "endless";
}

// What a write of content through path must leave: the same links, ending in a regular file
// holding content.
inline std::string WrittenThrough(const std::string& before, const std::string& content) {
    const size_t links = before.rfind(" > ");
    return (links == std::string::npos ? "" : before.substr(0, links + 3)) + "regular " + content;
}

// How many of the logger calls, from the one at index from on, name path in quotes (the log
// turns double quotes into single ones).
inline size_t EntriesNaming(const std::vector<std::vector<std::string>>& calls, size_t from,
                            const std::string& path) {
    size_t n = 0;
    for (size_t i = from; i < calls.size(); ++i) {
        n += !calls[i].empty() && calls[i].back().find("'" + path + "'") != std::string::npos;
    }
    return n;
}

}  // namespace testsupport
