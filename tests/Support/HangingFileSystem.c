// A file system of one file, "photo.png", that answers every stat and open of it and never a read:
// a mount whose server stopped answering, as the tests meet it. Runs in the foreground until killed;
// prints "mounted" once the mount answers, and "read" at each read that now waits.
//   hanging-file-system <mount point>
#define FUSE_USE_VERSION 31
#include <errno.h>
#include <fuse.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char* const kFile = "/photo.png";

static int attributes(const char* path, struct stat* status, struct fuse_file_info* info)
{
    (void)info;
    memset(status, 0, sizeof *status);
    if (strcmp(path, "/") == 0) {
        status->st_mode = S_IFDIR | 0755;
        status->st_nlink = 2;
        return 0;
    }
    if (strcmp(path, kFile) == 0) {
        status->st_mode = S_IFREG | 0644;
        status->st_nlink = 1;
        status->st_size = 4096;
        return 0;
    }
    return -ENOENT;
}

static int openFile(const char* path, struct fuse_file_info* info)
{
    // Read straight through, never from the page cache: every read reaches this program.
    info->direct_io = 1;
    return strcmp(path, kFile) == 0 ? 0 : -ENOENT;
}

static int readFile(const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info* info)
{
    (void)path, (void)buffer, (void)size, (void)offset, (void)info;
    printf("read\n"); // the test hears that a reader now waits
    fflush(stdout);
    for (;;)
        pause();
    return 0;
}

static int readFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* info,
    enum fuse_readdir_flags flags)
{
    (void)offset, (void)info, (void)flags;
    if (strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buffer, ".", NULL, 0, 0);
    fill(buffer, "..", NULL, 0, 0);
    fill(buffer, kFile + 1, NULL, 0, 0);
    return 0;
}

static void* started(struct fuse_conn_info* connection, struct fuse_config* config)
{
    (void)connection;
    config->direct_io = 1;
    printf("mounted\n");
    fflush(stdout);
    return NULL;
}

static const struct fuse_operations operations = {
    .getattr = attributes,
    .open = openFile,
    .read = readFile,
    .readdir = readFolder,
    .init = started,
};

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: hanging-file-system <mount point>\n");
        return 2;
    }
    // Foreground, one thread per request (a hung read does not hold the stat of another), read only.
    char* arguments[] = {argv[0], "-f", "-o", "ro", argv[1], NULL};
    return fuse_main(5, arguments, &operations, NULL);
}
