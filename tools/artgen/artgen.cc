// orvanto-artgen: draws Orvanto's splash picture and application icons with cairo and pango.
//
// Build and run from the repository root (writes into resources/):
//
// clang-format off
//   cmake -S tools/artgen -B /tmp/artgen && cmake --build /tmp/artgen && /tmp/artgen/orvanto-artgen resources/
// clang-format on
//
// Output, relative to the directory given on the command line:
//   splash.png                                  640 x 480 ARGB32 title card
//   icons/hicolor/<N>x<N>/apps/orvanto.png      N = 16, 32, 48, 128, 256
//   icons/hicolor/scalable/apps/orvanto.svg     vector version of the icon
//
// The drawing is fully deterministic: running the program twice produces identical files.
// Text uses the "P052" serif and "Nimbus Sans" families (Debian package fonts-urw-base35),
// with DejaVu as the fallback; regenerate on a machine that has the URW fonts installed.

#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Palette: deep teal ink on a pale cream-to-mint ground.

struct TRgb {
  double r, g, b;
};

constexpr TRgb Hex(uint32_t v) {
  return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}

constexpr TRgb kCream = Hex(0xFAF5E6);
constexpr TRgb kMint = Hex(0xD3EBE0);
constexpr TRgb kInk = Hex(0x123F46);
constexpr TRgb kInkDeep = Hex(0x0A272C);
constexpr TRgb kInkLight = Hex(0x24626A);
constexpr TRgb kTeal = Hex(0x2B7873);
constexpr TRgb kMuted = Hex(0x4F7573);
constexpr TRgb kBoard = Hex(0xFCFAF1);
constexpr TRgb kBoardNear = Hex(0xEEF5EE);
constexpr TRgb kBoardSide = Hex(0xB9D3C8);

constexpr double kPi = 3.14159265358979323846;

void SetRgb(cairo_t* cr, TRgb c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void AddStop(cairo_pattern_t* p, double offset, TRgb c, double alpha = 1.0) {
  cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, alpha);
}

TRgb Scale(TRgb c, double k) {
  return {std::clamp(c.r * k, 0.0, 1.0), std::clamp(c.g * k, 0.0, 1.0),
          std::clamp(c.b * k, 0.0, 1.0)};
}

// ---------------------------------------------------------------------------------------------
// Small helpers.

void Check(cairo_status_t status, const std::string& what) {
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "orvanto-artgen: %s: %s\n", what.c_str(), cairo_status_to_string(status));
    std::exit(1);
  }
}

void MakeDirs(const std::string& path) {
  std::string partial;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "orvanto-artgen: cannot create %s: %s\n", partial.c_str(),
                     std::strerror(errno));
        std::exit(1);
      }
    }
    if (i < path.size()) partial += path[i];
  }
}

// Writes an ARGB32 image as an 8-bit RGBA PNG. (cairo's own writer drops the alpha channel of
// fully opaque images; the splash picture is opaque but must keep it.)
void WritePng(cairo_surface_t* surface, const std::string& path) {
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const uint8_t* data = cairo_image_surface_get_data(surface);

  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      const uint32_t px = row[x];  // premultiplied, native endian
      const uint32_t a = px >> 24;
      uint8_t* out = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      for (int c = 0; c < 3; ++c) {
        const uint32_t v = (px >> (16 - 8 * c)) & 0xff;
        out[c] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (v * 255 + a / 2) / a));
      }
      out[3] = static_cast<uint8_t>(a);
    }
  }

  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "orvanto-artgen: cannot write %s: %s\n", path.c_str(),
                 std::strerror(errno));
    std::exit(1);
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    std::fprintf(stderr, "orvanto-artgen: libpng failed writing %s\n", path.c_str());
    std::exit(1);
  }
  png_init_io(png, f);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) png_write_row(png, &rgba[static_cast<size_t>(y) * w * 4]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) {
    std::fprintf(stderr, "orvanto-artgen: cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::printf("wrote %s\n", path.c_str());
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// Three passes of a box blur over every channel of an ARGB32 image (a close Gaussian).
void Blur(cairo_surface_t* surface, int radius) {
  if (radius <= 0) return;
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  const int window = 2 * radius + 1;
  std::vector<uint32_t> line(static_cast<size_t>(std::max(w, h)) * 4);

  auto blurLine = [&](uint8_t* start, int count, int step) {
    for (int i = 0; i < count; ++i)
      for (int c = 0; c < 4; ++c) line[static_cast<size_t>(i) * 4 + c] = start[i * step + c];
    for (int c = 0; c < 4; ++c) {
      uint32_t sum = 0;
      for (int i = -radius; i <= radius; ++i)
        if (i >= 0 && i < count) sum += line[static_cast<size_t>(i) * 4 + c];
      for (int i = 0; i < count; ++i) {
        start[i * step + c] = static_cast<uint8_t>((sum + window / 2) / window);
        const int out = i - radius;
        const int in = i + radius + 1;
        if (out >= 0) sum -= line[static_cast<size_t>(out) * 4 + c];
        if (in < count) sum += line[static_cast<size_t>(in) * 4 + c];
      }
    }
  };

  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) blurLine(data + y * stride, w, 4);
    for (int x = 0; x < w; ++x) blurLine(data + x * 4, h, stride);
  }
  cairo_surface_mark_dirty(surface);
}

// Paints a soft shadow of whatever `shape` fills, blurred by `radius` device pixels and moved
// by (dx, dy) device pixels. `shape` draws with the same user transform as `cr`.
template <class Shape>
void SoftShadow(cairo_t* cr, int width, int height, double dx, double dy, int radius, TRgb color,
                double alpha, Shape shape) {
  cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* lc = cairo_create(layer);
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  cairo_set_matrix(lc, &m);
  cairo_set_source_rgb(lc, 0, 0, 0);
  shape(lc);
  cairo_destroy(lc);
  Blur(layer, radius);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  SetRgb(cr, color, alpha);
  cairo_mask_surface(cr, layer, dx, dy);
  cairo_restore(cr);
  cairo_surface_destroy(layer);
}

// ---------------------------------------------------------------------------------------------
// Text (pango), laid out without hinting so that glyph positions do not depend on the
// machine's font settings.

struct TExt {
  PangoLayout* layout = nullptr;
  double inkX = 0, inkY = 0, inkW = 0, inkH = 0;  // relative to the layout origin
  double baseline = 0;                            // relative to the layout origin

  TExt(cairo_t* cr, const char* markup, const char* family, double px, PangoWeight weight,
       PangoStyle style, double letterSpacing) {
    layout = pango_cairo_create_layout(cr);
    PangoContext* ctx = pango_layout_get_context(layout);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(ctx, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(ctx, FALSE);
    pango_layout_context_changed(layout);

    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family);
    pango_font_description_set_absolute_size(desc, px * PANGO_SCALE);
    pango_font_description_set_weight(desc, weight);
    pango_font_description_set_style(desc, style);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);

    pango_layout_set_markup(layout, markup, -1);
    if (letterSpacing != 0) {
      PangoAttrList* attrs = pango_layout_get_attributes(layout);
      attrs = attrs ? pango_attr_list_copy(attrs) : pango_attr_list_new();
      pango_attr_list_insert(
          attrs, pango_attr_letter_spacing_new(static_cast<int>(letterSpacing * PANGO_SCALE)));
      pango_layout_set_attributes(layout, attrs);
      pango_attr_list_unref(attrs);
    }

    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    inkX = ink.x / double(PANGO_SCALE);
    inkY = ink.y / double(PANGO_SCALE);
    inkW = ink.width / double(PANGO_SCALE);
    inkH = ink.height / double(PANGO_SCALE);
    baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
  }
  ~TExt() { g_object_unref(layout); }
  TExt(const TExt&) = delete;
  TExt& operator=(const TExt&) = delete;

  // Layout origin that puts the ink's left edge at `x` and the baseline at `y`.
  double OriginForLeft(double x) const { return x - inkX; }
  double OriginForRight(double x) const { return x - inkX - inkW; }
  double OriginForCentre(double x) const { return x - inkX - inkW / 2; }
  double OriginForBaseline(double y) const { return y - baseline; }

  void Path(cairo_t* cr, double ox, double oy) const {
    cairo_move_to(cr, ox, oy);
    pango_cairo_layout_path(cr, layout);
  }
};

// ---------------------------------------------------------------------------------------------
// Perspective view of a board lying on the plane y = 0.
//
// Board coordinates: (bx, bz) with bx in [0, cols] from left to right and bz in [0, rows] from
// the far edge to the near edge; `h` is the height above the board surface.

struct TVec3 {
  double x, y, z;
};
TVec3 operator-(TVec3 a, TVec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
TVec3 operator+(TVec3 a, TVec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
TVec3 operator*(TVec3 a, double k) {
  return {a.x * k, a.y * k, a.z * k};
}
double Dot(TVec3 a, TVec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
TVec3 Cross(TVec3 a, TVec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
TVec3 Normalised(TVec3 a) {
  return a * (1.0 / std::sqrt(Dot(a, a)));
}

struct TPt {
  double x, y;
};

class TBoardView {
 public:
  TBoardView(int cols, int rows, double elevationDeg, double distance, double yawDeg)
      : cols_(cols), rows_(rows) {
    const double el = elevationDeg * kPi / 180;
    cosEl_ = std::cos(el);
    sinEl_ = std::sin(el);
    cosYaw_ = std::cos(yawDeg * kPi / 180);
    sinYaw_ = std::sin(yawDeg * kPi / 180);
    eye_ = {0, distance * sinEl_, -distance * cosEl_};
  }

  // Scales and moves the projection so that the given points fit the box (x0, y0)-(x1, y1),
  // centred horizontally and resting on the bottom edge.
  void Fit(const std::vector<TVec3>& pts, double x0, double y0, double x1, double y1) {
    scale_ = 1;
    offX_ = offY_ = 0;
    double minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
    for (const TVec3& p : pts) {
      const TPt s = Project(p);
      minx = std::min(minx, s.x);
      maxx = std::max(maxx, s.x);
      miny = std::min(miny, s.y);
      maxy = std::max(maxy, s.y);
    }
    scale_ = std::min((x1 - x0) / (maxx - minx), (y1 - y0) / (maxy - miny));
    offX_ = (x0 + x1) / 2 - scale_ * (minx + maxx) / 2;
    offY_ = y1 - scale_ * maxy;
  }

  TVec3 World(double bx, double bz, double h) const {
    const double x = bx - cols_ / 2.0;
    const double z = rows_ / 2.0 - bz;
    return {x * cosYaw_ + z * sinYaw_, h, -x * sinYaw_ + z * cosYaw_};
  }

  TPt Project(TVec3 p) const {
    const TVec3 v = p - eye_;
    const double xc = v.x;
    const double yc = v.y * cosEl_ + v.z * sinEl_;
    const double zc = -v.y * sinEl_ + v.z * cosEl_;
    return {offX_ + scale_ * xc / zc, offY_ - scale_ * yc / zc};
  }
  TPt At(double bx, double bz, double h = 0) const { return Project(World(bx, bz, h)); }

  TVec3 Eye() const { return eye_; }
  int Cols() const { return cols_; }
  int Rows() const { return rows_; }

 private:
  int cols_, rows_;
  double cosEl_, sinEl_, cosYaw_, sinYaw_;
  TVec3 eye_;
  double scale_ = 1, offX_ = 0, offY_ = 0;
};

void Polygon(cairo_t* cr, const TBoardView& v, const std::vector<TVec3>& pts) {
  cairo_new_sub_path(cr);
  for (size_t i = 0; i < pts.size(); ++i) {
    const TPt p = v.Project(pts[i]);
    if (i == 0)
      cairo_move_to(cr, p.x, p.y);
    else
      cairo_line_to(cr, p.x, p.y);
  }
  cairo_close_path(cr);
}

// Footprint quad of the box (bx0, bz0)-(bx1, bz1) at height h, in board order.
std::vector<TVec3> Quad(const TBoardView& v, double bx0, double bz0, double bx1, double bz1,
                        double h) {
  return {v.World(bx0, bz0, h), v.World(bx1, bz0, h), v.World(bx1, bz1, h), v.World(bx0, bz1, h)};
}

const TVec3 kLight = Normalised({-0.55, 1.0, 0.45});  // from the upper left, behind the board

// Draws the visible side faces of a box standing on the board (its top is drawn by the
// caller), shading each face by its angle to the light.
void BoxSides(cairo_t* cr, const TBoardView& v, double bx0, double bz0, double bx1, double bz1,
              double h0, double h1, TRgb base) {
  const std::vector<TVec3> top = Quad(v, bx0, bz0, bx1, bz1, h1);
  const std::vector<TVec3> bottom = Quad(v, bx0, bz0, bx1, bz1, h0);
  TVec3 centre{0, 0, 0};
  for (const TVec3& p : top) centre = centre + p * 0.125;
  for (const TVec3& p : bottom) centre = centre + p * 0.125;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const std::vector<TVec3> face = {top[i], top[j], bottom[j], bottom[i]};
    const TVec3 mid = (top[i] + top[j] + bottom[i] + bottom[j]) * 0.25;
    TVec3 n = Normalised(Cross(top[j] - top[i], bottom[i] - top[i]));
    if (Dot(n, mid - centre) < 0) n = n * -1;
    if (Dot(n, v.Eye() - mid) <= 0) continue;
    const double shade = 0.62 + 0.38 * std::max(0.0, Dot(n, kLight));
    Polygon(cr, v, face);
    SetRgb(cr, Scale(base, shade));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 0.6);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetRgb(cr, Scale(base, shade * 0.9), 0.8);
    cairo_stroke(cr);
  }
}

// ---------------------------------------------------------------------------------------------
// Splash picture.

constexpr int kSplashW = 640;
constexpr int kSplashH = 480;

// The program draws its version label at (444, 152), about 52 x 17 pixels, under the credit
// line. Everything here is laid out around that spot and leaves it plain.
constexpr double kCreditRight = 500;
constexpr double kCreditBaseline = 140;

struct TCell {
  int col, row;
};

void DrawBackground(cairo_t* cr) {
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, kSplashW, kSplashH);
  AddStop(g, 0.0, kCream);
  AddStop(g, 0.45, Hex(0xF1F4E6));
  AddStop(g, 1.0, kMint);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);

  // A soft glow behind the title and the board.
  cairo_pattern_t* glow = cairo_pattern_create_radial(320, 150, 10, 320, 150, 360);
  cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.55);
  cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
  cairo_set_source(cr, glow);
  cairo_paint(cr);
  cairo_pattern_destroy(glow);

  // Double rule frame.
  cairo_set_line_width(cr, 1);
  RoundedRect(cr, 10.5, 10.5, kSplashW - 21, kSplashH - 21, 7);
  SetRgb(cr, kTeal, 0.38);
  cairo_stroke(cr);
  RoundedRect(cr, 14.5, 14.5, kSplashW - 29, kSplashH - 29, 4);
  SetRgb(cr, kTeal, 0.16);
  cairo_stroke(cr);
}

void DrawTitle(cairo_t* cr) {
  // Title: sized so that it is centred and ends where the credit line ends.
  const char* kTitleFamily = "P052, DejaVu Serif";
  const double width = 2 * (kCreditRight - kSplashW / 2.0);
  double px;
  {
    TExt probe(cr, "Orvanto", kTitleFamily, 100, PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL, 1.5);
    px = 100 * width / probe.inkW;
  }
  TExt title(cr, "Orvanto", kTitleFamily, px, PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL, px * 0.015);
  const double tx = title.OriginForCentre(kSplashW / 2.0);
  const double baseline = 114;
  const double ty = title.OriginForBaseline(baseline);

  SoftShadow(cr, kSplashW, kSplashH, 0, 3, 3, kInkDeep, 0.28, [&](cairo_t* lc) {
    title.Path(lc, tx, ty);
    cairo_fill(lc);
  });
  title.Path(cr, tx, ty);
  cairo_pattern_t* g =
      cairo_pattern_create_linear(0, baseline + title.inkY - title.baseline, 0, baseline);
  AddStop(g, 0, kInkLight);
  AddStop(g, 1, kInkDeep);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);

  // Tagline above the title, between two short rules.
  TExt tag(cr, "AUTOMA CELLULARE DI CONWAY", "Nimbus Sans, DejaVu Sans", 10.5, PANGO_WEIGHT_BOLD,
           PANGO_STYLE_NORMAL, 3.2);
  const double tagBaseline = 36;
  const double tagX = tag.OriginForCentre(kSplashW / 2.0);
  SetRgb(cr, kTeal);
  cairo_move_to(cr, tagX, tag.OriginForBaseline(tagBaseline));
  pango_cairo_show_layout(cr, tag.layout);
  const double tagLeft = kSplashW / 2.0 - tag.inkW / 2;
  const double tagRight = kSplashW / 2.0 + tag.inkW / 2;
  const double ruleY = tagBaseline - 3.5;
  cairo_set_line_width(cr, 1);
  for (int side = -1; side <= 1; side += 2) {
    const double inner = side < 0 ? tagLeft - 16 : tagRight + 16;
    const double outer = inner + side * 46;
    cairo_pattern_t* rg = cairo_pattern_create_linear(inner, 0, outer, 0);
    AddStop(rg, 0, kTeal, 0.7);
    AddStop(rg, 1, kTeal, 0);
    cairo_set_source(cr, rg);
    cairo_move_to(cr, inner, ruleY + 0.5);
    cairo_line_to(cr, outer, ruleY + 0.5);
    cairo_stroke(cr);
    cairo_pattern_destroy(rg);
    // A small diamond next to the tagline.
    const double dx = side < 0 ? tagLeft - 9 : tagRight + 9;
    cairo_move_to(cr, dx, ruleY - 2.5);
    cairo_line_to(cr, dx + 2.5, ruleY + 0.5);
    cairo_line_to(cr, dx, ruleY + 3.5);
    cairo_line_to(cr, dx - 2.5, ruleY + 0.5);
    cairo_close_path(cr);
    SetRgb(cr, kTeal, 0.85);
    cairo_fill(cr);
  }

  // Credit line, right-aligned under the end of the title; the version label goes below it.
  TExt credit(cr, "un programma di Officina Orvanto", "P052, DejaVu Serif", 17, PANGO_WEIGHT_NORMAL,
              PANGO_STYLE_ITALIC, 0.2);
  SetRgb(cr, kMuted);
  cairo_move_to(cr, credit.OriginForRight(kCreditRight), credit.OriginForBaseline(kCreditBaseline));
  pango_cairo_show_layout(cr, credit.layout);
}

void DrawBoard(cairo_t* cr) {
  const int cols = 14, rows = 10;
  const double thickness = 0.6;
  TBoardView v(cols, rows, 46, 14, 0);
  std::vector<TVec3> corners;
  for (double h : {0.0, -thickness})
    for (const TVec3& p : Quad(v, 0, 0, cols, rows, h)) corners.push_back(p);
  v.Fit(corners, 64, 196, kSplashW - 64, 420);

  const std::vector<TVec3> top = Quad(v, 0, 0, cols, rows, 0);
  const std::vector<TVec3> bottom = Quad(v, 0, 0, cols, rows, -thickness);

  // Shadows of the board on the backdrop: a wide soft one and a tight contact one.
  SoftShadow(cr, kSplashW, kSplashH, 0, 10, 12, kInkDeep, 0.30, [&](cairo_t* lc) {
    Polygon(lc, v, bottom);
    cairo_fill(lc);
  });
  SoftShadow(cr, kSplashW, kSplashH, 0, 2, 2, kInkDeep, 0.35, [&](cairo_t* lc) {
    Polygon(lc, v, bottom);
    cairo_fill(lc);
  });

  BoxSides(cr, v, 0, 0, cols, rows, -thickness, 0, kBoardSide);

  // Board surface, lighter towards the far edge.
  const TPt farMid = v.At(cols / 2.0, 0);
  const TPt nearMid = v.At(cols / 2.0, rows);
  Polygon(cr, v, top);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, farMid.y, 0, nearMid.y);
  AddStop(g, 0, kBoard);
  AddStop(g, 1, kBoardNear);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);

  // Grid lines, fading with distance.
  cairo_save(cr);
  Polygon(cr, v, top);
  cairo_clip(cr);
  cairo_set_line_width(cr, 0.9);
  for (int i = 1; i < cols; ++i) {
    const TPt a = v.At(i, 0), b = v.At(i, rows);
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
  }
  for (int j = 1; j < rows; ++j) {
    const TPt a = v.At(0, j), b = v.At(cols, j);
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
  }
  cairo_pattern_t* lg = cairo_pattern_create_linear(0, farMid.y, 0, nearMid.y);
  AddStop(lg, 0, kTeal, 0.16);
  AddStop(lg, 1, kTeal, 0.42);
  cairo_set_source(cr, lg);
  cairo_stroke(cr);
  cairo_pattern_destroy(lg);

  // Cells of earlier generations, as faint prints on the board: the glider's trail and the
  // other phase of the blinker.
  const std::vector<TCell> glider = {{4, 4}, {5, 5}, {3, 6}, {4, 6}, {5, 6}};
  const std::vector<TCell> blinker = {{8, 5}, {9, 5}, {10, 5}};
  const std::vector<TCell> blinkerOther = {{9, 4}, {9, 6}};
  auto in = [](const std::vector<TCell>& cells, int c, int r) {
    return std::any_of(cells.begin(), cells.end(),
                       [&](const TCell& k) { return k.col == c && k.row == r; });
  };
  const double inset = 0.13;
  auto print = [&](int c, int r, double alpha) {
    Polygon(cr, v, Quad(v, c + inset, r + inset, c + 1 - inset, r + 1 - inset, 0));
    SetRgb(cr, kTeal, alpha);
    cairo_fill(cr);
  };
  // A glider moves one cell diagonally every four generations.
  auto shifted = [&](int back) {
    std::vector<TCell> cells;
    for (const TCell& k : glider) cells.push_back({k.col - back, k.row - back});
    return cells;
  };
  const std::vector<TCell> trail1 = shifted(1), trail2 = shifted(2);
  for (const TCell& k : trail2)
    if (!in(glider, k.col, k.row) && !in(trail1, k.col, k.row)) print(k.col, k.row, 0.08);
  for (const TCell& k : trail1)
    if (!in(glider, k.col, k.row)) print(k.col, k.row, 0.18);
  for (const TCell& k : blinkerOther) print(k.col, k.row, 0.16);

  // Live cells as small ink blocks: soft shadows first, then the blocks from far to near.
  std::vector<TCell> live = glider;
  live.insert(live.end(), blinker.begin(), blinker.end());
  const double height = 0.42;
  SoftShadow(cr, kSplashW, kSplashH, 0, 0, 2, kInkDeep, 0.30, [&](cairo_t* lc) {
    const double sx = -kLight.x / kLight.y * height, sz = kLight.z / kLight.y * height;
    for (const TCell& k : live) {
      const double x0 = k.col + inset, x1 = k.col + 1 - inset;
      const double z0 = k.row + inset, z1 = k.row + 1 - inset;
      Polygon(lc, v, Quad(v, x0, z0, x1, z1, 0));
      Polygon(lc, v, Quad(v, x0 + sx, z0 + sz, x1 + sx, z1 + sz, 0));
      cairo_fill(lc);
      // The stretch between the footprint and its displaced copy.
      cairo_move_to(lc, v.At(x0, z0).x, v.At(x0, z0).y);
      for (const TPt p : {v.At(x1, z0), v.At(x1 + sx, z0 + sz), v.At(x1 + sx, z1 + sz),
                          v.At(x0 + sx, z1 + sz), v.At(x0, z1)})
        cairo_line_to(lc, p.x, p.y);
      cairo_close_path(lc);
      cairo_fill(lc);
    }
  });
  cairo_restore(cr);

  // Far rows first; within a row, the blocks furthest from the middle first.
  std::sort(live.begin(), live.end(), [cols](const TCell& a, const TCell& b) {
    if (a.row != b.row) return a.row < b.row;
    return std::abs(a.col * 2 + 1 - cols) > std::abs(b.col * 2 + 1 - cols);
  });
  for (const TCell& k : live) {
    const double x0 = k.col + inset, x1 = k.col + 1 - inset;
    const double z0 = k.row + inset, z1 = k.row + 1 - inset;
    BoxSides(cr, v, x0, z0, x1, z1, 0, height, kInk);
    const std::vector<TVec3> cap = Quad(v, x0, z0, x1, z1, height);
    const TPt a = v.At(x0, z0, height), b = v.At(x0, z1, height);
    Polygon(cr, v, cap);
    cairo_pattern_t* cg = cairo_pattern_create_linear(0, a.y, 0, b.y);
    AddStop(cg, 0, kInkLight);
    AddStop(cg, 1, kInk);
    cairo_set_source(cr, cg);
    cairo_fill(cr);
    cairo_pattern_destroy(cg);
    // Catch-light on the far and left edges of the top.
    const TPt c = v.At(x1, z0, height);
    cairo_move_to(cr, b.x, b.y);
    cairo_line_to(cr, a.x, a.y);
    cairo_line_to(cr, c.x, c.y);
    cairo_set_line_width(cr, 0.8);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_stroke(cr);
  }

  // Edges of the board surface: a light bevel along the near edge, a fine rim all round.
  Polygon(cr, v, top);
  cairo_set_line_width(cr, 1);
  SetRgb(cr, kTeal, 0.45);
  cairo_stroke(cr);
  const TPt n0 = v.At(0, rows), n1 = v.At(cols, rows);
  cairo_move_to(cr, n0.x + 1, n0.y + 0.8);
  cairo_line_to(cr, n1.x - 1, n1.y + 0.8);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
  cairo_stroke(cr);
}

void DrawContact(cairo_t* cr) {
  TExt contact(cr, "Informazioni e aggiornamenti: <b>www.orvanto.example</b>",
               "Nimbus Sans, DejaVu Sans", 12, PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL, 0.3);
  SetRgb(cr, kMuted);
  cairo_move_to(cr, contact.OriginForCentre(kSplashW / 2.0), contact.OriginForBaseline(452));
  pango_cairo_show_layout(cr, contact.layout);
}

void WriteSplash(const std::string& dir) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSplashW, kSplashH);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
  DrawBackground(cr);
  DrawTitle(cr);
  DrawBoard(cr);
  DrawContact(cr);
  Check(cairo_status(cr), "splash");
  cairo_destroy(cr);
  WritePng(s, dir + "/splash.png");
  cairo_surface_destroy(s);
}

// ---------------------------------------------------------------------------------------------
// Application icon: a rounded pale tile, a board grid and a glider in ink. Every size has its
// own geometry so that lines and cells fall on whole pixels.

struct TIconGeometry {
  int size;
  double inset;      // margin around the tile (room for the shadow)
  double radius;     // tile corner radius
  double border;     // width of the tile outline
  double pitch;      // grid pitch
  double line;       // grid line width (0: no grid)
  double gap;        // space between a grid line and a cell
  double cellRound;  // cell corner radius
  int shadowBlur;    // 0: no shadow
  double shadowDy;
  bool detailed;  // bevels and gradients on the cells
};

constexpr std::array<TIconGeometry, 5> kIcons = {{
    {16, 0, 3, 1, 4, 0, 0, 0, 0, 0, false},
    {32, 1, 6, 1, 8, 1, 1, 0.5, 1, 0.6, false},
    {48, 2, 9, 1, 12, 1, 1, 1, 2, 1, true},
    {128, 6, 26, 1.5, 20, 1, 2, 2.5, 4, 2.5, true},
    {256, 12, 52, 3, 40, 2, 3, 5, 8, 4, true},
}};

void DrawIcon(cairo_t* cr, const TIconGeometry& g, bool vector) {
  const double s = g.size;
  const double t0 = g.inset, t1 = s - g.inset;
  const double tileH = t1 - t0 - (g.shadowBlur > 0 ? g.shadowDy : 0);
  auto tile = [&](cairo_t* c, double grow) {
    RoundedRect(c, t0 - grow, t0 - grow, t1 - t0 + 2 * grow, tileH + 2 * grow, g.radius + grow);
  };

  // Shadow.
  if (g.shadowBlur > 0) {
    if (vector) {
      for (int i = 4; i >= 1; --i) {
        cairo_save(cr);
        cairo_translate(cr, 0, g.shadowDy * i / 4.0);
        tile(cr, i * 0.6);
        SetRgb(cr, kInkDeep, 0.06);
        cairo_fill(cr);
        cairo_restore(cr);
      }
    } else {
      SoftShadow(cr, g.size, g.size, 0, g.shadowDy, g.shadowBlur / 2, kInkDeep, 0.40,
                 [&](cairo_t* lc) {
                   tile(lc, 0);
                   cairo_fill(lc);
                 });
    }
  }

  // Tile.
  tile(cr, 0);
  cairo_pattern_t* bg = cairo_pattern_create_linear(t0, t0, t1, t0 + tileH);
  AddStop(bg, 0, Hex(0xFDF9EC));
  AddStop(bg, 0.5, Hex(0xEFF5E7));
  AddStop(bg, 1, Hex(0xC6E4D7));
  cairo_set_source(cr, bg);
  cairo_fill(cr);
  cairo_pattern_destroy(bg);

  // Grid, clipped to the tile. Odd line widths sit on pixel centres; the whole drawing leans
  // half a pixel up and left, which balances the glider's weight towards the lower right.
  const double c = s / 2;
  const double offset = std::fmod(g.line > 0 ? g.line : 1, 2) == 1 ? -0.5 : 0;
  const double first = c - 1.5 * g.pitch + offset;  // left/top line of the glider's 3 x 3
  if (g.line > 0) {
    cairo_save(cr);
    tile(cr, -g.border);
    cairo_clip(cr);
    for (int k = -3; k <= 6; ++k) {
      const double p = first + k * g.pitch;
      if (p <= t0 || p >= t1) continue;
      cairo_move_to(cr, p, 0);
      cairo_line_to(cr, p, s);
      cairo_move_to(cr, 0, p);
      cairo_line_to(cr, s, p);
    }
    cairo_set_line_width(cr, g.line);
    SetRgb(cr, kTeal, g.size <= 32 ? 0.30 : 0.38);
    cairo_stroke(cr);
    cairo_restore(cr);
  }

  // Glider, heading down and to the right.
  const int glider[5][2] = {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
  const double halfLine = (g.line > 0 ? g.line : 1) / 2;
  for (const auto& cell : glider) {
    const double x = first + cell[0] * g.pitch + halfLine + g.gap;
    const double y = first + cell[1] * g.pitch + halfLine + g.gap;
    const double w = g.pitch - 2 * halfLine - 2 * g.gap;
    if (g.detailed) {
      // Drop shadow, body, then a light top edge and a dark bottom edge.
      RoundedRect(cr, x, y + w * 0.08, w, w, g.cellRound);
      SetRgb(cr, kInkDeep, 0.25);
      cairo_fill(cr);
      RoundedRect(cr, x, y, w, w, g.cellRound);
      cairo_pattern_t* cg = cairo_pattern_create_linear(x, y, x, y + w);
      AddStop(cg, 0, kInkLight);
      AddStop(cg, 1, kInkDeep);
      cairo_set_source(cr, cg);
      cairo_fill(cr);
      cairo_pattern_destroy(cg);
      if (g.size >= 128) {
        const double lw = g.size / 128.0;
        RoundedRect(cr, x + lw / 2, y + lw / 2, w - lw, w - lw, g.cellRound - lw / 2);
        cairo_pattern_t* hg = cairo_pattern_create_linear(x, y, x, y + w);
        cairo_pattern_add_color_stop_rgba(hg, 0, 1, 1, 1, 0.45);
        cairo_pattern_add_color_stop_rgba(hg, 0.5, 1, 1, 1, 0.0);
        cairo_set_source(cr, hg);
        cairo_set_line_width(cr, lw);
        cairo_stroke(cr);
        cairo_pattern_destroy(hg);
      }
    } else {
      RoundedRect(cr, x, y, w, w, g.cellRound);
      SetRgb(cr, kInk);
      cairo_fill(cr);
    }
  }

  // Outline, with a light inner rim on the larger sizes.
  cairo_set_line_width(cr, g.border);
  tile(cr, -g.border / 2);
  SetRgb(cr, kInk, g.size <= 32 ? 0.75 : 0.6);
  cairo_stroke(cr);
  if (g.size >= 48) {
    const double lw = std::max(1.0, g.size / 128.0);
    cairo_set_line_width(cr, lw);
    tile(cr, -g.border - lw / 2);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    cairo_stroke(cr);
  }
}

void WriteIcons(const std::string& dir) {
  for (const TIconGeometry& g : kIcons) {
    const std::string sub =
        dir + "/icons/hicolor/" + std::to_string(g.size) + "x" + std::to_string(g.size) + "/apps";
    MakeDirs(sub);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, g.size, g.size);
    cairo_t* cr = cairo_create(s);
    DrawIcon(cr, g, false);
    Check(cairo_status(cr), "icon");
    cairo_destroy(cr);
    WritePng(s, sub + "/orvanto.png");
    cairo_surface_destroy(s);
  }

  const std::string sub = dir + "/icons/hicolor/scalable/apps";
  MakeDirs(sub);
  const std::string path = sub + "/orvanto.svg";
  const TIconGeometry& big = kIcons.back();
  cairo_surface_t* s = cairo_svg_surface_create(path.c_str(), big.size, big.size);
  cairo_svg_surface_restrict_to_version(s, CAIRO_SVG_VERSION_1_1);
  cairo_svg_surface_set_document_unit(s, CAIRO_SVG_UNIT_PX);
  cairo_t* cr = cairo_create(s);
  DrawIcon(cr, big, true);
  Check(cairo_status(cr), "svg icon");
  cairo_destroy(cr);
  cairo_surface_finish(s);
  Check(cairo_surface_status(s), path);
  cairo_surface_destroy(s);
  std::printf("wrote %s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-DIR   (normally: resources/)\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  MakeDirs(dir);
  WriteSplash(dir);
  WriteIcons(dir);
  return 0;
}
