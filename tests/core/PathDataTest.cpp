/*
 * Checks the path parser and the path helpers built on it. Path strings in SVG syntax become
 * absolute points of four kinds: MoveTo, LineTo, CurveTo in runs of three, and Close. The parsed
 * points are compared with hand-written lists, with other spellings of the same path, and through
 * exact bounds. Malformed strings must fail with a byte offset yet keep the points and bounds of
 * their valid prefix. Builder calls, SetData, hashing, a very long parse, and the free functions
 * ReducedPathPoints and ThinnedPathPoints are tested last, all through the shared ParseValid,
 * ExpectPoints and ExpectRect helpers.
 */
#include "ui/core/PathData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace ui {
namespace {

// Icon outlines on a 960 grid, y from -960 to 0.
constexpr std::string_view kWarningIcon =
    "m40-120 440-760 440 760H40Zm138-80h604L480-720 178-200Zm302-40q17 0 28.5-11.5T520-280q0-17-11.5-28.5T480-"
    "320q-17 0-28.5 11.5T440-280q0 17 11.5 28.5T480-240Zm-40-120h80v-200h-80v200Zm40-100Z";
// Another icon outline, used only as a whole-path bounds case below.
constexpr std::string_view kErrorIcon =
    "M330-120 120-330v-300l210-210h300l210 210v300L630-120H330Zm36-190 114-114 114 114 56-56-114-114 114-114-56-"
    "56-114 114-114-114-56 56 114 114-114 114 56 56Zm-2 110h232l164-164v-232L596-760H364L200-596v232l164 164Zm116-"
    "280Z";
constexpr std::string_view kInformationIcon =
    "M440-280h80v-240h-80v240Zm40-320q17 0 28.5-11.5T520-640q0-17-11.5-28.5T480-680q-17 0-28.5 11.5T440-640q0 17 "
    "11.5 28.5T480-600Zm0 520q-83 0-156-31.5T197-197q-54-54-85.5-127T80-480q0-83 31.5-156T197-763q54-54 127-85.5T480-"
    "880q83 0 156 31.5T763-763q54 54 85.5 127T880-480q0 83-31.5 156T763-197q-54 54-127 85.5T480-80Zm0-80q134 0 227-"
    "93t93-227q0-134-93-227t-227-93q-134 0-227 93t-93 227q0 134 93 227t227 93Zm0-320Z";
constexpr std::string_view kConfirmationIcon =
    "M480-80q-139-35-229.5-159.5T160-516v-244l320-120 320 120v244q0 152-90.5 276.5T480-80Zm0-84q104-33 172-132t68-"
    "220v-189l-240-90-240 90v189q0 121 68 220t172 132Zm0-316Zm0 200q17 0 29.5-12.5T522-322q0-17-12.5-29.5T480-364q-"
    "17 0-29.5 12.5T438-322q0 17 12.5 29.5T480-280Zm-29-128h60v-22q0-11 5-21 6-14 16-23.5t21-19.5q17-17 29.5-38t12.5-"
    "46q0-45-34.5-73.5T480-680q-40 0-71.5 23T366-596l54 22q6-20 22.5-34t37.5-14q22 0 38.5 13t16.5 33q0 17-10.5 "
    "31.5T501-518q-12 11-24 22.5T458-469q-7 14-7 29.5v31.5Z";
constexpr std::string_view kCustomIcon =
    "M160-120v-200q0-33 23.5-56.5T240-400h480q33 0 56.5 23.5T800-320v200H160Zm200-320q-83 0-141.5-58.5T160-640q0-83 "
    "58.5-141.5T360-840h240q83 0 141.5 58.5T800-640q0 83-58.5 141.5T600-440H360ZM240-200h480v-120H240v120Zm120-"
    "320h240q50 0 85-35t35-85q0-50-35-85t-85-35H360q-50 0-85 35t-35 85q0 50 35 85t85 35Zm0-80q17 0 28.5-11.5T400-"
    "640q0-17-11.5-28.5T360-680q-17 0-28.5 11.5T320-640q0 17 11.5 28.5T360-600Zm240 0q17 0 28.5-11.5T640-640q0-17-"
    "11.5-28.5T600-680q-17 0-28.5 11.5T560-640q0 17 11.5 28.5T600-600ZM480-200Zm0-440Z";

// Absolute slack per coordinate, needed because curve points such as 6.6667 or 27.6142 and bounds
// such as 50/√3 are not exact in float.
constexpr float kTolerance = 1e-3f;

// Short builders for expected points; Cl also carries a point, which the cases show is the
// sub-path start the pen returns to.
TPathPoint Mv(float x, float y) { return {TPathPointKind::MoveTo, {x, y}}; }
TPathPoint Ln(float x, float y) { return {TPathPointKind::LineTo, {x, y}}; }
TPathPoint Cv(float x, float y) { return {TPathPointKind::CurveTo, {x, y}}; }
TPathPoint Cl(float x, float y) { return {TPathPointKind::Close, {x, y}}; }

// Compares kind and both coordinates of each point; ASSERT on the size leaves this helper early so
// the loop never indexes past the shorter vector.
void ExpectPoints(const std::vector<TPathPoint>& actual, const std::vector<TPathPoint>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    // Labels any failure below with the point index.
    SCOPED_TRACE("point " + std::to_string(i));
    EXPECT_EQ(actual[i].Kind, expected[i].Kind);
    EXPECT_NEAR(actual[i].Point.X, expected[i].Point.X, kTolerance);
    EXPECT_NEAR(actual[i].Point.Y, expected[i].Point.Y, kTolerance);
  }
}

// Bounds come from curve extrema and scaled arc radii, so each edge is compared within kTolerance
// instead of with operator==.
void ExpectRect(const TRectF& actual, const TRectF& expected) {
  EXPECT_NEAR(actual.Left, expected.Left, kTolerance);
  EXPECT_NEAR(actual.Top, expected.Top, kTolerance);
  EXPECT_NEAR(actual.Right, expected.Right, kTolerance);
  EXPECT_NEAR(actual.Bottom, expected.Bottom, kTolerance);
}

// Records a failure but still returns the path, so the calling test goes on to compare points. The
// streamed message only runs when the expectation fails, which is only when Error() holds a value.
TPathData ParseValid(std::string_view svg) {
  TPathData path;
  EXPECT_TRUE(path.SetData(svg));
  EXPECT_FALSE(path.Error().has_value()) << path.Error()->Offset << ": " << path.Error()->Message;
  return path;
}

// --- strings to absolute points -------------------------------------------

struct TPointsCase {
  // Svg is the text to parse; Points are the absolute points it must yield.
  std::string_view Svg;
  std::vector<TPathPoint> Points;
  // Makes gtest print the failing case as its quoted string.
  friend void PrintTo(const TPointsCase& c, std::ostream* os) { *os << '"' << c.Svg << '"'; }
};

class PathDataPoints : public ::testing::TestWithParam<TPointsCase> {};

// Relative commands are expected already resolved against the pen, so every expected point is
// absolute.
TEST_P(PathDataPoints, ParsesToAbsolutePoints) {
  const TPathData path = ParseValid(GetParam().Svg);
  ExpectPoints(path.Points(), GetParam().Points);
}

// Worked examples: in "M1.5.5.5.5" a second dot starts a new number, giving 1.5, .5, .5, .5, so a
// moveto and one implicit lineto. "m10 10 5 5 1 1" is relative throughout, reaching (15,15) then
// (16,16). For Q30 30 60 0 from (0,0), each cubic control lies two thirds of the way to the
// quadratic control: (20,20) and (60 − 20, 20) = (40,20).
INSTANTIATE_TEST_SUITE_P(
    Grammar, PathDataPoints,
    ::testing::Values(
        // Number forms.
        TPointsCase{"M28.5-11.5", {Mv(28.5f, -11.5f)}},
        TPointsCase{"M.5.5", {Mv(0.5f, 0.5f)}},
        TPointsCase{"M-.5-.5", {Mv(-0.5f, -0.5f)}},
        TPointsCase{"M1e-3 1E+2", {Mv(0.001f, 100)}},
        TPointsCase{"M1e2-1e2", {Mv(100, -100)}},
        TPointsCase{"M+1,+2", {Mv(1, 2)}},
        TPointsCase{"M1.,2.", {Mv(1, 2)}},
        TPointsCase{"M1.e1 00.5", {Mv(10, 0.5f)}},
        TPointsCase{"M0.0001e4-25e-1", {Mv(1, -2.5f)}},
        TPointsCase{"M1e-999 -0", {Mv(0, 0)}},  // underflow is zero, not an error
        TPointsCase{"M1.5.5.5.5", {Mv(1.5f, 0.5f), Ln(0.5f, 0.5f)}},
        // Separators.
        TPointsCase{" \t\r\n\fM \t1\n,\r2\f ,  3 4 ", {Mv(1, 2), Ln(3, 4)}},
        TPointsCase{"M1 2L3 4l5 6", {Mv(1, 2), Ln(3, 4), Ln(8, 10)}},
        // Implicit repetition: after a moveto the pairs are linetos.
        TPointsCase{"M0 0 10 10 20 0", {Mv(0, 0), Ln(10, 10), Ln(20, 0)}},
        TPointsCase{"m10 10 5 5 1 1", {Mv(10, 10), Ln(15, 15), Ln(16, 16)}},
        TPointsCase{"M1 1h1 2-3v1-2", {Mv(1, 1), Ln(2, 1), Ln(4, 1), Ln(1, 1), Ln(1, 2), Ln(1, 0)}},
        TPointsCase{"M0 0H5 1V3 4", {Mv(0, 0), Ln(5, 0), Ln(1, 0), Ln(1, 3), Ln(1, 4)}},
        TPointsCase{"M1 1c1 1 2 2 3 3 1 1 2 2 3 3",
                    {Mv(1, 1), Cv(2, 2), Cv(3, 3), Cv(4, 4), Cv(5, 5), Cv(6, 6), Cv(7, 7)}},
        // Close: the pen returns to the start, and drawing on opens a new
        // sub-path there.
        TPointsCase{"M10 10 l10 0 0 10 z m5 5 l1 0",
                    {Mv(10, 10), Ln(20, 10), Ln(20, 20), Cl(10, 10), Mv(15, 15), Ln(16, 15)}},
        TPointsCase{"M10 10 L20 10 Z l5 5", {Mv(10, 10), Ln(20, 10), Cl(10, 10), Mv(10, 10), Ln(15, 15)}},
        TPointsCase{"M10 10 L20 10 ZZ", {Mv(10, 10), Ln(20, 10), Cl(10, 10)}},
        TPointsCase{"M5 5z", {Mv(5, 5), Cl(5, 5)}},
        TPointsCase{"M5 5 M0 0 L1 1", {Mv(0, 0), Ln(1, 1)}},  // a lone moveto draws nothing
        // Quadratics become the identical cubic.
        TPointsCase{"M0 0 Q30 30 60 0", {Mv(0, 0), Cv(20, 20), Cv(40, 20), Cv(60, 0)}},
        TPointsCase{"M0 0 Q10 10 20 0 T40 0",
                    {Mv(0, 0), Cv(6.6667f, 6.6667f), Cv(13.3333f, 6.6667f), Cv(20, 0), Cv(26.6667f, -6.6667f),
                     Cv(33.3333f, -6.6667f), Cv(40, 0)}},
        // Smooth cubic reflects the previous second control point.
        TPointsCase{"M0 0 C10 0 20 10 30 10 S50 20 60 20",
                    {Mv(0, 0), Cv(10, 0), Cv(20, 10), Cv(30, 10), Cv(40, 10), Cv(50, 20), Cv(60, 20)}},
        TPointsCase{"M0 0 s10 10 20 0", {Mv(0, 0), Cv(0, 0), Cv(10, 10), Cv(20, 0)}},
        // Half circle: two quarter-turn cubics, k = 4/3 tan(pi/8) * 50.
        TPointsCase{"M0 0 A50 50 0 0 1 100 0",
                    {Mv(0, 0), Cv(0, -27.6142f), Cv(22.3858f, -50), Cv(50, -50), Cv(77.6142f, -50),
                     Cv(100, -27.6142f), Cv(100, 0)}},
        TPointsCase{"M0 0 A0 5 0 0 1 10 0", {Mv(0, 0), Ln(10, 0)}},  // zero radius is a line
        TPointsCase{"M1 1 A5 5 0 0 1 1 1 L2 2", {Mv(1, 1), Ln(2, 2)}}  // arc to itself draws nothing
        ));

// --- different spellings, same path ---------------------------------------

struct TSameCase {
  // Both strings must parse without error; only their resulting points are compared.
  std::string_view Svg;
  std::string_view Reference;
  friend void PrintTo(const TSameCase& c, std::ostream* os) { *os << '"' << c.Svg << "\" vs \"" << c.Reference << '"'; }
};

class PathDataSame : public ::testing::TestWithParam<TSameCase> {};

// Equal output, not equal text, is what makes two spellings the same.
TEST_P(PathDataSame, MatchesReference) {
  const TPathData path = ParseValid(GetParam().Svg);
  const TPathData reference = ParseValid(GetParam().Reference);
  ExpectPoints(path.Points(), reference.Points());
}

// Worked examples: in "a25 25 0 1050 50" the flags are single digits, so they read as large-arc 1
// and sweep 0, then 50 50. In "c1 2 3 4 5 6 s7 8 9 10" the second control (3,4) is reflected about
// the end (5,6) to give (7,8). The relative s arguments are added to (5,6), giving (12,14) and
// (14,16).
INSTANTIATE_TEST_SUITE_P(
    Spellings, PathDataSame,
    ::testing::Values(
        // Arc flags need no separator.
        TSameCase{"M0 0 a25 25 0 1050 50", "M0 0 a25 25 0 1 0 50 50"},
        TSameCase{"M0 0 a25,25,0,1,0,50,50", "M0 0 a25 25 0 1 0 50 50"},
        TSameCase{"M0 0 A10 10 0 0110 10", "M0 0 A10 10 0 0 1 10 10"},
        TSameCase{"M0 0 A50 50 0 0 1 100 0 50 50 0 0 1 200 0", "M0 0 A50 50 0 0 1 100 0 A50 50 0 0 1 200 0"},
        // Radii too small are scaled up; negative radii count as positive.
        TSameCase{"M0 0 A1 1 0 0 1 100 0", "M0 0 A50 50 0 0 1 100 0"},
        TSameCase{"M0 0 A-50-50 0 0 1 100 0", "M0 0 A50 50 0 0 1 100 0"},
        TSameCase{"M0 0 A50 20 360 0 1 100 0", "M0 0 A50 20 0 0 1 100 0"},
        // Relative forms.
        TSameCase{"m1 2 l3 4 h5 v6 c1 1 2 2 3 3 s1 1 2 2 q1 1 2 2 t1 1 a1 1 0 0 0 2 2 z",
                  "M1 2 L4 6 H9 V12 C10 13 11 14 12 15 S13 16 14 17 Q15 18 16 19 T17 20 A1 1 0 0 0 19 22 Z"},
        TSameCase{"M10 10 l10 0 z m5 5", "M10 10 L20 10 Z M15 15"},
        // Smooth curves reflect only after their own kind, else use the pen.
        TSameCase{"M0 0 L30 10 S50 20 60 20", "M0 0 L30 10 C30 10 50 20 60 20"},
        TSameCase{"M0 0 Q10 10 20 0 S30 10 40 0", "M0 0 Q10 10 20 0 C20 0 30 10 40 0"},
        TSameCase{"M0 0 C10 10 20 10 30 0 T60 0", "M0 0 C10 10 20 10 30 0 Q30 0 60 0"},
        TSameCase{"M0 0 Q10 10 20 0 T40 0 T60 0", "M0 0 Q10 10 20 0 Q30 -10 40 0 Q50 10 60 0"},
        TSameCase{"M0 0 Q10 10 20 0 Z T40 0", "M0 0 Q10 10 20 0 Z Q0 0 40 0"},
        TSameCase{"M0 0 C0 5 5 5 5 0 A1 1 0 0 1 7 0 S9 2 10 0", "M0 0 C0 5 5 5 5 0 A1 1 0 0 1 7 0 C7 0 9 2 10 0"},
        TSameCase{"M0 0 c1 2 3 4 5 6 s7 8 9 10", "M0 0 C1 2 3 4 5 6 C7 8 12 14 14 16"}));

// --- bounds -----------------------------------------------------------------

struct TBoundsCase {
  // Name becomes the test name; Bounds is the exact expected box, Left Top Right Bottom.
  std::string_view Name;
  std::string_view Svg;
  TRectF Bounds;
  friend void PrintTo(const TBoundsCase& c, std::ostream* os) { *os << '"' << c.Svg << '"'; }
};

class PathDataBounds : public ::testing::TestWithParam<TBoundsCase> {};

// Exact within kTolerance.
TEST_P(PathDataBounds, AreExact) { ExpectRect(ParseValid(GetParam().Svg).GetBounds(), GetParam().Bounds); }

// Yields the case Name, which is why every Name is a single word of letters.
std::string BoundsCaseName(const ::testing::TestParamInfo<TBoundsCase>& row) { return std::string(row.param.Name); }

// Half the 50√2 chord from (0,0) to (50,50): the radius PackedFlagsArc is grown to, about 35.36.
const float kHalfDiagonal = 25 * std::sqrt(2.0f);
// The x extremes of CubicS, about ±28.87.
const float kSExtreme = 50 / std::sqrt(3.0f);

// CubicBump: y(t) = −300 t(1−t) peaks at t = 1/2 at −75, not at the −100 of the controls. QuadBump
// reaches half its control height, −50. A trailing moveto widens the box to (50,50), while a
// moveto followed by another moveto leaves no trace.
INSTANTIATE_TEST_SUITE_P(
    Geometry, PathDataBounds,
    ::testing::Values(
        TBoundsCase{"Empty", "", TRectF{}}, TBoundsCase{"Blank", " \t\n", TRectF{}},
        TBoundsCase{"LonePoint", "M3 4", {3, 4, 3, 4}},
        // Lone movetos: a trailing one counts, a replaced one does not.
        TBoundsCase{"TrailingMove", "M0 0 L10 10 M50 50", {0, 0, 50, 50}},
        TBoundsCase{"ReplacedMove", "M-5 -5 M0 0 L10 10", {0, 0, 10, 10}},
        TBoundsCase{"ClosedPoint", "M0 0 L10 10 Z m20 0 z", {0, 0, 20, 10}},
        // Curve extrema, not control points.
        TBoundsCase{"CubicBump", "M0 0 C0 -100 100 -100 100 0", {0, -75, 100, 0}},
        // x(t) = 300 t(1-t)(1-2t), extreme where t(1-t) = 1/6: ±50/√3.
        TBoundsCase{"CubicS", "M0 0 C100 0 -100 100 0 100", {-kSExtreme, 0, kSExtreme, 100}},
        TBoundsCase{"QuadBump", "M0 0 Q50 -100 100 0", {0, -50, 100, 0}},
        TBoundsCase{"HalfCircle", "M0 0 A50 50 0 0 1 100 0", {0, -50, 100, 0}},
        TBoundsCase{"HalfCircleOtherSweep", "M0 0 A50 50 0 0 0 100 0", {0, 0, 100, 50}},
        // Radius 25 is too small for the 50√2 chord: grown to 25√2 around (25, 25).
        TBoundsCase{"PackedFlagsArc", "M0 0 a25 25 0 1050 50", {25 - kHalfDiagonal, 0, 50, 25 + kHalfDiagonal}},
        // Large arc, positive sweep: centre (50, 50), from -90° round to 180°.
        TBoundsCase{"ThreeQuarterArc", "M50 0 A50 50 0 1 1 0 50", {0, 0, 100, 100}},
        // Turned a quarter, the 20 radius lies along y; the chord is that axis.
        TBoundsCase{"RotatedHalfEllipse", "M0 0 A20 10 90 0 1 0 40", {0, 0, 10, 40}},
        TBoundsCase{"WarningIcon", kWarningIcon, {40, -880, 920, -120}},
        TBoundsCase{"ErrorIcon", kErrorIcon, {120, -840, 840, -120}},
        TBoundsCase{"InformationIcon", kInformationIcon, {80, -880, 880, -80}},
        TBoundsCase{"ConfirmationIcon", kConfirmationIcon, {160, -880, 800, -80}},
        TBoundsCase{"CustomIcon", kCustomIcon, {160, -840, 800, -120}}),
    BoundsCaseName);

// --- malformed data keeps the valid prefix ----------------------------------

struct TErrorCase {
  // Offset is the byte position of the reported error in Svg.
  std::string_view Svg;
  std::string_view Prefix;  // parses to what must survive
  std::size_t Offset;
  friend void PrintTo(const TErrorCase& c, std::ostream* os) { *os << '"' << c.Svg << "\" at " << c.Offset; }
};

class PathDataErrors : public ::testing::TestWithParam<TErrorCase> {};

// A failed parse must keep Data() as the full given text, set a non-empty message, and leave
// exactly the points and bounds that the valid Prefix parses to.
TEST_P(PathDataErrors, KeepPrefixAndReportOffset) {
  TPathData path;
  EXPECT_FALSE(path.SetData(GetParam().Svg));
  ASSERT_TRUE(path.Error().has_value());
  EXPECT_EQ(path.Error()->Offset, GetParam().Offset) << path.Error()->Message;
  EXPECT_FALSE(path.Error()->Message.empty());
  EXPECT_EQ(path.Data(), GetParam().Svg);
  const TPathData prefix = ParseValid(GetParam().Prefix);
  ExpectPoints(path.Points(), prefix.Points());
  ExpectRect(path.GetBounds(), prefix.GetBounds());
}

using namespace std::string_view_literals;

// Worked offsets: in "M10 10 L20" the missing y is reported at 10, the end of the text. In "M0 0
// 10 10 20" the repeat "10 10" completes, so only the lone "20" fails, at 13. In "L1e 2" the error
// falls on the "e" at 7. The NUL case is built with the sv literal so the string keeps its
// embedded zero, found at 9. The two bytes at 10 in the last case are not accepted as a separator.
INSTANTIATE_TEST_SUITE_P(
    Malformed, PathDataErrors,
    ::testing::Values(
        TErrorCase{"L10 10", "", 0}, TErrorCase{"  10 10", "", 2}, TErrorCase{"Z", "", 0},
        TErrorCase{"M", "", 1}, TErrorCase{"M10", "", 3}, TErrorCase{"M,0 0", "", 1},
        TErrorCase{"M10 10 L20", "M10 10", 10},
        TErrorCase{"M0 0 10 10 20", "M0 0 10 10", 13},  // completed repeats survive
        TErrorCase{"M0 0 L1 1 X2 2", "M0 0 L1 1", 10}, TErrorCase{"M0 0 Z 5 5", "M0 0 Z", 7},
        TErrorCase{"M0 0 L1,,2", "M0 0", 8}, TErrorCase{"M0 0 L1 2,", "M0 0 L1 2", 10},
        TErrorCase{"M0 0 L1 2,L3 4", "M0 0 L1 2", 10}, TErrorCase{"M0 0 L-", "M0 0", 6},
        TErrorCase{"M0 0 L. 1", "M0 0", 6}, TErrorCase{"M0 0 L+-1 1", "M0 0", 6},
        TErrorCase{"M0 0 L1e 2", "M0 0", 7},  // "e" without digits ends the number
        TErrorCase{"M0 0 Lnan 0", "M0 0", 6}, TErrorCase{"M0 0 Linf 0", "M0 0", 6},
        TErrorCase{"M0 0 L1e999 0", "M0 0", 6}, TErrorCase{"M0 0 L0 -1e39", "M0 0", 8},
        TErrorCase{"M3e38 0 l3e38 0", "M3e38 0", 9},  // finite numbers, sum out of range
        TErrorCase{"M0 0 C1 1 2 2 3", "M0 0", 15}, TErrorCase{"M0 0 Q1 1 2 2 T", "M0 0 Q1 1 2 2", 15},
        TErrorCase{"M0 0 A10 10 0 2 0 5 5", "M0 0", 14}, TErrorCase{"M0 0 A10 10 0 1", "M0 0", 15},
        TErrorCase{"M0 0 A10 10 0 1 0 5", "M0 0", 19},
        TErrorCase{"M0 0 a1 1 0 0 1 2 0 1 1 0 0 1 2", "M0 0 a1 1 0 0 1 2 0", 31},
        TErrorCase{"M0 0 L1 1\0L2 2"sv, "M0 0 L1 1", 9}, TErrorCase{"M0 0 L1 1 M", "M0 0 L1 1", 11},
        TErrorCase{"M0 0 L1 1 \xC2\xA0L2 2", "M0 0 L1 1", 10}));

// --- builders, state and scale ----------------------------------------------

TEST(PathDataBuilders, TrackBoundsAndOpenSubpaths) {
  TPathData path;
  path.MoveTo({10, 10});
  EXPECT_EQ(path.GetBounds(), (TRectF{10, 10, 10, 10}));
  // Control points dip to y −10, but the curve itself only reaches −5 at t = 1/2, as the bounds
  // below show.
  path.CurveTo({10, -10}, {30, -10}, {30, 10});
  path.ClosePath();
  path.LineTo({0, 20});  // after a close, drawing starts at the sub-path start
  ExpectPoints(path.Points(), {Mv(10, 10), Cv(10, -10), Cv(30, -10), Cv(30, 10), Cl(10, 10), Mv(10, 10), Ln(0, 20)});
  ExpectRect(path.GetBounds(), {0, -5, 30, 20});
  // The second moveto replaces the first, so −40 leaves no trace and the trailing −20 counts.
  path.MoveTo({-40, 0});
  path.MoveTo({-20, 0});
  ExpectRect(path.GetBounds(), {-20, -5, 30, 20});

  TPathData fresh;
  // With no moveto yet, an implicit MoveTo(0,0) is inserted first.
  fresh.LineTo({5, 5});  // no moveto yet: starts at the origin
  ExpectPoints(fresh.Points(), {Mv(0, 0), Ln(5, 5)});
  ExpectRect(fresh.GetBounds(), {0, 0, 5, 5});
}

TEST(PathDataState, SetDataReplacesEverything) {
  // The constructor parses at once, and the trailing "X" leaves an error.
  TPathData path("M0 0 L5 5 X");
  ASSERT_TRUE(path.Error().has_value());
  // A good parse clears the earlier error and drops the earlier points.
  EXPECT_TRUE(path.SetData("M1 1 L2 2"));
  EXPECT_FALSE(path.Error().has_value());
  ExpectPoints(path.Points(), {Mv(1, 1), Ln(2, 2)});
  ExpectRect(path.GetBounds(), {1, 1, 2, 2});
  // Empty text is valid and yields an empty path and a default TRectF.
  EXPECT_TRUE(path.SetData(""));
  EXPECT_TRUE(path.IsEmpty());
  EXPECT_EQ(path.GetBounds(), TRectF{});
}

TEST(PathDataScale, LongPathParsesCompletely) {
  constexpr int kSegments = 200000;
  std::string svg = "M0 0";
  // Alternate steps zigzag between y 1 and y 0 and end at (200000,0).
  for (int i = 0; i < kSegments; ++i) svg += i % 2 ? "l1-1" : "l1 1";
  // Arc of radius 1 to (200002,0) with sweep 1 bulges to y −1, as HalfCircle does, which sets the
  // −1 top.
  svg += "a1 1 0 0 1 2 0z";
  const TPathData path = ParseValid(svg);
  // One move, one point per line, six for the two quarter-turn arc cubics, and the close.
  ASSERT_EQ(path.Points().size(), std::size_t{1 + kSegments + 6 + 1});
  ExpectRect(path.GetBounds(), {0, -1, kSegments + 2, 1});
}

// The hash follows the points: equal points hash alike, any change to a
// point (a moveto replaced in place too) changes it.
TEST(PathDataHash, FollowsThePoints) {
  TPathData a("M0 0 L10 0 L10 10Z"), b("M0 0 L10 0 L10 10Z");
  EXPECT_EQ(a.Hash(), b.Hash());
  const std::size_t before = a.Hash();
  // Appended after the close, this moveto changes the points and so the hash.
  a.MoveTo({1, 1});
  EXPECT_NE(a.Hash(), before);
  const std::size_t moved = a.Hash();
  a.MoveTo({2, 1});  // replaces the trailing moveto
  EXPECT_NE(a.Hash(), moved);
  // Changing one coordinate of otherwise equal data must change the hash.
  EXPECT_TRUE(b.SetData("M0 0 L10 0 L10 11Z"));
  EXPECT_NE(b.Hash(), before);
}

// Tolerance is passed as both arguments of ReducedPathPoints.
struct TReduceCase {
  const char* Name;
  std::vector<TPathPoint> In;
  float Tolerance;
  std::vector<TPathPoint> Out;
};

class PathReduction : public ::testing::TestWithParam<TReduceCase> {};

TEST_P(PathReduction, KeepsWhatIsCoarserThanTheTolerance) {
  ExpectPoints(ReducedPathPoints(GetParam().In, GetParam().Tolerance, GetParam().Tolerance),
               GetParam().Out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathReduction,
    ::testing::Values(
        TReduceCase{"ShortStepsMergeTheEndStays",
                    {Mv(0, 0), Ln(0.1f, 0), Ln(0.2f, 0), Ln(1, 0), Ln(1.1f, 0.1f), Ln(1.2f, 0)},
                    0.5f,
                    {Mv(0, 0), Ln(1, 0), Ln(1.2f, 0)}},
        TReduceCase{"EachAxisOnItsOwn", {Mv(0, 0), Ln(0.4f, 0.6f), Ln(0.8f, 0.7f)}, 0.5f, {Mv(0, 0), Ln(0.4f, 0.6f), Ln(0.8f, 0.7f)}},
        TReduceCase{"CurvesStayCurves",
                    {Mv(0, 0), Cv(0, 5), Cv(5, 5), Cv(5, 0), Cv(5, 0.1f), Cv(5.1f, 0.1f), Cv(5.1f, 0), Cl(0, 0)},
                    0.5f,
                    {Mv(0, 0), Cv(0, 5), Cv(5, 5), Cv(5, 0), Cl(0, 0)}},
        TReduceCase{"TinySubpathsGo",
                    {Mv(0, 0), Ln(0.1f, 0), Ln(0.1f, 0.1f), Cl(0, 0), Mv(5, 5), Ln(9, 5), Ln(9, 9), Cl(5, 5),
                     Mv(20, 20), Ln(20.2f, 20)},
                    0.5f,
                    {Mv(5, 5), Ln(9, 5), Ln(9, 9), Cl(5, 5)}},
        TReduceCase{"ZeroToleranceKeepsAll",
                    {Mv(0, 0), Ln(0.1f, 0), Cl(0, 0)},
                    0,
                    {Mv(0, 0), Ln(0.1f, 0), Cl(0, 0)}}),
    [](const ::testing::TestParamInfo<TReduceCase>& AInfo) { return std::string(AInfo.param.Name); });

// Thinned to a budget, a path keeps its shape's skeleton: each sub-path
// its move, close and last segment, curves whole, and no more points than
// about the budget, however many sub-paths and points it had.
TEST(PathThinning, KeepsMovesClosesAndCurvesWithinTheBudget) {
  struct TCase {
    const char* Name;
    // Segments counts lines, or curves of three points each, per sub-path.
    int Subpaths, Segments;  // per sub-path
    bool Curves;
    std::size_t Budget;
  };
  // "many small shapes" has 20,000 × 6 = 120,000 points against a limit of 1,500, so most shapes
  // must be dropped; the structure check then applies to those that stay. "under the budget" has 3
  // × 12 = 36 points and must come back unchanged.
  for (const TCase& c : {TCase{"one long line", 1, 100'000, false, 1000},
                         TCase{"one long curve run", 1, 30'000, true, 1000},
                         TCase{"many small shapes", 20'000, 4, false, 1000},
                         TCase{"under the budget", 3, 10, false, 1000}}) {
    SCOPED_TRACE(c.Name);
    TPathData path;
    for (int s = 0; s < c.Subpaths; ++s) {
      path.MoveTo({static_cast<float>(s), 0});
      for (int i = 1; i <= c.Segments; ++i) {
        // y cycles from 0 to 6, so consecutive points do not lie on one line.
        const TPointF p{static_cast<float>(s + i), static_cast<float>(i % 7)};
        if (c.Curves) path.CurveTo({p.X - 0.5f, p.Y + 1}, {p.X - 0.25f, p.Y + 1}, p);
        else path.LineTo(p);
      }
      path.ClosePath();
    }
    const std::vector<TPathPoint> thinned = ThinnedPathPoints(path.Points(), c.Budget);
    // Allows up to half the budget again, 1,500 here.
    EXPECT_LE(thinned.size(), c.Budget + c.Budget / 2);
    // A path already within the budget must come back unchanged.
    if (path.Points().size() <= c.Budget) {
      EXPECT_EQ(thinned, path.Points());
    }
    // Sub-paths stay whole: a move, segments (curves in threes), a close.
    std::size_t i = 0, subpaths = 0;
    while (i < thinned.size()) {
      ASSERT_EQ(thinned[i].Kind, TPathPointKind::MoveTo) << i;
      ++subpaths;
      ++i;
      std::size_t segments = 0;
      // A group of three curve points counts as one segment.
      for (; i < thinned.size() && thinned[i].Kind != TPathPointKind::Close; ++segments)
        if (thinned[i].Kind == TPathPointKind::CurveTo) {
          // Guards the two reads that follow from going past the end.
          ASSERT_LT(i + 2, thinned.size());
          ASSERT_EQ(thinned[i + 1].Kind, TPathPointKind::CurveTo);
          ASSERT_EQ(thinned[i + 2].Kind, TPathPointKind::CurveTo);
          i += 3;
        } else {
          ASSERT_EQ(thinned[i].Kind, TPathPointKind::LineTo) << i;
          ++i;
        }
      // Every built sub-path was closed, so each kept one must still end with its Close.
      ASSERT_LT(i, thinned.size());  // its close
      ++i;
      EXPECT_GE(segments, 1u);
    }
    EXPECT_GE(subpaths, 1u);
  }
}

}  // namespace
}  // namespace ui
