// Feeds arbitrary terminal input to the key decoder of `sonavel-cli play`: whatever came before, a
// decoder that has seen a final byte outside an escape sequence reads a plain 'q' as quit again.
#include "tools/KeyDecoder.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sonavel::KeyDecoder decoder;
    for (size_t i = 0; i < size; ++i) {
        decoder.Feed(data[i]);
    }
    // 'x' ends any sequence still open (or is an ignored key), then 'q' is a key of its own.
    decoder.Feed('x');
    decoder.Feed('x');
    if (decoder.Feed('q') != sonavel::KeyAction::Quit) {
        std::abort();
    }
    return 0;
}
