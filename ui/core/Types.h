// Enumerations and event signatures shared by the whole layer.
#pragma once

#include <cstdint>
#include <functional>

namespace ui {

class TElement;

// How a control places itself in its parent. Processing order within one
// parent: MostTop, MostBottom, MostLeft, MostRight, Top, Bottom, Left, Right,
// Client, then Contents, Center, VertCenter and HorzCenter.
enum class TAlignLayout : std::uint8_t {
  None,
  Top,
  Bottom,
  Left,
  Right,
  MostTop,
  MostBottom,
  MostLeft,
  MostRight,
  Client,
  Contents,
  Center,
  VertCenter,
  HorzCenter,
};

enum class TMouseButton : std::uint8_t { Left, Right, Middle };

// Modifier keys and held buttons, as a bit set.
using TShiftState = std::uint16_t;
namespace TShift {
inline constexpr TShiftState Shift = 1 << 0;
inline constexpr TShiftState Alt = 1 << 1;
inline constexpr TShiftState Ctrl = 1 << 2;
inline constexpr TShiftState Left = 1 << 3;
inline constexpr TShiftState Right = 1 << 4;
inline constexpr TShiftState Middle = 1 << 5;
inline constexpr TShiftState Double = 1 << 6;
// A key press the system repeats while the key is held down, not a press
// of its own.
inline constexpr TShiftState Repeat = 1 << 7;
}  // namespace TShift

// Virtual key codes the layer itself reacts to (values of the usual desktop set).
using TKey = std::uint16_t;
namespace vk {
inline constexpr TKey Back = 8;
inline constexpr TKey Tab = 9;
inline constexpr TKey Return = 13;
inline constexpr TKey Escape = 27;
inline constexpr TKey Space = 32;
inline constexpr TKey Left = 37;
inline constexpr TKey Up = 38;
inline constexpr TKey Right = 39;
inline constexpr TKey Down = 40;
}  // namespace vk

// Corner selection for rounded rectangles.
using TCorners = std::uint8_t;
namespace TCorner {
inline constexpr TCorners TopLeft = 1 << 0;
inline constexpr TCorners TopRight = 1 << 1;
inline constexpr TCorners BottomLeft = 1 << 2;
inline constexpr TCorners BottomRight = 1 << 3;
inline constexpr TCorners All = TopLeft | TopRight | BottomLeft | BottomRight;
}  // namespace TCorner

enum class TBrushKind : std::uint8_t { None, Solid };

// Event signatures. Handlers are bound as callables; MakeEvent binds an
// (object, method) pair.
using TNotifyEvent = std::function<void(TElement* Sender)>;
using TMouseEvent =
    std::function<void(TElement* Sender, TMouseButton Button, TShiftState Shift, float X, float Y)>;
using TMouseMoveEvent = std::function<void(TElement* Sender, TShiftState Shift, float X, float Y)>;
// The handler may clear Key / KeyChar to stop the default action.
using TKeyEvent =
    std::function<void(TElement* Sender, TKey& Key, char16_t& KeyChar, TShiftState Shift)>;

template <class C, class R, class... A>
auto MakeEvent(C* Object, R (C::*Method)(A...)) {
  return [Object, Method](A... args) { return (Object->*Method)(args...); };
}

}  // namespace ui
