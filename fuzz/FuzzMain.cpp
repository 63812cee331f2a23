// One libFuzzer entry point, built once per target with DRAVOLIN_FUZZ_TARGET naming it.

#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dravolin::fuzz::DRAVOLIN_FUZZ_TARGET(data, size);
    return 0;
}
