/* The least an idle node can do: block in poll() on standard input, with
 * the timeout in milliseconds given as the argument (-1: none), and echo
 * each read back. The baseline beside zorvane in idle_cpu.py and
 * key_latency.py. A terminal is put in raw mode first, as the door puts
 * its own: otherwise the kernel echoes the key and this program never
 * wakes for it. */
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
    int timeout = argc > 1 ? atoi(argv[1]) : -1;
    char buf[4096];
    struct termios raw;
    if (tcgetattr(0, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(0, TCSANOW, &raw);
    }
    if (write(1, "ready\r\n", 7) < 0) return 1;
    for (;;) {
        struct pollfd p = {0, POLLIN, 0};
        int n = poll(&p, 1, timeout);
        if (n <= 0) continue;
        ssize_t got = read(0, buf, sizeof buf);
        if (got <= 0) return 0;
        if (write(1, buf, (size_t)got) < 0) return 0;
    }
}
