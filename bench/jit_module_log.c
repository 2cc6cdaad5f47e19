/* Preloaded into the game by bench/jit_variants.py: logs every LLVM module llvmpipe creates -
 * one per compiled shader variant ("fs12_variant3", "setup_variant_4", "draw_llvm_vs_variant0")
 * - as a line "SECONDS RESIDENT_KIB NAME" appended to the file $JIT_MODULE_LOG (monotonic
 * clock; resident memory just before the compile). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef void* (*CreateModule)(const char*, void*);

void* LLVMModuleCreateWithNameInContext(const char* name, void* context) {
  static CreateModule real;
  if (!real) real = (CreateModule)dlsym(RTLD_NEXT, "LLVMModuleCreateWithNameInContext");
  const char* path = getenv("JIT_MODULE_LOG");
  FILE* f = path ? fopen(path, "a") : NULL;
  if (f) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    long pages = 0, resident = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm) {
      if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
      fclose(statm);
    }
    fprintf(f, "%ld.%03ld %ld %s\n", (long)t.tv_sec, t.tv_nsec / 1000000, resident * 4, name);
    fclose(f);
  }
  return real(name, context);
}
