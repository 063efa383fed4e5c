/* A fault shim for end-to-end tests: loaded into a program with LD_PRELOAD, it
 * makes chosen calls of one C library function fail with a chosen errno, and
 * passes every other call through unchanged.
 *
 *   KALMIROX_FAULT_FUNCTION  the function: opendir, readdir, pread, read, write,
 *                            open, fstat or lstat (their 64-bit names count as them)
 *   KALMIROX_FAULT_CALL      the first call that fails, counted from 1 (default 1)
 *   KALMIROX_FAULT_COUNT     how many calls fail from there on; 0: every one (default 1)
 *   KALMIROX_FAULT_ERRNO     the errno they fail with: a name (EIO, EINTR, ...) or a number
 *   KALMIROX_FAULT_PATH      optional: only calls on a path that contains this text
 *                            count (open, lstat, opendir), or on a descriptor or
 *                            directory stream opened from such a path (read, pread,
 *                            write, fstat, readdir)
 *   KALMIROX_FAULT_FD        optional: only calls on this descriptor count (read,
 *                            pread, write, fstat): 1 for standard output
 *
 * A failing call makes no request at all: it returns what the function returns on
 * failure (-1, or NULL for opendir and readdir) with errno set, as if the host had
 * refused it. Without KALMIROX_FAULT_FUNCTION, or with a variable it cannot read,
 * nothing fails. The program is one thread; so is the shim's bookkeeping. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

enum faulted {
  fault_none,
  fault_opendir,
  fault_readdir,
  fault_pread,
  fault_read,
  fault_write,
  fault_open,
  fault_fstat,
  fault_lstat
};

static const struct {
  const char* name;
  enum faulted function;
} function_names[] = {
    {"opendir", fault_opendir}, {"readdir", fault_readdir}, {"pread", fault_pread},
    {"read", fault_read},       {"write", fault_write},     {"open", fault_open},
    {"fstat", fault_fstat},     {"lstat", fault_lstat},
};

static const struct {
  const char* name;
  int value;
} errno_names[] = {
    {"EPERM", EPERM},   {"ENOENT", ENOENT},       {"EINTR", EINTR},
    {"EIO", EIO},       {"ENXIO", ENXIO},         {"EBADF", EBADF},
    {"EAGAIN", EAGAIN}, {"ENOMEM", ENOMEM},       {"EACCES", EACCES},
    {"EBUSY", EBUSY},   {"EEXIST", EEXIST},       {"ENOTDIR", ENOTDIR},
    {"EISDIR", EISDIR}, {"EINVAL", EINVAL},       {"ENFILE", ENFILE},
    {"EMFILE", EMFILE}, {"EFBIG", EFBIG},         {"ENOSPC", ENOSPC},
    {"EROFS", EROFS},   {"EPIPE", EPIPE},         {"ELOOP", ELOOP},
    {"ESTALE", ESTALE}, {"EOVERFLOW", EOVERFLOW}, {"ENAMETOOLONG", ENAMETOOLONG},
    {"EDQUOT", EDQUOT}, {"ETXTBSY", ETXTBSY},
};

/* What the environment asked for. */
static struct {
  enum faulted function;
  long first_call;
  long count; /* 0: no end */
  int error;
  const char* path; /* NULL: every call counts */
  int fd;           /* -1: every descriptor counts */
  long calls;       /* calls of the function that counted so far */
} plan;

/* The descriptors and directory streams opened from a path that contains the
 * plan's path: calls on them count. */
enum { tracked_descriptors = 1024, tracked_directories = 16 };
static bool descriptor_tracked[tracked_descriptors];
static DIR* directory_tracked[tracked_directories];

static enum faulted function_named(const char* name) {
  for (size_t i = 0; i < sizeof function_names / sizeof function_names[0]; ++i) {
    if (strcmp(function_names[i].name, name) == 0) return function_names[i].function;
  }
  return fault_none;
}

static int errno_named(const char* name) {
  for (size_t i = 0; i < sizeof errno_names / sizeof errno_names[0]; ++i) {
    if (strcmp(errno_names[i].name, name) == 0) return errno_names[i].value;
  }
  char* end = NULL;
  long value = strtol(name, &end, 10);
  return *name != '\0' && *end == '\0' && value > 0 ? (int)value : 0;
}

static long number_or(const char* text, long otherwise) {
  if (text == NULL || *text == '\0') return otherwise;
  char* end = NULL;
  long value = strtol(text, &end, 10);
  return *end == '\0' && value >= 0 ? value : -1;
}

/* Read when the shim is loaded, before the program's first call. */
__attribute__((constructor)) static void read_plan(void) {
  const char* function = getenv("KALMIROX_FAULT_FUNCTION");
  const char* error = getenv("KALMIROX_FAULT_ERRNO");
  if (function == NULL || error == NULL) return;
  plan.first_call = number_or(getenv("KALMIROX_FAULT_CALL"), 1);
  plan.count = number_or(getenv("KALMIROX_FAULT_COUNT"), 1);
  plan.error = errno_named(error);
  plan.path = getenv("KALMIROX_FAULT_PATH");
  plan.fd = (int)number_or(getenv("KALMIROX_FAULT_FD"), -1);
  if (plan.path != NULL && *plan.path == '\0') plan.path = NULL;
  if (plan.first_call < 1 || plan.count < 0 || plan.error == 0) return;
  plan.function = function_named(function);
}

static bool path_counts(const char* path) {
  return plan.path == NULL || (path != NULL && strstr(path, plan.path) != NULL);
}

static bool descriptor_counts(int fd) {
  if (plan.fd >= 0 && fd != plan.fd) return false;
  return plan.path == NULL || (fd >= 0 && fd < tracked_descriptors && descriptor_tracked[fd]);
}

static bool directory_counts(DIR* directory) {
  if (plan.path == NULL) return true;
  for (int i = 0; i < tracked_directories; ++i) {
    if (directory != NULL && directory_tracked[i] == directory) return true;
  }
  return false;
}

/* Whether this call of `function`, which counts by the filter, is to fail; sets
 * errno when it is. */
static bool fails(enum faulted function, bool counts) {
  if (plan.function != function || !counts) return false;
  const long call = ++plan.calls;
  if (call < plan.first_call) return false;
  if (plan.count != 0 && call >= plan.first_call + plan.count) return false;
  errno = plan.error;
  return true;
}

static void track_descriptor(int fd, const char* path) {
  if (plan.path == NULL || fd < 0 || fd >= tracked_descriptors) return;
  descriptor_tracked[fd] = path_counts(path);
}

static void track_directory(DIR* directory, const char* path) {
  if (plan.path == NULL || directory == NULL || !path_counts(path)) return;
  for (int i = 0; i < tracked_directories; ++i) {
    if (directory_tracked[i] == NULL) {
      directory_tracked[i] = directory;
      return;
    }
  }
}

/* The next definition of a function after the shim's (the C library's own), looked
 * up at its first use. The copy turns the object pointer dlsym gives into a
 * function pointer without a cast ISO C forbids. */
#define NEXT_FUNCTION(loader, type, name)    \
  static type loader(void) {                 \
    static type found = NULL;                \
    if (found == NULL) {                     \
      void* symbol = dlsym(RTLD_NEXT, name); \
      memcpy(&found, &symbol, sizeof found); \
    }                                        \
    return found;                            \
  }

typedef int (*open_function)(const char*, int, ...);
typedef ssize_t (*read_function)(int, void*, size_t);
typedef ssize_t (*pread_function)(int, void*, size_t, off_t);
typedef ssize_t (*write_function)(int, const void*, size_t);
typedef int (*fstat_function)(int, struct stat*);
typedef int (*fstat64_function)(int, struct stat64*);
typedef int (*lstat_function)(const char*, struct stat*);
typedef int (*lstat64_function)(const char*, struct stat64*);
typedef DIR* (*opendir_function)(const char*);
typedef struct dirent* (*readdir_function)(DIR*);
typedef struct dirent64* (*readdir64_function)(DIR*);
typedef int (*close_function)(int);
typedef int (*closedir_function)(DIR*);

NEXT_FUNCTION(next_open, open_function, "open")
NEXT_FUNCTION(next_open64, open_function, "open64")
NEXT_FUNCTION(next_close, close_function, "close")
NEXT_FUNCTION(next_read, read_function, "read")
NEXT_FUNCTION(next_pread, pread_function, "pread")
NEXT_FUNCTION(next_pread64, pread_function, "pread64")
NEXT_FUNCTION(next_write, write_function, "write")
NEXT_FUNCTION(next_fstat, fstat_function, "fstat")
NEXT_FUNCTION(next_fstat64, fstat64_function, "fstat64")
NEXT_FUNCTION(next_lstat, lstat_function, "lstat")
NEXT_FUNCTION(next_lstat64, lstat64_function, "lstat64")
NEXT_FUNCTION(next_opendir, opendir_function, "opendir")
NEXT_FUNCTION(next_closedir, closedir_function, "closedir")
NEXT_FUNCTION(next_readdir, readdir_function, "readdir")
NEXT_FUNCTION(next_readdir64, readdir64_function, "readdir64")

static int open_with(open_function real, const char* path, int flags, mode_t mode) {
  if (fails(fault_open, path_counts(path))) return -1;
  int fd = real(path, flags, mode);
  track_descriptor(fd, path);
  return fd;
}

static mode_t mode_argument(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_with(next_open(), path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_with(next_open64(), path, flags, mode);
}

int close(int fd) {
  if (fd >= 0 && fd < tracked_descriptors) descriptor_tracked[fd] = false;
  return next_close()(fd);
}

ssize_t read(int fd, void* bytes, size_t size) {
  if (fails(fault_read, descriptor_counts(fd))) return -1;
  return next_read()(fd, bytes, size);
}

ssize_t pread(int fd, void* bytes, size_t size, off_t offset) {
  if (fails(fault_pread, descriptor_counts(fd))) return -1;
  return next_pread()(fd, bytes, size, offset);
}

ssize_t pread64(int fd, void* bytes, size_t size, off_t offset) {
  if (fails(fault_pread, descriptor_counts(fd))) return -1;
  return next_pread64()(fd, bytes, size, offset);
}

ssize_t write(int fd, const void* bytes, size_t size) {
  if (fails(fault_write, descriptor_counts(fd))) return -1;
  return next_write()(fd, bytes, size);
}

int fstat(int fd, struct stat* status) {
  if (fails(fault_fstat, descriptor_counts(fd))) return -1;
  return next_fstat()(fd, status);
}

int fstat64(int fd, struct stat64* status) {
  if (fails(fault_fstat, descriptor_counts(fd))) return -1;
  return next_fstat64()(fd, status);
}

int lstat(const char* path, struct stat* status) {
  if (fails(fault_lstat, path_counts(path))) return -1;
  return next_lstat()(path, status);
}

int lstat64(const char* path, struct stat64* status) {
  if (fails(fault_lstat, path_counts(path))) return -1;
  return next_lstat64()(path, status);
}

DIR* opendir(const char* path) {
  if (fails(fault_opendir, path_counts(path))) return NULL;
  DIR* directory = next_opendir()(path);
  track_directory(directory, path);
  return directory;
}

int closedir(DIR* directory) {
  for (int i = 0; i < tracked_directories; ++i) {
    if (directory_tracked[i] == directory) directory_tracked[i] = NULL;
  }
  return next_closedir()(directory);
}

struct dirent* readdir(DIR* directory) {
  if (fails(fault_readdir, directory_counts(directory))) return NULL;
  return next_readdir()(directory);
}

struct dirent64* readdir64(DIR* directory) {
  if (fails(fault_readdir, directory_counts(directory))) return NULL;
  return next_readdir64()(directory);
}
