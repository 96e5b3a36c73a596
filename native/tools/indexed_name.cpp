/*
 * Checks the format and builds the name in a single pass, so refusing it late must clear the text
 * already written.
 */
#include "native/tools/indexed_name.h"

#include <cstdio>

namespace tools {

int formatIndexedName(const char* format, int index, std::string* name) {
    name->clear();
    if (!format) return -1;
    int fields = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            *name += *p;
            continue;
        }
        if (p[1] == '%') {
            *name += '%';
            ++p;
            continue;
        }
        const char* q = p + 1;
        const bool zero = *q == '0';
        if (zero) ++q;
        int width = 0, digits = 0;
        // In "%123d" the 3 stays unread and fails the d or i test below.
        while (*q >= '0' && *q <= '9' && digits < 2) {
            width = width * 10 + (*q - '0');
            ++q;
            ++digits;
        }
        if ((*q != 'd' && *q != 'i') || ++fields > 1) {
            name->clear();
            return -1;
        }
        char text[48];
        // Only these two literals reach snprintf: "%03d" with index 7 becomes "%0*d" with width 3,
        // giving 007.
        std::snprintf(text, sizeof(text), zero ? "%0*d" : "%*d", width, index);
        *name += text;
        p = q;
    }
    return fields;
}

} // namespace tools
