// A loop over a screen's worth of memory checked by the address sanitizer
// costs a check at every access, though every one lands inside ranges that are
// known before it starts. Such a loop is left out of the checks
// (FOLIO_UNCHECKED_LOOP) and its ranges are checked whole first: a range that
// reaches past its block is still reported, as the loop's first bad access
// would have been.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define FOLIO_ADDRESS_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FOLIO_ADDRESS_CHECKS 1
#endif
#endif

#ifdef FOLIO_ADDRESS_CHECKS
#include <sanitizer/asan_interface.h>
#endif

// On a function whose every access is inside ranges its caller has checked.
#define FOLIO_UNCHECKED_LOOP __attribute__((no_sanitize("address", "undefined"), noinline))

namespace platform {

enum class Access { read, write };

// Reports, as the address sanitizer reports a bad access, the first byte of
// [start, start + bytes) that is not the program's to touch. Nothing outside
// that build.
[[gnu::always_inline]] inline void checkRange([[maybe_unused]] const void* start,
                                              [[maybe_unused]] size_t bytes,
                                              [[maybe_unused]] Access access) {
#ifdef FOLIO_ADDRESS_CHECKS
    if (void* bad = __asan_region_is_poisoned(const_cast<void*>(start), bytes)) {
        __asan_report_error(__builtin_return_address(0), __builtin_frame_address(0),
                            __builtin_frame_address(0), bad, access == Access::write, bytes);
    }
#endif
}

}  // namespace platform
