#pragma once

#include <sys/types.h>

// The other program's end of a pipe this process writes to: the process that holds its read end, found
// in /proc. Wayland hands a reader's pipe to the clipboard's owner without naming the reader; this tells
// when that reader has let go of the pipe, which is when it has taken what it asked for.
class PipeReader {
public:
    // The pipe `fd` is an end of, 0 when it is no pipe.
    static ino_t pipeOf(int fd);
    // The process that holds the read end of `pipe`; none (`isKnown` false) when no other process of
    // this user holds it. Looks through every process: 0.19 s with 2,000 processes, so never on a
    // thread that must answer.
    static PipeReader of(ino_t pipe);

    bool isKnown() const { return pid_ != 0; }
    pid_t pid() const { return pid_; }
    // Whether that process still holds the read end.
    bool holdsPipe() const;

private:
    pid_t pid_ = 0;
    ino_t pipe_ = 0;
};
