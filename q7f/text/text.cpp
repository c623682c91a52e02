// Text drawing and multi-line layout through a font handle's current engine.
// Builds on the font engines and Allegro's deferred bitmap drawing.
#include "q7f/text/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "q7f/core/raii.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr int FORMAT_BUFFER_SIZE = 1024;
constexpr int MAX_LINE_LENGTH = Q7F_TEXT_LINE_SIZE - 1;
constexpr int NO_SPACE = -1;

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

bool usable(const Q7F_FONT *font) { return font && font->engine; }

// The data the font's engine works on. While a threaded load runs, the
// handle shows the placeholder engine and the worker may be writing the data
// field, so it is not read at all then.
void *engine_data(const Q7F_FONT *font) {
  return font->engine == &font_engine[Q7F_FONT_TYPE_NONE] ? nullptr : font->data;
}

// Formats into a fixed buffer (cut, always terminated) and draws at scale 1.
void draw_formatted(Q7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, float width, float tab,
                    int flags, const char *format, va_list args) {
  if (!format) return;
  char text[FORMAT_BUFFER_SIZE];
  std::vsnprintf(text, sizeof text, format, args);
  q7f_draw_scaled_multiline_text(font, color, x, y, z, 1.0f, width, tab, flags, text);
}

// How many of the first length bytes hold whole UTF-8 characters: the last
// character is left out when its bytes are not all there.
int whole_characters(const char *text, int length) {
  int lead = length - 1;
  while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) lead--;
  const auto byte = static_cast<unsigned char>(text[lead]);
  int size = 1;
  if ((byte & 0xE0) == 0xC0) size = 2;
  if ((byte & 0xF0) == 0xE0) size = 3;
  if ((byte & 0xF8) == 0xF0) size = 4;
  return lead > 0 && lead + size > length ? lead : length;
}

// Fills a line store while walking a text: the working line, where its last
// space is, and the width still available.
class LineBreaker {
 public:
  LineBreaker(Q7F_TEXT_LINE_DATA *store, float width) : store_(store), width_(width), limit_(width) {}

  bool full() const { return store_->lines >= Q7F_TEXT_MAX_LINES; }

  // Takes the byte at text[i]; returns the index of the next byte to take.
  size_t take(const char *text, size_t i) {
    const char c = text[i];
    buffer_[length_++] = c;
    buffer_[length_] = 0;
    if (c == ' ') last_space_ = length_ - 1;
    if (c == '\n') {
      finish_line(length_);
      return i + 1;
    }
    const bool at_capacity = length_ == MAX_LINE_LENGTH;
    if (!at_capacity && measure() <= limit_) return i + 1;
    if (last_space_ == NO_SPACE) {
      // A word wider than the line stays whole on a line of its own; only
      // the store's line length cuts it, and the rest goes on the next line.
      // The cut falls between characters, so a character the store cannot
      // hold whole starts the next line.
      if (at_capacity) {
        const int cut = whole_characters(buffer_, length_);
        const size_t carried = static_cast<size_t>(length_ - cut);
        finish_line(cut);
        return i + 1 - carried;
      }
      return i + 1;
    }
    // Break at the last space: it is dropped and what followed it is laid
    // out again on the next line. The restart lies after the start of this
    // line, so the walk always moves on.
    const size_t restart = i - static_cast<size_t>(length_ - 1 - last_space_) + 1;
    finish_line(last_space_);
    return restart;
  }

  void finish() { store(length_); }

 private:
  float measure() const {
    Q7F_FONT *font = store_->font;
    return usable(font) ? static_cast<float>(font->engine->get_text_width(engine_data(font), buffer_)) : 0.0f;
  }

  void store(int length) {
    if (full()) return;
    std::memcpy(store_->line[store_->lines], buffer_, static_cast<size_t>(length));
    store_->line[store_->lines][length] = 0;
    store_->lines++;
  }

  void finish_line(int length) {
    store(length);
    length_ = 0;
    buffer_[0] = 0;
    last_space_ = NO_SPACE;
    limit_ = width_ - store_->tab;
  }

  Q7F_TEXT_LINE_DATA *store_;
  float width_;
  float limit_;
  char buffer_[Q7F_TEXT_LINE_SIZE] = {};
  int length_ = 0;
  int last_space_ = NO_SPACE;
};

}  // namespace

// ---------------------------------------------------------------- public functions

float q7f_get_text_width(Q7F_FONT *font, const char *text) {
  if (!usable(font) || !text) return 0.0f;
  return static_cast<float>(font->engine->get_text_width(engine_data(font), text));
}

float q7f_get_font_line_height(Q7F_FONT *font) {
  if (!usable(font)) return 0.0f;
  return static_cast<float>(font->engine->get_font_height(engine_data(font)));
}

int q7f_get_glyph_advance(Q7F_FONT *font, int codepoint1, int codepoint2) {
  if (!usable(font)) return 0;
  return font->engine->get_glyph_advance(engine_data(font), codepoint1, codepoint2);
}

void q7f_draw_glyph(Q7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, int codepoint) {
  if (usable(font)) font->engine->draw_glyph(engine_data(font), color, x, y, z, codepoint);
}

void q7f_draw_scaled_multiline_text(Q7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, float scale,
                                    float width, float tab, int flags, const char *text) {
  if (!usable(font) || !text || !*text) return;
  Q7fBitmapHold held(true);
  if (width > 0.0f) {
    Q7F_TEXT_LINE_DATA store;
    q7f_create_text_line_data(&store, font, width, tab, text);
    q7f_draw_text_lines(&store, color, x, y, z);
    return;
  }
  font->engine->draw_text(engine_data(font), color, x, y, z, scale, flags, text);
}

void q7f_draw_text(Q7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, int flags, const char *text) {
  q7f_draw_scaled_multiline_text(font, color, x, y, z, 1.0f, 0.0f, 0.0f, flags, text);
}

void q7f_draw_scaled_text(Q7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, float scale, int flags,
                          const char *text) {
  q7f_draw_scaled_multiline_text(font, color, x, y, z, scale, 0.0f, 0.0f, flags, text);
}

void q7f_draw_textf(Q7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, int flags, const char *format,
                    ...) {
  va_list args;
  va_start(args, format);
  draw_formatted(font, color, x, y, z, 0.0f, 0.0f, flags, format, args);
  va_end(args);
}

void q7f_draw_multiline_text(Q7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, float width,
                             float tab, int flags, const char *text) {
  q7f_draw_scaled_multiline_text(font, color, x, y, z, 1.0f, width, tab, flags, text);
}

void q7f_draw_multiline_textf(Q7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, float width,
                              float tab, int flags, const char *format, ...) {
  va_list args;
  va_start(args, format);
  draw_formatted(font, color, x, y, z, width, tab, flags, format, args);
  va_end(args);
}

void q7f_create_text_line_data(Q7F_TEXT_LINE_DATA *lines, Q7F_FONT *font, float width, float tab,
                               const char *text) {
  if (!lines) return;
  lines->font = font;
  lines->tab = tab;
  lines->lines = 0;
  lines->line[0][0] = 0;
  if (!text || !*text) return;
  LineBreaker breaker(lines, width);
  size_t i = 0;
  while (text[i] && !breaker.full()) i = breaker.take(text, i);
  breaker.finish();
}

void q7f_draw_text_lines(Q7F_TEXT_LINE_DATA *lines, ALLEGRO_COLOR color, float x, float y, float z) {
  if (!lines || !usable(lines->font)) return;
  const int count = lines->lines < Q7F_TEXT_MAX_LINES ? lines->lines : Q7F_TEXT_MAX_LINES;
  for (int i = 0; i < count; i++) {
    // The stored newline is not drawn: Allegro's fonts would show it as a box.
    char line[Q7F_TEXT_LINE_SIZE];
    size_t length = strnlen(lines->line[i], MAX_LINE_LENGTH);
    if (length > 0 && lines->line[i][length - 1] == '\n') length--;
    std::memcpy(line, lines->line[i], length);
    line[length] = 0;
    q7f_draw_scaled_multiline_text(lines->font, color, i == 0 ? x : x + lines->tab, y, z, 1.0f, 0.0f, 0.0f, 0,
                                   line);
    y += q7f_get_font_line_height(lines->font);
  }
}
