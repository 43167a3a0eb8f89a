/* A preloaded module that fails one allocation of a run, for tests of what
 * a program does when memory runs out.
 *
 *   VELLINE_FAIL_ALLOCATION=N  the Nth call of malloc, calloc, realloc or an
 *                              aligned allocation returns NULL with errno
 *                              ENOMEM; every other call succeeds
 *   VELLINE_COUNT_FILE=PATH    the number of calls made is written there when
 *                              the program ends
 *
 * Counting starts when main() is entered, so that the static set-up of the
 * runtime, which no program can guard, is left alone. glibc's own entry
 * points do the allocating, so nothing here allocates. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* pointer, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);

static atomic_int s_armed;
static atomic_ulong s_calls;
static unsigned long s_fail_at;

static int refused(void) {
  if (!atomic_load(&s_armed)) return 0;
  const unsigned long call = atomic_fetch_add(&s_calls, 1) + 1;
  if (call != s_fail_at) return 0;
  errno = ENOMEM;
  return 1;
}

__attribute__((constructor)) static void read_settings(void) {
  const char* fail_at = getenv("VELLINE_FAIL_ALLOCATION");
  if (fail_at) s_fail_at = strtoul(fail_at, NULL, 10);
}

__attribute__((destructor)) static void write_count(void) {
  const char* path = getenv("VELLINE_COUNT_FILE");
  char text[32];
  int length, fd;
  if (!path) return;
  length = snprintf(text, sizeof text, "%lu\n", (unsigned long)atomic_load(&s_calls));
  fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  if (write(fd, text, (size_t)length) < 0) { /* nothing to be done */
  }
  close(fd);
}

typedef int (*main_function)(int, char**, char**);
typedef int (*start_function)(main_function, int, char**, void (*)(void), void (*)(void),
                              void (*)(void), void*);
static main_function s_main;

static int armed_main(int argc, char** argv, char** environment) {
  atomic_store(&s_armed, 1);
  return s_main(argc, argv, environment);
}

/* glibc calls this to run main(): main() is run armed. */
int __libc_start_main(main_function main, int argc, char** argv, void (*init)(void),
                      void (*fini)(void), void (*rtld_fini)(void), void* stack_end) {
  start_function start = (start_function)dlsym(RTLD_NEXT, "__libc_start_main");
  s_main = main;
  return start(armed_main, argc, argv, init, fini, rtld_fini, stack_end);
}

void* malloc(size_t size) { return refused() ? NULL : __libc_malloc(size); }
void* calloc(size_t count, size_t size) { return refused() ? NULL : __libc_calloc(count, size); }
void* realloc(void* pointer, size_t size) {
  return refused() ? NULL : __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size) {
  return refused() ? NULL : __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  return refused() ? NULL : __libc_memalign(alignment, size);
}
int posix_memalign(void** result, size_t alignment, size_t size) {
  void* pointer;
  if (refused()) return ENOMEM;
  pointer = __libc_memalign(alignment, size);
  if (!pointer) return ENOMEM;
  *result = pointer;
  return 0;
}
