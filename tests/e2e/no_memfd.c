/* Takes memfd_create away from the game, as an old kernel or a sandbox's filter does: it fails with ENOSYS. */
#define _GNU_SOURCE
#include <errno.h>
#include <sys/mman.h>
#include <sys/syscall.h>

int memfd_create(const char* Name, unsigned int Flags) {
  (void)Name;
  (void)Flags;
  errno = ENOSYS;
  return -1;
}
