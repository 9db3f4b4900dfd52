// What seeding an unseeded visit's spins costs at every start: the
// kernel's pool, as the door asks it, beside std::random_device, which
// asks the processor (cpuid) first.
#include <benchmark/benchmark.h>
#include <sys/random.h>

#include <random>

namespace {

void kernelPool(benchmark::State& state) {
    for (auto _ : state) {
        uint32_t value = 0;
        benchmark::DoNotOptimize(::getrandom(&value, sizeof value, GRND_NONBLOCK));
        benchmark::DoNotOptimize(value);
    }
}

void randomDevice(benchmark::State& state) {
    for (auto _ : state) {
        std::random_device device;
        benchmark::DoNotOptimize(device());
    }
}

}  // namespace

BENCHMARK(kernelPool);
BENCHMARK(randomDevice);
