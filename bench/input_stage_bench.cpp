// What a key costs the door when a flood has filled its input buffer: each
// key taken from a full 64 KB buffer, beside the same keys taken from a
// buffer that never holds more than one read's worth.
#include <benchmark/benchmark.h>

#include <string>

#include "visit/input_stage.h"

namespace {

using zorvane::door::InputStage;
using zorvane::door::InputStep;

// Feeds bytes keys in reads of chunk and takes every one, as the door's
// polls do; the state is counted as items.
void takeAll(benchmark::State& state) {
    const std::size_t total = InputStage::kMaxBuffered;
    const std::size_t chunk = static_cast<std::size_t>(state.range(0));
    std::string keys;
    while (keys.size() < total) keys += "H\r";
    for (auto _ : state) {
        InputStage input;
        std::size_t fed = 0, taken = 0;
        while (taken < total) {
            if (fed < total && input.buffered() < chunk) {
                input.feed(std::string_view(keys).substr(fed, chunk));
                fed += chunk;
            }
            const InputStep step = input.next(0, true);
            taken += step.kind == InputStep::Byte;
        }
        benchmark::DoNotOptimize(taken);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * total));
}

}  // namespace

// 64 KB at once (a flood the door is behind on), against 64 bytes a read.
BENCHMARK(takeAll)->Arg(InputStage::kMaxBuffered)->Arg(64);
