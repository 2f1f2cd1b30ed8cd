#pragma once
// Hot loops are built twice on x86-64, for AVX2 and for the baseline, and the processor picks one
// at load time; elsewhere they are built once.

#if defined(__x86_64__)
#define JPEG_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
// Bit-serial code gains from the shifts and masks that take their count in any register.
#define JPEG_BITS_CLONES __attribute__((target_clones("bmi2", "default")))
#else
#define JPEG_VECTOR_CLONES
#define JPEG_BITS_CLONES
#endif
