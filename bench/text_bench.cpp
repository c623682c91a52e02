// Text drawing speed: a 40-character string drawn through the framework's
// glyph-sheet engine against Allegro's own drawing of the source TrueType
// font at the same size. Needs a display (run under xvfb-run -a).
#include <benchmark/benchmark.h>

#include <allegro5/allegro_ttf.h>

#include <string>

#include "bench/font_bench_setup.h"
#include "q7f/text/font.h"
#include "q7f/text/text.h"

namespace {

constexpr const char *TEXT = "Marblo: collect the balls of your colour";  // 40 characters
constexpr int FONT_SIZE = 16;
constexpr int STRINGS_PER_FRAME = 50;
constexpr int WARM_UP_FRAMES = 100;

using font_bench::setup;

// One frame of STRINGS_PER_FRAME strings, then a flip so that the work is done.
template <typename Draw>
void frames(benchmark::State &state, Draw draw) {
  // The first frames fill the glyph caches and let the software renderer
  // compile its drawing paths; keep that out of the times.
  for (int frame = 0; frame < WARM_UP_FRAMES; frame++) {
    for (int i = 0; i < STRINGS_PER_FRAME; i++) draw(4.0f, 4.0f + static_cast<float>(i % 25) * 20.0f);
    al_flip_display();
  }
  for (auto _ : state) {
    al_clear_to_color(al_map_rgb(0, 0, 0));
    for (int i = 0; i < STRINGS_PER_FRAME; i++) draw(4.0f, 4.0f + static_cast<float>(i % 25) * 20.0f);
    al_flip_display();
  }
  state.counters["strings/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * STRINGS_PER_FRAME, benchmark::Counter::kIsRate);
}

void BM_FrameworkEngineText(benchmark::State &state) {
  if (!setup().ok) return state.SkipWithError("no display or font");
  const std::string definition =
      font_bench::write_definition("text.ini", static_cast<float>(state.range(0)), 1);
  Q7F_FONT *font = q7f_load_font(definition.c_str(), Q7F_FONT_TYPE_AUTO, FONT_SIZE, 0, false);
  if (!font || !font->data) return state.SkipWithError("font did not load");
  const ALLEGRO_COLOR color = al_map_rgb(250, 200, 40);
  frames(state, [&](float x, float y) { q7f_draw_text(font, color, x, y, 0, 0, TEXT); });
  q7f_destroy_font(font);
}
BENCHMARK(BM_FrameworkEngineText)->Arg(0)->Arg(1)->ArgName("outline")->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_AllegroTtfText(benchmark::State &state) {
  if (!setup().ok) return state.SkipWithError("no display or font");
  ALLEGRO_FONT *font = al_load_ttf_font((setup().folder + "/dot.ttf").c_str(), FONT_SIZE, 0);
  if (!font) return state.SkipWithError("font did not load");
  const ALLEGRO_COLOR color = al_map_rgb(250, 200, 40);
  frames(state, [&](float x, float y) { al_draw_text(font, color, x, y, 0, TEXT); });
  al_destroy_font(font);
}
BENCHMARK(BM_AllegroTtfText)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
