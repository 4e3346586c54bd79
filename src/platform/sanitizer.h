#pragma once
// MM_ADDRESS_SANITIZER is 1 in a build under AddressSanitizer, however the
// compiler tells it, and 0 otherwise.

#if defined(__SANITIZE_ADDRESS__)
#define MM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MM_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef MM_ADDRESS_SANITIZER
#define MM_ADDRESS_SANITIZER 0
#endif
