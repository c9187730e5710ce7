// The format attribute of printf-like functions.  MinGW's compiler takes
// "printf" for Microsoft's formats (no %zu, %lld); with the C99 formats the
// build asks for (__USE_MINGW_ANSI_STDIO) the GNU ones apply.
#pragma once

#if defined(__MINGW32__)
#define ORN_PRINTF_FORMAT(format_index, first_argument) \
    __attribute__((format(gnu_printf, format_index, first_argument)))
#else
#define ORN_PRINTF_FORMAT(format_index, first_argument) \
    __attribute__((format(printf, format_index, first_argument)))
#endif
