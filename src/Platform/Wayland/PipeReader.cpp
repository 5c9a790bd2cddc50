/*
 * Matches pipe ends by the inode in their /proc link text, then tells the read end from the write
 * end by the access mode in fdinfo. The search keeps the pid and the inode together, so the later
 * check looks at that one process's descriptors instead of walking /proc again. An entry that
 * cannot be opened or read, as when a process exits midway, counts as not holding the pipe.
 */
#include "Platform/Wayland/PipeReader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isNumber(const char* name)
{
    // Without this an empty name would pass the loop and count as a number.
    if (!*name)
        return false;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

// Whether the descriptor `fd` of process `pid` was opened for reading only (its fdinfo's flags).
bool readsOnly(const std::string& pid, const char* fd)
{
    const std::string path = "/proc/" + pid + "/fdinfo/" + fd;
    FILE* info = std::fopen(path.c_str(), "re");
    if (!info)
        return false;
    char line[128];
    bool reading = false;
    while (std::fgets(line, sizeof line, info)) {
        if (std::strncmp(line, "flags:", 6) == 0) {
            // The flags are octal: 0104000 masked with O_ACCMODE gives 0, read only, while 0100001
            // gives 1, write only.
            reading = (std::strtoul(line + 6, nullptr, 8) & O_ACCMODE) == O_RDONLY;
            break;
        }
    }
    std::fclose(info);
    return reading;
}

// Whether process `pid` holds the read end of the pipe named `link` ("pipe:[inode]").
bool holdsReadEnd(const std::string& pid, const std::string& link)
{
    const std::string folder = "/proc/" + pid + "/fd";
    DIR* fds = opendir(folder.c_str());
    if (!fds)
        return false;
    bool holds = false;
    while (dirent* entry = readdir(fds)) {
        if (!isNumber(entry->d_name))
            continue;
        char target[64];
        const ssize_t n = readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        // readlink adds no terminating zero, so the length it returns bounds the comparison.
        if (n <= 0 || size_t(n) != link.size() || link.compare(0, link.size(), target, size_t(n)) != 0)
            continue;
        // Both ends of a pipe have the same link text; only the access mode tells them apart.
        if (readsOnly(pid, entry->d_name)) {
            holds = true;
            break;
        }
    }
    closedir(fds);
    return holds;
}

std::string linkOf(ino_t pipe)
{
    return "pipe:[" + std::to_string(pipe) + "]";
}

} // namespace

ino_t PipeReader::pipeOf(int fd)
{
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode) ? status.st_ino : 0;
}

PipeReader PipeReader::of(ino_t pipe)
{
    PipeReader reader;
    if (pipe == 0)
        return reader;
    const std::string link = linkOf(pipe);
    const std::string self = std::to_string(getpid());
    DIR* proc = opendir("/proc");
    if (!proc)
        return reader;
    while (dirent* entry = readdir(proc)) {
        if (!isNumber(entry->d_name) || self == entry->d_name)
            continue;
        if (holdsReadEnd(entry->d_name, link)) {
            reader.pid_ = pid_t(std::atoi(entry->d_name));
            reader.pipe_ = pipe;
            break;
        }
    }
    closedir(proc);
    return reader;
}

bool PipeReader::holdsPipe() const
{
    // Tested first, since pid 0 stands for no reader.
    return isKnown() && holdsReadEnd(std::to_string(pid_), linkOf(pipe_));
}
