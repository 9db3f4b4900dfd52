/* Another program on the machine that locks: takes and lets go of an flock
 * on a file of its own, over and over for the seconds given, and prints
 * the p50, p99 and max of one take in microseconds. The door must not slow
 * it, however many doors hold their locks. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

static double nowUs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

static int cmp(const void *a, const void *b) {
    double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    double seconds = atof(argv[2]);
    int fd = open(argv[1], O_RDWR | O_CREAT, 0600);
    if (fd < 0) return 1;
    size_t cap = 1 << 20, n = 0;
    double *t = malloc(cap * sizeof *t);
    double end = nowUs() + seconds * 1e6;
    while (n < cap) {
        double t0 = nowUs();
        if (t0 > end) break;
        flock(fd, LOCK_EX);
        t[n++] = nowUs() - t0;
        flock(fd, LOCK_UN);
        usleep(200);
    }
    qsort(t, n, sizeof *t, cmp);
    printf("%zu %.2f %.2f %.2f\n", n, t[n / 2], t[n * 99 / 100], t[n - 1]);
    return 0;
}
