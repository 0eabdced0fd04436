// Placeholder until the parser lands.
#include "ui/core/PathData.h"
namespace ui {
bool TPathData::SetData(std::string_view svg) { FData = std::string(svg); return true; }
void TPathData::Clear() { FPoints.clear(); FBounds = {}; FError.reset(); }
void TPathData::MoveTo(TPointF p) { FPoints.push_back({TPathPointKind::MoveTo, p}); }
void TPathData::LineTo(TPointF p) { FPoints.push_back({TPathPointKind::LineTo, p}); }
void TPathData::CurveTo(TPointF a, TPointF b, TPointF c) { FPoints.push_back({TPathPointKind::CurveTo, a}); FPoints.push_back({TPathPointKind::CurveTo, b}); FPoints.push_back({TPathPointKind::CurveTo, c}); }
void TPathData::ClosePath() { FPoints.push_back({TPathPointKind::Close, {}}); }
void TPathData::RecomputeBounds() {}
}
