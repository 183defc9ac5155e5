// Which sanitizer the tests run under: FOLIO_TEST_ASAN, FOLIO_TEST_TSAN. The
// address sanitizer as the product's own checks see it (platform/checked_range.h);
// the thread sanitizer as gcc (__SANITIZE_THREAD__) and clang (__has_feature)
// each say it.
#pragma once

#include "platform/checked_range.h"

#ifdef FOLIO_ADDRESS_CHECKS
#define FOLIO_TEST_ASAN 1
#endif
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FOLIO_TEST_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) && !defined(FOLIO_TEST_TSAN)
#define FOLIO_TEST_TSAN 1
#endif
