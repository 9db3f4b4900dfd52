/* A door that does no work: it replays, one step per key, the bytes a real
 * zorvane visit sent (recorded by load_test.py), so the same clients read
 * the same screens. The echo baseline beside zorvane in load_test.py.
 *
 *     echo_door TRANSCRIPT
 *
 * TRANSCRIPT holds the steps one after another, each as a 4-byte
 * little-endian length and the bytes. Step 0 goes out at once; each key
 * byte read (telnet commands, NUL and LF are no keys) sends the next. */
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

static char *load(const char *path, size_t *size) {
    int fd = open(path, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return NULL;
    char *data = malloc((size_t)st.st_size);
    ssize_t got = data ? read(fd, data, (size_t)st.st_size) : -1;
    close(fd);
    if (got != st.st_size) return NULL;
    *size = (size_t)st.st_size;
    return data;
}

static int send_all(const char *p, size_t n) {
    while (n > 0) {
        ssize_t w = write(1, p, n);
        if (w <= 0) return 0;
        p += w;
        n -= (size_t)w;
    }
    return 1;
}

int main(int argc, char **argv) {
    size_t size = 0, pos = 0;
    char *data = argc > 1 ? load(argv[1], &size) : NULL;
    if (data == NULL) return 2;
    int one = 1;
    setsockopt(1, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int pending = 1, telnet = 0;
    char buf[4096];
    for (;;) {
        while (pending > 0) {
            if (pos + 4 > size) return 0;
            uint32_t n;
            memcpy(&n, data + pos, 4);
            if (!send_all(data + pos + 4, n)) return 0;
            pos += 4 + n;
            --pending;
        }
        if (pos >= size) return 0; /* the visit's last screen: hang up */
        ssize_t got = read(0, buf, sizeof buf);
        if (got <= 0) return 0;
        for (ssize_t i = 0; i < got; ++i) {
            unsigned char c = (unsigned char)buf[i];
            if (telnet > 0) { /* IAC, then a verb and an option */
                telnet = (telnet == 1 && c >= 0xFB && c <= 0xFE) ? 2 : 0;
                continue;
            }
            if (c == 0xFF) telnet = 1;
            else if (c != 0 && c != '\n') ++pending;
        }
    }
}
