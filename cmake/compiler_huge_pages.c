/* Preloaded into the compilers the build starts (see KOVU_COMPILER_HUGE_PAGES
 * in CMakeLists.txt); nothing of the project links it.
 *
 * GCC keeps its trees in anonymous mappings of 2 MiB and more that it asks
 * for with mmap(). With transparent huge pages on "madvise", the kernel backs
 * such a mapping with 4 KiB pages, and every first touch of one is a page
 * fault: a file compiled with -fsyntax-only takes about 80,000 of them, a
 * quarter of its time. Asking for huge pages on these mappings leaves the
 * compiler's work as it is and its output byte for byte the same.
 *
 * mmap is taken over here and calls the kernel itself, so no symbol lookup
 * runs before the first allocation. */
#define _GNU_SOURCE
#include <stddef.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

void *mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset) {
  long mapped = syscall(SYS_mmap, addr, length, prot, flags, fd, offset);
  if (mapped == -1) {
    return MAP_FAILED;
  }
  if ((flags & MAP_ANONYMOUS) != 0 && length >= ((size_t)2 << 20)) {
    /* Only advice: a kernel without huge pages refuses it, and the mapping
     * stays as it is. */
    madvise((void *)mapped, length, MADV_HUGEPAGE);
  }
  return (void *)mapped;
}

void *mmap64(void *addr, size_t length, int prot, int flags, int fd, off_t offset)
    __attribute__((alias("mmap")));
