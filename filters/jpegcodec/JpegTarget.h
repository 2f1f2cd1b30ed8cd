#pragma once
// Hot loops are built twice on x86-64, for AVX2 and for the baseline, and the processor picks one
// at load time; elsewhere they are built once.

#if defined(__x86_64__)
#include <cstdlib>
#include <cstring>

#define JPEG_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
// Bit-serial code gains from the shifts and masks that take their count in any register.
#define JPEG_BITS_CLONES __attribute__((target_clones("bmi2", "default")))

// The functions between these two are built for AVX2; their callers check JpegHasAvx2() first.
#if defined(__clang__)
#define JPEG_AVX2_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define JPEG_AVX2_END _Pragma("clang attribute pop")
#else
#define JPEG_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define JPEG_AVX2_END _Pragma("GCC pop_options")
#endif

// The same for AVX-512 with its byte and word instructions.
#if defined(__clang__)
#define JPEG_AVX512_BEGIN \
  _Pragma("clang attribute push(__attribute__((target(\"avx512f,avx512bw\"))), apply_to = function)")
#define JPEG_AVX512_END _Pragma("clang attribute pop")
#else
#define JPEG_AVX512_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx512f,avx512bw\")")
#define JPEG_AVX512_END _Pragma("GCC pop_options")
#endif

namespace jpeg {
// The widest hand-written vector path that may run: 0 SSE2, 1 AVX2, 2 AVX-512. KELDA_JPEG_VECTORS
// set to "sse2" or "avx2" lowers it (for checking and measuring each path on one machine); any
// other value, or none, leaves the processor's own limit. The compiler's clones
// (JPEG_VECTOR_CLONES) follow the processor alone; they give the same results either way.
inline int JpegVectorCap() {
  static const int kCap = [] {
    const char* v = std::getenv("KELDA_JPEG_VECTORS");
    if (v != nullptr && std::strcmp(v, "sse2") == 0) return 0;
    if (v != nullptr && std::strcmp(v, "avx2") == 0) return 1;
    return 2;
  }();
  return kCap;
}
inline bool JpegHasAvx2() {
  static const bool kAvx2 = JpegVectorCap() >= 1 && __builtin_cpu_supports("avx2");
  return kAvx2;
}
inline bool JpegHasAvx512() {
  static const bool kAvx512 =
      JpegVectorCap() >= 2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return kAvx512;
}
}  // namespace jpeg
#else
#define JPEG_VECTOR_CLONES
#define JPEG_BITS_CLONES
#endif
