/* The least a door can do before its first screen: be executed and write
 * one byte. The baseline beside zorvane in startup.py. */
#include <unistd.h>

int main(void) {
    return write(1, "\x1b", 1) == 1 ? 0 : 1;
}
