// AddressSanitizer's settings for every fuzz target, however it is started.
// A freed block waits in the sanitizer's quarantine, 256 MB of blocks by
// default, before its memory is used again. An input here allocates and
// frees thousands of small blocks, so a run filled the whole quarantine
// within seconds, and with the blocks' redzones and the allocator's free
// lists of every size the inputs came to use, resident memory went past
// 500 MB. Each input frees all it allocated before the next begins, so a
// use after free shows within an input: 32 MB of quarantine, many inputs'
// worth, keeps that while a long run stays small. What still grows, about
// 3 MB a minute, is the sanitizer's store of allocation stacks: its fast
// unwinder picks up stray frames behind the standard library's string
// routines, built without frame pointers, so that nearly every stack is new.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=32";
}
