/* SANE's test backend reads in a thread that asks for asynchronous cancellation; a cancel that
 * lands while that thread is inside the allocator leaves the allocator's lock taken, and the
 * thread's own exit then waits on it for ever (seen once in about twenty runs of a test that
 * cancels a scan). These test programs keep every thread's cancellation deferred: the reader is
 * then cancelled at its next pipe write, which is where it spends its time. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>

__attribute__((visibility("default"))) int pthread_setcanceltype(int type, int* oldtype) {
  typedef int (*SetCancelType)(int, int*);
  static SetCancelType real;
  (void)type;
  if (!real) real = (SetCancelType)dlsym(RTLD_NEXT, "pthread_setcanceltype");
  return real(PTHREAD_CANCEL_DEFERRED, oldtype);
}
