/* The fault shim's own test subject: makes one kind of call again and again and
 * writes one line per call, "ok" or the name of the errno it failed with.
 *
 *   fault_probe FUNCTION PATH TIMES
 *
 * FUNCTION is one the shim knows. open, lstat and opendir are made on PATH itself;
 * read, pread, fstat and readdir on a descriptor or stream opened from PATH once
 * before (a file to read, a directory to list), write on one opened from PATH for
 * writing, or on standard error when PATH is "-". Ends with status 2 when a call
 * that prepares the probe fails. */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static void report(int succeeded) {
  if (succeeded) {
    puts("ok");
  } else {
    const char* name = strerrorname_np(errno);
    puts(name != NULL ? name : "?");
  }
}

static int opened(const char* path, int flags) {
  int fd = open(path, flags);
  if (fd < 0) exit(2);
  return fd;
}

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const char* function = argv[1];
  const char* path = argv[2];
  const int times = atoi(argv[3]);
  char byte = 0;
  struct stat status;
  int fd = -1;
  DIR* listed = NULL;
  if (strcmp(function, "read") == 0 || strcmp(function, "pread") == 0 ||
      strcmp(function, "fstat") == 0) {
    fd = opened(path, O_RDONLY);
  } else if (strcmp(function, "write") == 0) {
    fd = strcmp(path, "-") == 0 ? STDERR_FILENO : opened(path, O_WRONLY);
  } else if (strcmp(function, "readdir") == 0) {
    listed = opendir(path);
    if (listed == NULL) return 2;
  }
  for (int i = 0; i < times; ++i) {
    errno = 0;
    if (strcmp(function, "open") == 0) {
      int got = open(path, O_RDONLY);
      report(got >= 0);
      if (got >= 0) close(got);
    } else if (strcmp(function, "lstat") == 0) {
      report(lstat(path, &status) == 0);
    } else if (strcmp(function, "opendir") == 0) {
      DIR* got = opendir(path);
      report(got != NULL);
      if (got != NULL) closedir(got);
    } else if (strcmp(function, "read") == 0) {
      report(read(fd, &byte, 1) >= 0);
    } else if (strcmp(function, "pread") == 0) {
      report(pread(fd, &byte, 1, 0) >= 0);
    } else if (strcmp(function, "fstat") == 0) {
      report(fstat(fd, &status) == 0);
    } else if (strcmp(function, "write") == 0) {
      report(write(fd, "w", 1) == 1);
    } else if (strcmp(function, "readdir") == 0) {
      rewinddir(listed);
      report(readdir(listed) != NULL);
    } else {
      return 2;
    }
  }
  fflush(stdout);
  return 0;
}
