// The naive floor: the demo's main window and its warning dialog painted
// with SDL2, Cairo and Pango directly, one thread, every frame the whole
// window from scratch. No retained layer, no caches beyond the text
// layouts, no dirty areas: what a plain program on the same stack costs.
// scripts/measure.sh --side-by-side runs it beside DemoLumoraProbe.
//
// It speaks the probe's protocol: on stdout, once, "first-frame EPOCH-NS
// cpu-us US main EPOCH-NS"; on stderr, every presented frame,
// "frame SECONDS RUNNING". A click on the first button opens the dialog
// (0.5 s), a click on its button closes it (0.5 s); SIGTERM ends it.
#include <SDL.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Wall-clock time in nanoseconds since the epoch, used only for the two timestamps on the stdout
// line.
long long EpochNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// CPU time of the whole process, user plus system, in microseconds; seconds and microseconds are
// summed separately, so a microsecond total above a million needs no carry.
long long CpuUs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
         usage.ru_stime.tv_usec;
}

// Monotonic seconds from SDL's performance counter; the dialog's timeline and the frame pacing in
// main both read this clock.
double Now() {
  return static_cast<double>(SDL_GetPerformanceCounter()) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

constexpr int kWidth = 343, kHeight = 552;
// A Pango family list, tried in order.
constexpr const char* kFamily = "Open Sans, Noto Sans, Segoe UI, DejaVu Sans";
// The warning icon's outline (SVG path data, 960 units square, y up to 0).
constexpr const char* kWarningIcon =
    "m40-120 440-760 440 760H40Zm138-80h604L480-720 178-200Zm302-40q17 0 28.5-11.5T520-280q0-17-11.5-"
    "28.5T480-320q-17 0-28.5 11.5T440-280q0 17 11.5 28.5T480-240Zm-40-120h80v-200h-80v200Zm40-100Z";

void Source(cairo_t* cr, unsigned AColor, double AOpacity = 1) {
  cairo_set_source_rgba(cr, ((AColor >> 16) & 0xFF) / 255.0, ((AColor >> 8) & 0xFF) / 255.0,
                        (AColor & 0xFF) / 255.0, ((AColor >> 24) & 0xFF) / 255.0 * AOpacity);
}

// Four quarter arcs run clockwise from the top-right corner; the new sub-path keeps the rectangle
// from joining the current point, and r must not exceed half of w or h.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The commands the icon uses (M L H V Q T Z, either case), into Cairo's
// path, then bounds-to-rectangle mapped by the caller.
void SvgPath(cairo_t* cr, const char* d) {
  // x,y is the current point, sx,sy the start of the sub-path for Z, and qx,qy the last quadratic
  // control point, which T reflects.
  double x = 0, y = 0, sx = 0, sy = 0, qx = 0, qy = 0;
  char cmd = 0, last = 0;
  // Reads one number and skips the commas and spaces after it; if strtod parses nothing, d does
  // not move.
  auto number = [&d]() {
    char* end = nullptr;
    const double v = std::strtod(d, &end);
    d = end;
    while (*d == ',' || *d == ' ') ++d;
    return v;
  };
  // Turns a quadratic into Cairo's cubic by placing each cubic control two thirds of the way from
  // an end toward the quadratic control: from (0,0) through (3,0) to (3,3) this gives (2,0) and
  // (3,1).
  auto quad = [&](double cx, double cy, double ex, double ey) {
    cairo_curve_to(cr, x + 2.0 / 3 * (cx - x), y + 2.0 / 3 * (cy - y), ex + 2.0 / 3 * (cx - ex),
                   ey + 2.0 / 3 * (cy - ey), ex, ey);
    qx = cx, qy = cy, x = ex, y = ey;
  };
  // A letter sets the command; when none is present, the previous command repeats with the next
  // numbers.
  while (*d) {
    if (std::isalpha(static_cast<unsigned char>(*d))) cmd = *d++;
    while (*d == ' ') ++d;
    const bool rel = std::islower(static_cast<unsigned char>(cmd));
    // Relative commands are offset from the current point, absolute ones from the origin.
    const double ox = rel ? x : 0, oy = rel ? y : 0;
    switch (std::toupper(static_cast<unsigned char>(cmd))) {
      case 'M': {
        const double a = number(), b = number();
        x = ox + a, y = oy + b, sx = x, sy = y;
        cairo_move_to(cr, x, y);
        // As SVG requires, further pairs after a moveto are linetos of the same case.
        cmd = rel ? 'l' : 'L';
        break;
      }
      case 'L': {
        const double a = number(), b = number();
        x = ox + a, y = oy + b;
        cairo_line_to(cr, x, y);
        break;
      }
      case 'H': x = ox + number(); cairo_line_to(cr, x, y); break;
      case 'V': y = oy + number(); cairo_line_to(cr, x, y); break;
      case 'Q': {
        const double a = number(), b = number(), c = number(), e = number();
        quad(ox + a, oy + b, ox + c, oy + e);
        break;
      }
      case 'T': {
        // T mirrors the previous control point only after Q or T; otherwise its control point is
        // the current point, which gives a straight segment.
        const bool smooth = last == 'Q' || last == 'T';
        const double cx = smooth ? 2 * x - qx : x, cy = smooth ? 2 * y - qy : y;
        const double a = number(), b = number();
        quad(cx, cy, ox + a, oy + b);
        break;
      }
      case 'Z':
        cairo_close_path(cr);
        // After Z the current point returns to the sub-path start, so a following lowercase m, as
        // in the icon's "Zm138-80", is measured from there.
        x = sx, y = sy;
        break;
      // An unsupported command ends the parse and keeps the path built so far.
      default: return;
    }
    last = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd)));
  }
}

// Owns its PangoLayout, which is released with g_object_unref.
struct TText {
  PangoLayout* Layout = nullptr;
  unsigned Color = 0;
};

// The size is absolute in device units. A positive AWrapWidth wraps at words, falls back to
// characters, and centres each line within that width.
TText MakeText(PangoContext* AContext, const char* AText, double ASize, unsigned AColor,
               int AWrapWidth = -1) {
  TText t{pango_layout_new(AContext), AColor};
  PangoFontDescription* font = pango_font_description_from_string(kFamily);
  pango_font_description_set_absolute_size(font, ASize * PANGO_SCALE);
  pango_layout_set_font_description(t.Layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(t.Layout, AText, -1);
  if (AWrapWidth > 0) {
    pango_layout_set_width(t.Layout, AWrapWidth * PANGO_SCALE);
    pango_layout_set_wrap(t.Layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(t.Layout, PANGO_ALIGN_CENTER);
  }
  return t;
}

// Centred in the box horizontally; vertically too unless ATop.
void ShowText(cairo_t* cr, const TText& AText, double x, double y, double w, double h,
              double AOpacity, bool ATop = false) {
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(AText.Layout, &tw, &th);
  // A wrapping layout has a width set and centres its own lines, so it starts at x; an unwrapped
  // one (width -1) is centred by offset.
  const double left = pango_layout_get_width(AText.Layout) > 0 ? x : x + (w - tw) / 2;
  cairo_move_to(cr, left, ATop ? y : y + (h - th) / 2);
  Source(cr, AText.Color, AOpacity);
  pango_cairo_show_layout(cr, AText.Layout);
}

// Open is set by the first button and Closing by the dialog's button; Start is the time of the
// latest of those clicks.
struct TDialog {
  bool Open = false;
  bool Closing = false;
  double Start = 0;
  TText Message, Button;
};

struct TWindow {
  SDL_Window* Window = nullptr;
  PangoContext* Context = nullptr;
  std::vector<TText> Titles;
  std::vector<TText> Buttons;
  TDialog Dialog;
};

// Backdrop opacity, layer opacity and icon size at time T of the opening
// or the closing.
void Timeline(const TDialog& ADialog, double ANow, double& ABackdrop, double& ALayer,
              double& AIcon, bool& ARunning) {
  // Each transition animates for 0.5 s after Start.
  const double t = ANow - ADialog.Start;
  ARunning = t < 0.5;
  if (!ADialog.Closing) {
    // Opening: the backdrop rises linearly to 0.7, the card fades in between 0.2 and 0.5 s, and
    // the icon eases in exponentially (t=0.25 gives g=0.5 and 110·2⁻⁵ ≈ 3.4). g<=0 forces 0
    // instead of 110·2⁻¹⁰.
    ABackdrop = 0.7 * std::min(1.0, t / 0.5);
    ALayer = std::clamp((t - 0.2) / 0.3, 0.0, 1.0);
    const double g = std::min(1.0, t / 0.5);
    AIcon = g <= 0 ? 0 : 110 * std::pow(2.0, 10 * (g - 1));
  } else {
    const double b = std::clamp((t - 0.2) / 0.3, 0.0, 1.0);
    // This reduces to 0.7·sqrt(1−b²): the backdrop holds at 0.7 until 0.2 s and then falls along a
    // circle (b=0.6 gives 0.56), over the same window as the card's fade.
    ABackdrop = 0.7 * (1 - (1 - std::sqrt(std::max(0.0, 1 - b * b))));
    ALayer = 1 - std::clamp((t - 0.2) / 0.3, 0.0, 1.0);
    AIcon = 110;
  }
}

// Every call paints the whole window from its background up, with no clip.
void Paint(TWindow& AWin, cairo_t* cr, double ANow, bool& ARunning) {
  ARunning = false;
  // The main window.
  Source(cr, 0xFFEDF0F0);
  cairo_paint(cr);
  // The three bands stack at 0–50, 50–80 and 80–130.
  const double bandTop[] = {0, 50, 80}, bandHeight[] = {50, 30, 50};
  for (int i = 0; i < 3; ++i) {
    Source(cr, 0xFF479EE4);
    cairo_rectangle(cr, 0, bandTop[i], kWidth, bandHeight[i]);
    cairo_fill(cr);
    ShowText(cr, AWin.Titles[i], 0, bandTop[i], kWidth, bandHeight[i], 1);
  }
  const unsigned tints[] = {0xFFFFC107, 0xFFDC3545, 0xFF17A2B8, 0xFF28A745, 0xFF007BFF};
  // Buttons are 44 units tall from y=227; the first one's span, 227–271, is the hit area main
  // tests.
  for (int i = 0; i < 5; ++i) {
    Source(cr, tints[i]);
    RoundedRect(cr, 51, 227 + 44 * i, 241, 44, 3);
    cairo_fill(cr);
    ShowText(cr, AWin.Buttons[i], 51, 227 + 44 * i, 241, 44, 1);
  }
  if (!AWin.Dialog.Open) return;

  // The dialog over it.
  double backdrop = 0, layer = 0, icon = 0;
  Timeline(AWin.Dialog, ANow, backdrop, layer, icon, ARunning);
  // A black wash at the backdrop opacity, then a one-unit border whose 0xAE alpha is also scaled
  // by it.
  Source(cr, 0xFF000000, backdrop);
  cairo_paint(cr);
  Source(cr, 0xAE000000, backdrop);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, 0, 0, kWidth, kHeight);
  cairo_stroke(cr);
  // The card is skipped while fully transparent: during the first 0.2 s of opening and at the end
  // of closing.
  if (layer <= 0) return;
  // The layer's opacity multiplies each element's, as the demo paints it.
  Source(cr, 0xFFFFFFFF, layer);
  RoundedRect(cr, 31.5, 76, 280, 400, 6);
  cairo_fill(cr);
  if (icon > 0) {
    cairo_save(cr);
    // Read last to first: the path's bounds (x 40..920, y −880..−120) move to the origin, scale to
    // icon × icon, and centre on (171.5, 171), where 171 = 76+40+55.
    cairo_translate(cr, 171.5 - icon / 2, 76 + 40 + 55 - icon / 2);
    cairo_scale(cr, icon / 880, icon / 760);
    cairo_translate(cr, -40, 880);
    SvgPath(cr, kWarningIcon);
    // Restoring before stroking keeps the path but returns the line width to device units, so the
    // outline stays one unit at any icon size.
    cairo_restore(cr);
    Source(cr, 0xFFFFC107, layer);
    cairo_fill_preserve(cr);
    Source(cr, 0xFF000000, layer);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  // Top-aligned, wrapped at the 240 given to MakeText.
  ShowText(cr, AWin.Dialog.Message, 51.5, 246, 240, 155, layer, true);
  Source(cr, 0xFF007BFF, layer);
  RoundedRect(cr, 41.5, 401, 255, 50, 4);
  cairo_fill(cr);
  ShowText(cr, AWin.Dialog.Button, 41.5, 401, 255, 50, layer);
}

// Paints one frame into the window surface's own pixels, handed to Cairo as RGB24 with the
// surface's pitch. Returns whether the dialog is still animating, or false with nothing painted
// when there is no surface.
bool Frame(TWindow& AWin, double ANow) {
  SDL_Surface* surface = SDL_GetWindowSurface(AWin.Window);
  if (!surface) return false;
  SDL_LockSurface(surface);
  cairo_surface_t* target = cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(surface->pixels), CAIRO_FORMAT_RGB24, surface->w, surface->h,
      surface->pitch);
  cairo_t* cr = cairo_create(target);
  bool running = false;
  Paint(AWin, cr, ANow, running);
  // The Cairo objects are destroyed before unlocking, so nothing touches the pixels after
  // SDL_UnlockSurface.
  cairo_destroy(cr);
  cairo_surface_destroy(target);
  SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(AWin.Window);
  return running;
}

}  // namespace

int main() {
  const long long mainNs = EpochNs();
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "naive_floor: SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  TWindow win;
  win.Window = SDL_CreateWindow("Form1", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth,
                                kHeight, 0);
  if (!win.Window) {
    std::fprintf(stderr, "naive_floor: SDL_CreateWindow: %s\n", SDL_GetError());
    return 1;
  }
  win.Context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  win.Titles = {MakeText(win.Context, "Tovik Sistemas - 2025", 30, 0xFFDEFDEA),
                MakeText(win.Context, "contato@tovik.com.br", 20, 0xFFEEFD8B),
                MakeText(win.Context, "Lumora", 25, 0xFF3B3B3B)};
  for (const char* caption : {"Warning", "Error", "Information", "Confirmation", "Custom"})
    win.Buttons.push_back(MakeText(win.Context, caption, 12, 0xFFFFFFFF));

  // dirty starts true so the first pass paints, and first makes the protocol's stdout line print
  // exactly once.
  bool first = true, running = false, dirty = true, quit = false;
  double frameOrigin = 0;
  long long frameIndex = 0;
  const double period = 1.0 / 60;
  while (!quit) {
    if (dirty) {
      running = Frame(win, Now());
      // Painting continues only while animating; otherwise the loop sleeps until an event.
      dirty = running;
      if (first) {
        first = false;
        std::printf("first-frame %lld cpu-us %lld main %lld\n", EpochNs(), CpuUs(), mainNs);
        std::fflush(stdout);
      }
      std::fprintf(stderr, "frame %.6f %d\n", Now(), running ? 1 : 0);
      // Once the closing animation ends, the dialog's layouts are released and it is reset, so a
      // later click can open it again.
      if (!running && win.Dialog.Closing) {
        g_object_unref(win.Dialog.Message.Layout);
        g_object_unref(win.Dialog.Button.Layout);
        win.Dialog = {};
      }
    }
    SDL_Event e;
    bool got = false;
    if (running) {
      // Due times count from the click (origin + k/60), so lateness never accumulates: with origin
      // 10.0, frame 3 is due at 10.05. The wait is rounded up to whole milliseconds, and a wake
      // within 1 ms of the due time paints.
      const double due = frameOrigin + (++frameIndex) * period;
      const double wait = due - Now();
      got = wait > 0 ? SDL_WaitEventTimeout(&e, static_cast<int>(std::ceil(wait * 1000))) == 1
                     : SDL_PollEvent(&e) == 1;
      dirty = Now() >= due - 0.001;
    } else {
      // While idle, block until any event arrives.
      got = SDL_WaitEvent(&e) == 1;
    }
    // Drain every pending event before the next frame.
    while (got) {
      if (e.type == SDL_QUIT) quit = true;
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) dirty = true;
      if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) {
        const int x = e.button.x, y = e.button.y;
        TDialog& d = win.Dialog;
        // Only the first button opens the dialog, and only its button closes it, once; any other
        // click just moves on to the next event.
        if (!d.Open && x >= 51 && x < 292 && y >= 227 && y < 271) {
          d.Open = true;
          d.Message = MakeText(win.Context, "Atenção!\nAproveite agora !!", 15, 0xFF848484, 240);
          d.Button = MakeText(win.Context, "OK", 17, 0xFFFFFFFF);
        } else if (d.Open && !d.Closing && x >= 41 && x < 297 && y >= 401 && y < 451) {
          d.Closing = true;
        } else {
          got = SDL_PollEvent(&e) == 1;
          continue;
        }
        // Each transition restarts both the timeline and the frame pacing at the click.
        d.Start = frameOrigin = Now();
        frameIndex = 0;
        running = dirty = true;
      }
      got = SDL_PollEvent(&e) == 1;
    }
  }
  for (TText& t : win.Titles) g_object_unref(t.Layout);
  for (TText& t : win.Buttons) g_object_unref(t.Layout);
  g_object_unref(win.Context);
  SDL_DestroyWindow(win.Window);
  SDL_Quit();
  return 0;
}
