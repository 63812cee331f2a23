#pragma once

// Marks a row loop to be built three times, for AVX-512 (x86-64-v4), for AVX2 and for the
// baseline processor; the program loader picks the best one the machine can run. A loop of
// table lookups is built for AVX2 and the baseline only: the 512-bit build looks up element by
// element into wider registers and ran a third slower. Not under the sanitizers: the loader
// calls the picker before their runtime is ready.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define DRAVOLIN_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#define DRAVOLIN_TABLE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define DRAVOLIN_VECTOR_CLONES
#define DRAVOLIN_TABLE_CLONES
#endif
