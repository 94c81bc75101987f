#pragma once

// Marks a hot loop's function to be compiled twice, for AVX2 and for the baseline, with the loader
// choosing by processor. Element-wise arithmetic without contraction rounds the same at any vector
// width, so both versions give the same samples. A build may keep to the baseline, so that its
// tests run those loops on a processor that has AVX2. Under ThreadSanitizer it must: the loader
// runs the choice before the sanitizer's runtime is ready.
#if defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define TALVO_UNDER_THREAD_SANITIZER 1
 #endif
#endif
#if defined(__SANITIZE_THREAD__)
 #define TALVO_UNDER_THREAD_SANITIZER 1
#endif

#if ! TALVO_BASELINE_VECTORS && ! defined(TALVO_UNDER_THREAD_SANITIZER) && defined(__x86_64__) && defined(__linux__) \
    && (defined(__GNUC__) || defined(__clang__))
 #define TALVO_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define TALVO_VECTOR_CLONES
#endif
