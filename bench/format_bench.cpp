/*
 * Times formatNumber over a fixed list of floats and formatMasked over one mask with two items,
 * without a console or a game.
 */
#include <benchmark/benchmark.h>

#include "console/number_format.h"

namespace {

void formatNumbers(benchmark::State& state) {
    const float values[] = {17.0f, 2000.0f, -3.5f, 0.7055475f, 1234.5678f, 12345678.0f, 0.05f};
    for (auto _ : state)
        for (float v : values)
            benchmark::DoNotOptimize(quirdal::formatNumber(v));
    // Seven is the length of values, so the rate counts single numbers.
    state.SetItemsProcessed(state.iterations() * 7);
}
BENCHMARK(formatNumbers);

void formatMasks(benchmark::State& state) {
    const std::vector<quirdal::FormatItem> items{4.25f, 7.5f};
    for (auto _ : state)
        benchmark::DoNotOptimize(quirdal::formatMasked("     ##.## , ##.##  ", items));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(formatMasks);

}  // namespace
