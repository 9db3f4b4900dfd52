// The capturing host's few operations that are more than one call.
#include "bulletin/screen_capture.h"

namespace zorvane::door {

int ScreenCapture::hostWaitKeyFrom(const char* keys) {
    return keys != nullptr && keys[0] != '\0' ? static_cast<unsigned char>(keys[0]) : '\r';
}

int ScreenCapture::hostReadIniValue(const char*, const char*, char* buffer, int maxLength) {
    if (buffer != nullptr && maxLength > 0) buffer[0] = '\0';
    return 0;
}

void ScreenCapture::hostWrite(std::string_view text) {
    for (char ch : text) screen_.put(static_cast<uint8_t>(ch));
}

}  // namespace zorvane::door
