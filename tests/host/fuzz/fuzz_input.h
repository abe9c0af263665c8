// Takes a fuzzer's bytes apart into the texts a target needs: each text runs
// to the next zero byte (or the end), so any input gives some texts. Bytes
// read past the end are 0, so an input that stops early asks for nothing more.
#ifndef AUTORUN_FUZZ_INPUT_H
#define AUTORUN_FUZZ_INPUT_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "substitute/substitute.h"

struct FuzzInput {
    const uint8_t *data;
    size_t size;
    size_t at;
};

inline std::string NextText(FuzzInput &input)
{
    std::string text;
    while (input.at < input.size && input.data[input.at] != 0)
        text.push_back((char)input.data[input.at++]);
    if (input.at < input.size)
        input.at++;
    return text;
}

inline uint8_t NextByte(FuzzInput &input)
{
    return input.at < input.size ? input.data[input.at++] : 0;
}

// Four bytes, the first the lowest.
inline uint32_t NextWord(FuzzInput &input)
{
    uint32_t word = 0;
    for (int shift = 0; shift < 32; shift += 8)
        word |= (uint32_t)NextByte(input) << shift;
    return word;
}

// The substitute's world for one input: the fixed world that build makes
// from a reset substitute, built for the first input and put back whole for
// every later one, and freed wherever the input returns. What an input
// allocates is then gone when it ends, so libFuzzer sees as many frees as
// allocations and has no leak to look for.
struct FuzzWorld {
    explicit FuzzWorld(void (*build)() = nullptr)
    {
        static bool saved = false;
        if (saved) {
            HostRestoreWorld();
            return;
        }
        HostReset();
        if (build != nullptr)
            build();
        HostSaveWorld();
        saved = true;
    }
    ~FuzzWorld() { HostRelease(); }
};

#define FUZZ_CHECK(condition)                                                 \
    do {                                                                      \
        if (!(condition)) {                                                   \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            abort();                                                          \
        }                                                                     \
    } while (0)

#endif
