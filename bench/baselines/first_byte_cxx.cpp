// The least a C++ door can do before its first screen with the C++ runtime
// shared, as a distribution links it: load libstdc++, make one string, write
// one byte. The floor that no shared-runtime start can go below; in
// startup.py beside zorvane and the C program.
#include <unistd.h>

#include <string>

int main(int argc, char**) {
    const std::string first(static_cast<size_t>(argc), '\x1b');
    return write(1, first.data(), 1) == 1 ? 0 : 1;
}
