// Which sanitizer the tests run under, as gcc (__SANITIZE_*__) and clang
// (__has_feature) each say it: FOLIO_TEST_ASAN, FOLIO_TEST_TSAN.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FOLIO_TEST_ASAN 1
#endif
#if __has_feature(thread_sanitizer)
#define FOLIO_TEST_TSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(FOLIO_TEST_ASAN)
#define FOLIO_TEST_ASAN 1
#endif
#if defined(__SANITIZE_THREAD__) && !defined(FOLIO_TEST_TSAN)
#define FOLIO_TEST_TSAN 1
#endif
