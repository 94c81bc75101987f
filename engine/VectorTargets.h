#pragma once

// Marks a hot loop's function to be compiled twice, for AVX2 and for the baseline, with the loader
// choosing by processor. Element-wise arithmetic without contraction rounds the same at any vector
// width, so both versions give the same samples. A build may keep to the baseline, so that its
// tests run those loops on a processor that has AVX2.
#if ! TALVO_BASELINE_VECTORS && defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__))
 #define TALVO_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define TALVO_VECTOR_CLONES
#endif
