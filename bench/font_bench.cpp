// Font generation speed: loading a font definition file renders its whole
// glyph sheet; timed for four sizes at size multipliers 1 and 3. Needs a
// display (run under xvfb-run -a).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/font_bench_setup.h"
#include "q7f/text/font.h"

namespace {

constexpr float OUTLINE = 1.0f;

using font_bench::setup;

// Arguments: font size, size multiplier.
void BM_LoadFontDefinition(benchmark::State &state) {
  if (!setup().ok) return state.SkipWithError("no display or font");
  const int size = static_cast<int>(state.range(0));
  const int multiplier = static_cast<int>(state.range(1));
  const std::string path =
      font_bench::write_definition("font_x" + std::to_string(multiplier) + ".ini", OUTLINE, multiplier);
  int sheet = 0;
  for (auto _ : state) {
    Q7F_FONT *font = q7f_load_font(path.c_str(), Q7F_FONT_TYPE_AUTO, size, 0, false);
    if (!font || !font->data) return state.SkipWithError("font did not load");
    sheet = al_get_bitmap_width(static_cast<Q7F_GENERATED_FONT *>(font->data)->sheet);
    q7f_destroy_font(font);
  }
  state.counters["sheet"] = sheet;
}
BENCHMARK(BM_LoadFontDefinition)
    ->ArgNames({"size", "multiplier"})
    ->ArgsProduct({{8, 14, 16, 32}, {1, 3}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
