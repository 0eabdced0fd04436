#include "ui/core/PathData.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <system_error>

namespace ui {

namespace {

// All arithmetic runs in double; a result is only handed to the float
// geometry once it is known to fit, so no inf or NaN ever reaches a point.
constexpr double kFloatMax = std::numeric_limits<float>::max();

bool FitsFloat(double v) { return std::fabs(v) <= kFloatMax; }  // false for NaN

struct TVec {
  double X = 0;
  double Y = 0;
};

TVec operator+(TVec a, TVec b) { return {a.X + b.X, a.Y + b.Y}; }
TVec operator-(TVec a, TVec b) { return {a.X - b.X, a.Y - b.Y}; }
TVec operator*(double k, TVec a) { return {k * a.X, k * a.Y}; }

bool Fits(TVec v) { return FitsFloat(v.X) && FitsFloat(v.Y); }
TPointF ToPoint(TVec v) { return {static_cast<float>(v.X), static_cast<float>(v.Y)}; }

// Range of one coordinate of a cubic over t in [0, 1]: the end points plus
// wherever the derivative a t² + b t + c vanishes inside the interval.
void CubicRange(double p0, double p1, double p2, double p3, double& lo, double& hi) {
  lo = std::min(p0, p3);
  hi = std::max(p0, p3);
  // Control points inside the end points' span cannot pull the curve out.
  if (std::min(p1, p2) >= lo && std::max(p1, p2) <= hi) return;

  const auto consider = [&](double t) {
    if (!(t > 0 && t < 1)) return;
    const double mt = 1 - t;
    const double v = mt * mt * mt * p0 + 3 * mt * mt * t * p1 + 3 * mt * t * t * p2 + t * t * t * p3;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  };
  const double a = p3 - 3 * p2 + 3 * p1 - p0;
  const double b = 2 * (p2 - 2 * p1 + p0);
  const double c = p1 - p0;
  const double scale = std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
  if (std::fabs(a) <= scale * 1e-12) {
    if (b != 0) consider(-c / b);
  } else {
    const double disc = b * b - 4 * a * c;
    if (disc >= 0) {
      // Cancellation-free form of the two roots.
      const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
      consider(q / a);
      if (q != 0) consider(c / q);
    }
  }
  // Rounding must never push the bounds past the control polygon.
  lo = std::max(lo, std::min({p0, p1, p2, p3}));
  hi = std::min(hi, std::max({p0, p1, p2, p3}));
}

bool IsWsp(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNumberStart(char c) { return IsDigit(c) || c == '.' || c == '-' || c == '+'; }

class TPathParser {
 public:
  TPathParser(std::string_view svg, TPathData& path) : FSvg(svg), FPath(path) {}

  // Returns false and fills ErrorOffset/ErrorMessage at the first error.
  bool Run();

  std::size_t ErrorOffset = 0;
  const char* ErrorMessage = "";

 private:
  enum class TLastCurve : std::uint8_t { None, Cubic, Quad };

  bool Fail(std::size_t at, const char* message) {
    ErrorOffset = at;
    ErrorMessage = message;
    return false;
  }
  bool AtEnd() const { return FPos >= FSvg.size(); }
  void SkipWsp() {
    while (!AtEnd() && IsWsp(FSvg[FPos])) ++FPos;
  }
  void SkipCommaWsp() {
    SkipWsp();
    if (!AtEnd() && FSvg[FPos] == ',') {
      ++FPos;
      SkipWsp();
    }
  }
  bool Number(double& out);
  bool Flag(double& out);
  bool Arguments(double* args, int count, bool arc);
  bool Segment(char command, std::size_t at);
  bool Arc(const double* a, bool relative, std::size_t at);

  std::string_view FSvg;
  TPathData& FPath;
  std::size_t FPos = 0;
  TVec FCurrent;
  TVec FStart;
  TVec FLastControl;  // second cubic control or quadratic control, per FLastCurve
  TLastCurve FLastCurve = TLastCurve::None;
};

bool TPathParser::Number(double& out) {
  const std::size_t begin = FPos;
  const std::size_t n = FSvg.size();
  std::size_t i = begin;
  if (i < n && (FSvg[i] == '+' || FSvg[i] == '-')) ++i;
  const std::size_t intBegin = i;
  while (i < n && IsDigit(FSvg[i])) ++i;
  const std::size_t intEnd = i;
  std::size_t fracBegin = i;
  std::size_t fracEnd = i;
  if (i < n && FSvg[i] == '.') {
    fracBegin = ++i;
    while (i < n && IsDigit(FSvg[i])) ++i;
    fracEnd = i;
  }
  if (intEnd == intBegin && fracEnd == fracBegin) {
    return Fail(begin, begin < n && IsNumberStart(FSvg[begin]) ? "malformed number" : "expected a number");
  }
  // An 'e' only starts an exponent when digits follow; otherwise the number
  // ends before it and the 'e' is left to fail as a stray character.
  long exponent = 0;
  if (i + 1 < n && (FSvg[i] == 'e' || FSvg[i] == 'E')) {
    std::size_t j = i + 1;
    const bool negative = FSvg[j] == '-';
    if (FSvg[j] == '+' || FSvg[j] == '-') ++j;
    if (j < n && IsDigit(FSvg[j])) {
      while (j < n && IsDigit(FSvg[j])) {
        exponent = std::min(exponent * 10 + (FSvg[j] - '0'), 1000000L);
        ++j;
      }
      if (negative) exponent = -exponent;
      i = j;
    }
  }
  FPos = i;

  // from_chars takes no leading '+'.
  const char* first = FSvg.data() + begin + (FSvg[begin] == '+' ? 1 : 0);
  double value = 0;
  const auto [ptr, ec] = std::from_chars(first, FSvg.data() + i, value);
  if (ec == std::errc::result_out_of_range) {
    // Decimal magnitude tells underflow (a harmless zero) from overflow.
    std::size_t lead = intBegin;
    while (lead < intEnd && FSvg[lead] == '0') ++lead;
    long magnitude = static_cast<long>(intEnd - lead);
    if (magnitude == 0) {
      std::size_t zeros = fracBegin;
      while (zeros < fracEnd && FSvg[zeros] == '0') ++zeros;
      magnitude = -static_cast<long>(zeros - fracBegin);
    }
    if (magnitude + exponent > 0) return Fail(begin, "number out of range");
    value = FSvg[begin] == '-' ? -0.0 : 0.0;
  } else if (ec != std::errc{} || ptr != FSvg.data() + i) {
    return Fail(begin, "malformed number");
  }
  if (!FitsFloat(value)) return Fail(begin, "number out of range");
  out = value;
  return true;
}

bool TPathParser::Flag(double& out) {
  if (AtEnd() || (FSvg[FPos] != '0' && FSvg[FPos] != '1')) return Fail(FPos, "arc flag must be 0 or 1");
  out = FSvg[FPos] == '1' ? 1 : 0;
  ++FPos;
  return true;
}

bool TPathParser::Arguments(double* args, int count, bool arc) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) SkipCommaWsp();
    // Flags are single characters, so "1050 50" reads as 1, 0, 50, 50.
    const bool ok = arc && (i == 3 || i == 4) ? Flag(args[i]) : Number(args[i]);
    if (!ok) return false;
  }
  return true;
}

bool TPathParser::Run() {
  SkipWsp();
  if (AtEnd()) return true;
  if (FSvg[FPos] != 'M' && FSvg[FPos] != 'm') return Fail(FPos, "path must begin with a moveto");
  for (;;) {
    SkipWsp();
    if (AtEnd()) return true;
    char command = FSvg[FPos];
    switch (command) {
      case 'M': case 'm': case 'L': case 'l': case 'H': case 'h': case 'V': case 'v':
      case 'C': case 'c': case 'S': case 's': case 'Q': case 'q': case 'T': case 't':
      case 'A': case 'a': case 'Z': case 'z':
        break;
      default:
        return Fail(FPos, "expected a command");
    }
    ++FPos;
    if (command == 'Z' || command == 'z') {
      FPath.ClosePath();
      FCurrent = FStart;
      FLastCurve = TLastCurve::None;
      continue;
    }
    SkipWsp();
    for (;;) {
      if (!Segment(command, FPos)) return false;
      // Further argument sets repeat the command; after a moveto they are linetos.
      if (command == 'M') command = 'L';
      if (command == 'm') command = 'l';
      SkipWsp();
      const bool comma = !AtEnd() && FSvg[FPos] == ',';
      if (comma) {
        ++FPos;
        SkipWsp();
      }
      if (AtEnd() || !IsNumberStart(FSvg[FPos])) {
        if (comma) return Fail(FPos, "expected a number");
        break;
      }
    }
  }
}

// Parses one argument set of `command` starting at `at` and appends its
// segments; nothing is appended unless the whole set is valid.
bool TPathParser::Segment(char command, std::size_t at) {
  const bool relative = command >= 'a';
  const char kind = relative ? static_cast<char>(command - ('a' - 'A')) : command;
  const TVec origin = relative ? FCurrent : TVec{};
  std::array<double, 7> a{};
  const auto range = [&] { return Fail(at, "coordinate out of range"); };

  switch (kind) {
    case 'M':
    case 'L':
    case 'T': {
      if (!Arguments(a.data(), 2, false)) return false;
      const TVec p = origin + TVec{a[0], a[1]};
      if (!Fits(p)) return range();
      if (kind == 'M') {
        FPath.MoveTo(ToPoint(p));
        FStart = p;
        FLastCurve = TLastCurve::None;
      } else if (kind == 'L') {
        FPath.LineTo(ToPoint(p));
        FLastCurve = TLastCurve::None;
      } else {
        const TVec q = FLastCurve == TLastCurve::Quad ? 2.0 * FCurrent - FLastControl : FCurrent;
        const TVec c1 = FCurrent + (2.0 / 3.0) * (q - FCurrent);
        const TVec c2 = p + (2.0 / 3.0) * (q - p);
        if (!Fits(c1) || !Fits(c2)) return range();
        FPath.CurveTo(ToPoint(c1), ToPoint(c2), ToPoint(p));
        FLastControl = q;
        FLastCurve = TLastCurve::Quad;
      }
      FCurrent = p;
      return true;
    }
    case 'H':
    case 'V': {
      if (!Arguments(a.data(), 1, false)) return false;
      TVec p = FCurrent;
      if (kind == 'H') {
        p.X = origin.X + a[0];
      } else {
        p.Y = origin.Y + a[0];
      }
      if (!Fits(p)) return range();
      FPath.LineTo(ToPoint(p));
      FCurrent = p;
      FLastCurve = TLastCurve::None;
      return true;
    }
    case 'C':
    case 'S': {
      TVec c1;
      TVec c2;
      TVec p;
      if (kind == 'C') {
        if (!Arguments(a.data(), 6, false)) return false;
        c1 = origin + TVec{a[0], a[1]};
        c2 = origin + TVec{a[2], a[3]};
        p = origin + TVec{a[4], a[5]};
      } else {
        if (!Arguments(a.data(), 4, false)) return false;
        c1 = FLastCurve == TLastCurve::Cubic ? 2.0 * FCurrent - FLastControl : FCurrent;
        c2 = origin + TVec{a[0], a[1]};
        p = origin + TVec{a[2], a[3]};
      }
      if (!Fits(c1) || !Fits(c2) || !Fits(p)) return range();
      FPath.CurveTo(ToPoint(c1), ToPoint(c2), ToPoint(p));
      FLastControl = c2;
      FLastCurve = TLastCurve::Cubic;
      FCurrent = p;
      return true;
    }
    case 'Q': {
      if (!Arguments(a.data(), 4, false)) return false;
      const TVec q = origin + TVec{a[0], a[1]};
      const TVec p = origin + TVec{a[2], a[3]};
      // Degree elevation: the cubic is the same curve, not an approximation.
      const TVec c1 = FCurrent + (2.0 / 3.0) * (q - FCurrent);
      const TVec c2 = p + (2.0 / 3.0) * (q - p);
      if (!Fits(q) || !Fits(c1) || !Fits(c2) || !Fits(p)) return range();
      FPath.CurveTo(ToPoint(c1), ToPoint(c2), ToPoint(p));
      FLastControl = q;
      FLastCurve = TLastCurve::Quad;
      FCurrent = p;
      return true;
    }
    case 'A': {
      if (!Arguments(a.data(), 7, true)) return false;
      if (!Arc(a.data(), relative, at)) return false;
      FLastCurve = TLastCurve::None;
      return true;
    }
    default:
      return Fail(at, "expected a command");
  }
}

// Endpoint parameterisation to centre parameterisation, then one cubic per
// quarter turn at most.
bool TPathParser::Arc(const double* a, bool relative, std::size_t at) {
  const TVec p0 = FCurrent;
  const TVec p1 = relative ? FCurrent + TVec{a[5], a[6]} : TVec{a[5], a[6]};
  if (!Fits(p1)) return Fail(at, "coordinate out of range");
  if (p0.X == p1.X && p0.Y == p1.Y) return true;  // an arc to itself draws nothing
  double rx = std::fabs(a[0]);
  double ry = std::fabs(a[1]);
  if (rx == 0 || ry == 0) {
    FPath.LineTo(ToPoint(p1));
    FCurrent = p1;
    return true;
  }
  const bool largeArc = a[3] != 0;
  const bool sweep = a[4] != 0;
  const double phi = std::fmod(a[2], 360.0) * (std::numbers::pi / 180.0);
  const double cosPhi = std::cos(phi);
  const double sinPhi = std::sin(phi);

  const double dx = (p0.X - p1.X) / 2;
  const double dy = (p0.Y - p1.Y) / 2;
  const double x1 = cosPhi * dx + sinPhi * dy;
  const double y1 = -sinPhi * dx + cosPhi * dy;

  // Radii too small to reach the end point grow just enough to do so.
  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1) {
    const double s = std::sqrt(lambda);
    rx *= s;
    ry *= s;
  }
  const double rx2 = rx * rx;
  const double ry2 = ry * ry;
  const double den = rx2 * y1 * y1 + ry2 * x1 * x1;
  const double num = rx2 * ry2 - den;
  double coef = den > 0 && num > 0 ? std::sqrt(num / den) : 0;
  if (largeArc == sweep) coef = -coef;
  const double cxp = coef * rx * y1 / ry;
  const double cyp = -coef * ry * x1 / rx;
  const double cx = cosPhi * cxp - sinPhi * cyp + (p0.X + p1.X) / 2;
  const double cy = sinPhi * cxp + cosPhi * cyp + (p0.Y + p1.Y) / 2;

  const double ux = (x1 - cxp) / rx;
  const double uy = (y1 - cyp) / ry;
  const double vx = (-x1 - cxp) / rx;
  const double vy = (-y1 - cyp) / ry;
  const double theta = std::atan2(uy, ux);
  double delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
  if (sweep && delta < 0) delta += 2 * std::numbers::pi;
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(theta) || !std::isfinite(delta)) {
    return Fail(at, "coordinate out of range");
  }

  const int count = std::clamp(static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-9)), 1, 4);
  const double step = delta / count;
  const double kappa = 4.0 / 3.0 * std::tan(step / 4);
  const auto map = [&](double ex, double ey) {
    return TVec{cx + rx * cosPhi * ex - ry * sinPhi * ey, cy + rx * sinPhi * ex + ry * cosPhi * ey};
  };
  std::array<TVec, 12> out;
  double t0 = theta;
  for (int i = 0; i < count; ++i) {
    const double t1 = i + 1 == count ? theta + delta : t0 + step;
    const double c0 = std::cos(t0);
    const double s0 = std::sin(t0);
    const double c1 = std::cos(t1);
    const double s1 = std::sin(t1);
    out[3 * i] = map(c0 - kappa * s0, s0 + kappa * c0);
    out[3 * i + 1] = map(c1 + kappa * s1, s1 - kappa * c1);
    out[3 * i + 2] = i + 1 == count ? p1 : map(c1, s1);  // land exactly on the end point
    t0 = t1;
  }
  for (int i = 0; i < 3 * count; ++i) {
    if (!Fits(out[i])) return Fail(at, "coordinate out of range");
  }
  for (int i = 0; i < count; ++i) {
    FPath.CurveTo(ToPoint(out[3 * i]), ToPoint(out[3 * i + 1]), ToPoint(out[3 * i + 2]));
  }
  FCurrent = p1;
  return true;
}

}  // namespace

bool TPathData::SetData(std::string_view svg) {
  Clear();
  FData.assign(svg);
  // A segment takes a few bytes at least; a rough guess saves most regrowth.
  FPoints.reserve(svg.size() / 4);
  TPathParser parser(svg, *this);
  if (parser.Run()) return true;
  FError = TPathDataError{parser.ErrorOffset, parser.ErrorMessage};
  return false;
}

void TPathData::Clear() {
  FHashed = false;
  FData.clear();
  FPoints.clear();
  FBounds = {};
  FDrawnBounds = {};
  FHasDrawnBounds = false;
  FSubpathStart = {};
  FError.reset();
}

void TPathData::Extend(float x, float y) { Extend(TRectF{x, y, x, y}); }

void TPathData::Extend(TRectF r) {
  if (!FHasDrawnBounds) {
    FDrawnBounds = r;
    FHasDrawnBounds = true;
  } else {
    FDrawnBounds.Left = std::min(FDrawnBounds.Left, r.Left);
    FDrawnBounds.Top = std::min(FDrawnBounds.Top, r.Top);
    FDrawnBounds.Right = std::max(FDrawnBounds.Right, r.Right);
    FDrawnBounds.Bottom = std::max(FDrawnBounds.Bottom, r.Bottom);
  }
  FBounds = FDrawnBounds;
}

// Consecutive movetos collapse into the last one, since a lone moveto draws
// nothing. So every MoveTo left in Points() either starts drawing or ends the
// path, and the bounds simply take in every MoveTo point, a trailing one too.
void TPathData::MoveTo(TPointF p) {
  FHashed = false;
  if (!FPoints.empty() && FPoints.back().Kind == TPathPointKind::MoveTo) {
    FPoints.back().Point = p;
  } else {
    FPoints.push_back({TPathPointKind::MoveTo, p});
  }
  FSubpathStart = p;
  if (FHasDrawnBounds) {
    FBounds = {std::min(FDrawnBounds.Left, p.X), std::min(FDrawnBounds.Top, p.Y),
               std::max(FDrawnBounds.Right, p.X), std::max(FDrawnBounds.Bottom, p.Y)};
  } else {
    FBounds = {p.X, p.Y, p.X, p.Y};
  }
}

// Drawing with no open sub-path starts one where the pen is: at the origin on
// an empty path, at the sub-path start after a close.
TPointF TPathData::BeginSegment() {
  if (FPoints.empty()) {
    MoveTo({});
  } else if (FPoints.back().Kind == TPathPointKind::Close) {
    MoveTo(FSubpathStart);
  }
  const TPathPoint& last = FPoints.back();
  if (last.Kind == TPathPointKind::MoveTo) Extend(last.Point.X, last.Point.Y);
  return last.Point;
}

void TPathData::LineTo(TPointF p) {
  FHashed = false;
  BeginSegment();
  FPoints.push_back({TPathPointKind::LineTo, p});
  Extend(p.X, p.Y);
}

void TPathData::CurveTo(TPointF c1, TPointF c2, TPointF end) {
  FHashed = false;
  const TPointF start = BeginSegment();
  FPoints.push_back({TPathPointKind::CurveTo, c1});
  FPoints.push_back({TPathPointKind::CurveTo, c2});
  FPoints.push_back({TPathPointKind::CurveTo, end});
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;
  CubicRange(start.X, c1.X, c2.X, end.X, left, right);
  CubicRange(start.Y, c1.Y, c2.Y, end.Y, top, bottom);
  Extend(TRectF{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                static_cast<float>(bottom)});
}

void TPathData::ClosePath() {
  // Nothing to close on an empty path or right after another close.
  if (FPoints.empty() || FPoints.back().Kind == TPathPointKind::Close) return;
  FHashed = false;
  const TPathPoint& last = FPoints.back();
  if (last.Kind == TPathPointKind::MoveTo) Extend(last.Point.X, last.Point.Y);
  FPoints.push_back({TPathPointKind::Close, FSubpathStart});
}

std::size_t TPathData::Hash() const {
  if (FHashed) return FHash;
  // Each point's kind and coordinate bits, rotated in and multiplied so
  // every input bit reaches every output bit.
  std::uint64_t h = 0xCBF29CE484222325ull;
  auto mix = [&h](std::uint64_t v) { h = (std::rotl(h, 23) ^ v) * 0x9E3779B97F4A7C15ull; };
  for (const TPathPoint& p : FPoints) {
    mix(static_cast<std::uint64_t>(p.Kind));
    mix(std::uint64_t{std::bit_cast<std::uint32_t>(p.Point.X)} << 32 |
        std::bit_cast<std::uint32_t>(p.Point.Y));
  }
  FHash = static_cast<std::size_t>(h ^ (h >> 29) ^ FPoints.size());
  FHashed = true;
  return FHash;
}

// Rebuilds the bounds from Points() by replaying them through the builders.
void TPathData::RecomputeBounds() {
  const std::vector<TPathPoint> points = std::move(FPoints);
  FPoints.clear();
  FBounds = {};
  FDrawnBounds = {};
  FHasDrawnBounds = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TPathPoint& p = points[i];
    switch (p.Kind) {
      case TPathPointKind::MoveTo: MoveTo(p.Point); break;
      case TPathPointKind::LineTo: LineTo(p.Point); break;
      case TPathPointKind::Close: ClosePath(); break;
      case TPathPointKind::CurveTo:
        if (i + 2 < points.size()) CurveTo(p.Point, points[i + 1].Point, points[i + 2].Point);
        i += 2;
        break;
    }
  }
}

std::vector<TPathPoint> ReducedPathPoints(const std::vector<TPathPoint>& APoints, float AToleranceX,
                                          float AToleranceY, std::size_t AMaxPoints) {
  std::vector<TPathPoint> out;
  out.reserve(std::min<std::size_t>(APoints.size(), 1 << 16));
  // Plain locals, kept in registers: the loop runs over every point of
  // paths of millions.
  const float tx = AToleranceX, ty = AToleranceY;
  const TPathPoint* p = APoints.data();
  const TPathPoint* const end = p + APoints.size();
  std::size_t start = 0;    // where the current sub-path's moveto went in out
  float lastX = 0, lastY = 0;  // the last point kept
  bool moved = false;       // the sub-path left the tolerance around its start
  const TPathPoint* skipped = nullptr;  // the last point left out since then
  // Both tests, and no branch between them.
  auto far = [tx, ty](TPointF q, float x, float y) {
    const bool farX = std::fabs(q.X - x) >= tx;
    const bool farY = std::fabs(q.Y - y) >= ty;
    return farX | farY;
  };
  // An open sub-path still ends where it ends; one that never moved goes.
  auto finish = [&] {
    if (moved && skipped) out.push_back({TPathPointKind::LineTo, skipped->Point});
    if (!moved) out.resize(start);
    skipped = nullptr;
  };
  for (; p < end; ++p) {
    if (out.size() > AMaxPoints) return {};
    switch (p->Kind) {
      case TPathPointKind::LineTo:
      line:
        if (far(p->Point, lastX, lastY)) {
          out.push_back({TPathPointKind::LineTo, p->Point});
          lastX = p->Point.X;
          lastY = p->Point.Y;
          moved = true;
          skipped = nullptr;
        } else {
          skipped = p;
        }
        break;
      case TPathPointKind::CurveTo:
        // A broken triple (not made by the parser) goes on as a line.
        if (end - p < 3 || p[1].Kind != TPathPointKind::CurveTo || p[2].Kind != TPathPointKind::CurveTo)
          goto line;
        if (far(p[0].Point, lastX, lastY) | far(p[1].Point, lastX, lastY) | far(p[2].Point, lastX, lastY)) {
          out.insert(out.end(), p, p + 3);
          lastX = p[2].Point.X;
          lastY = p[2].Point.Y;
          moved = true;
          skipped = nullptr;
        } else {
          skipped = p + 2;
        }
        p += 2;
        break;
      case TPathPointKind::MoveTo:
        finish();
        start = out.size();
        out.push_back(*p);
        lastX = p->Point.X;
        lastY = p->Point.Y;
        moved = false;
        break;
      case TPathPointKind::Close:
        // The close runs back to the start: a point left out just before
        // it lay within the tolerance of the last kept one anyway.
        skipped = nullptr;
        if (moved) out.push_back(*p);
        else out.resize(start);
        moved = true;  // nothing left to drop until the next moveto
        start = out.size();
        break;
    }
  }
  finish();
  return out;
}

std::vector<TPathPoint> ThinnedPathPoints(const std::vector<TPathPoint>& APoints,
                                          std::size_t AMaxPoints) {
  if (APoints.size() <= AMaxPoints) return APoints;
  // 1. A sub-path keeps at least its move, its last segment and its close:
  //    with more of them than half the budget holds, only every m-th stays.
  //    Of the points, every k-th fills the other half (a curve's three
  //    count as one, so curves come out a little over).
  const std::size_t subpaths = static_cast<std::size_t>(std::count_if(
      APoints.begin(), APoints.end(), [](const TPathPoint& p) { return p.Kind == TPathPointKind::MoveTo; }));
  const std::size_t half = std::max<std::size_t>(AMaxPoints / 2, 3);
  const std::size_t m = std::max<std::size_t>(1, (3 * subpaths + half - 1) / half);
  const std::size_t k = std::max<std::size_t>(2, (APoints.size() + half - 1) / half);
  // 2. Walk the segments, counting down to the next one kept.
  std::vector<TPathPoint> out;
  out.reserve(AMaxPoints + 8);
  const TPathPoint* p = APoints.data();
  const TPathPoint* const end = p + APoints.size();
  std::size_t subpath = 0, countdown = k;
  bool keep = true;  // the current sub-path stays
  while (p < end) {
    const bool curve = p->Kind == TPathPointKind::CurveTo && end - p >= 3 &&
                       p[1].Kind == TPathPointKind::CurveTo && p[2].Kind == TPathPointKind::CurveTo;
    const TPathPoint* const next = p + (curve ? 3 : 1);
    if (p->Kind == TPathPointKind::MoveTo) {
      keep = subpath++ % m == 0;
      countdown = k;
      if (keep) out.push_back(*p);
    } else if (p->Kind == TPathPointKind::Close) {
      if (keep) out.push_back(*p);
    } else if (keep) {
      // Its last segment: the next point closes, moves or ends the path.
      const bool last = next >= end || next->Kind == TPathPointKind::MoveTo ||
                        next->Kind == TPathPointKind::Close;
      if (--countdown == 0 || last) {
        out.insert(out.end(), p, next);
        countdown = k;
      }
    }
    p = next;
  }
  return out;
}

}  // namespace ui
