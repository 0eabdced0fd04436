/*
 * Checks the fixed tables the dialog library exposes, without opening any dialog. It covers each
 * button kind's caption and modal result, each dialog type's accent colour and icon path, how a
 * 16-bit button set becomes an ordered list of kinds, and the shared close callback. The expected
 * tables are written out in full, so a change in any caption, colour or icon string fails here.
 * Ordinals outside the defined kinds and types are also fed in, to pin down that lookups then give
 * 0, no accent or an empty icon.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/Tovik.Fmx.Dialogs.h"
#include "ui/core/PathData.h"

using namespace Tovik::Fmx::Dialogs;

namespace {

// One expected row per button kind: its caption in UTF-16 and the modal result the library must
// report for that kind.
struct KindRow {
  TMsgDlgBtn Kind;
  std::u16string Caption;
  TModalResult Result;
};

// The results do not follow kind order: mbHelp gives 9 and mbClose gives 8, and no kind gives 10
// or 11, so this column cannot be derived from the ordinal.
const KindRow kKinds[] = {
    {mbYes, u"Sim", 6},
    {mbNo, u"N\u00E3o", 7},
    {mbOK, u"OK", 1},
    {mbCancel, u"Cancelar", 2},
    {mbAbort, u"Abortar", 3},
    {mbRetry, u"Novamente", 4},
    {mbIgnore, u"Ignorar", 5},
    {mbAll, u"Todos", 12},
    {mbNoToAll, u"N\u00E3o Para Todos", 13},
    {mbYesToAll, u"Sim Para Todos", 14},
    {mbHelp, u"Ajudar", 9},
    {mbClose, u"Fechar", 8},
};

}  // namespace

TEST(DialogCatalogue, EachKindHasItsCaptionAndResult) {
  // There are twelve captions, one per kind from mbYes to mbClose, and the loop below indexes them
  // by kind.
  ASSERT_EQ(ButtonCaptions.size(), 12u);
  for (const KindRow& row : kKinds) {
    // The kind's ordinal labels any failure, so a broken row can be told apart from the others.
    SCOPED_TRACE(static_cast<int>(row.Kind));
    EXPECT_EQ(ButtonCaptions[row.Kind], row.Caption);
    EXPECT_EQ(ButtonModalResult(row.Kind), row.Result);
  }
  // The accent is one UTF-16 code unit, not a UTF-8 pair.
  EXPECT_EQ(ButtonCaptions[mbNo].size(), 3u);
  // Index 1 is the middle of the three code units in the mbNo caption, which is the accented
  // letter.
  EXPECT_EQ(ButtonCaptions[mbNo][1], u'\u00E3');
}

TEST(DialogCatalogue, OrdinalsOutsideTheKindsHaveNoResult) {
  // Ordinal 12 is one past mbClose, and INT_MIN and INT_MAX test the extremes; each of them must
  // map to 0.
  for (int ordinal : {-1, 12, 13, 16, 255, INT_MIN, INT_MAX}) EXPECT_EQ(ButtonModalResult(ordinal), 0) << ordinal;
  // 10 and 11 are never produced.
  for (int ordinal = 0; ordinal < 12; ++ordinal) {
    // Results 10 and 11 are holes in the table, and no ordinal from 0 to 11 may land on them.
    EXPECT_NE(ButtonModalResult(ordinal), 10);
    EXPECT_NE(ButtonModalResult(ordinal), 11);
  }
}

TEST(DialogCatalogue, EachTypeHasItsAccentAndAWholeIcon) {
  // Each icon as its text is written, character for character: a change
  // anywhere in a string shows here, not only at its ends.
  struct Row {
    TMsgDlgType Type;
    TAlphaColor Accent;
    // The exported colour constant is checked against the literal, so a change to either one shows
    // here.
    TAlphaColor Constant;
    std::string_view IconConstant;
    std::string_view Icon;
  };
  const Row rows[] = {
      {mtWarning, 0xFFFFC107, ColorWarning, IconWarning,
       "m40-120 440-760 440 760H40Zm138-80h604L480-720 178-200Zm302-40q17 0 28.5-11.5T520-280"
       "q0-17-11.5-28.5T480-320q-17 0-28.5 11.5T440-280q0 17 11.5 28.5T480-240Zm-40-120h80v-200h-80v200Z"
       "m40-100Z"},
      {mtError, 0xFFDC3545, ColorError, IconError,
       "M330-120 120-330v-300l210-210h300l210 210v300L630-120H330Z"
       "m36-190 114-114 114 114 56-56-114-114 114-114-56-56-114 114-114-114-56 56 114 114-114 114 56 56Z"
       "m-2 110h232l164-164v-232L596-760H364L200-596v232l164 164Zm116-280Z"},
      {mtInformation, 0xFF17A2B8, ColorInformation, IconInformation,
       "M440-280h80v-240h-80v240Zm40-320q17 0 28.5-11.5T520-640q0-17-11.5-28.5T480-680q-17 0-28.5 11.5"
       "T440-640q0 17 11.5 28.5T480-600Zm0 520q-83 0-156-31.5T197-197q-54-54-85.5-127T80-480"
       "q0-83 31.5-156T197-763q54-54 127-85.5T480-880q83 0 156 31.5T763-763q54 54 85.5 127T880-480"
       "q0 83-31.5 156T763-197q-54 54-127 85.5T480-80Zm0-80q134 0 227-93t93-227q0-134-93-227t-227-93"
       "q-134 0-227 93t-93 227q0 134 93 227t227 93Zm0-320Z"},
      {mtConfirmation, 0xFF28A745, ColorConfirmation, IconConfirmation,
       "M480-80q-139-35-229.5-159.5T160-516v-244l320-120 320 120v244q0 152-90.5 276.5T480-80Zm0-84"
       "q104-33 172-132t68-220v-189l-240-90-240 90v189q0 121 68 220t172 132Zm0-316Zm0 200q17 0 29.5-12.5"
       "T522-322q0-17-12.5-29.5T480-364q-17 0-29.5 12.5T438-322q0 17 12.5 29.5T480-280Zm-29-128h60v-22"
       "q0-11 5-21 6-14 16-23.5t21-19.5q17-17 29.5-38t12.5-46q0-45-34.5-73.5T480-680q-40 0-71.5 23"
       "T366-596l54 22q6-20 22.5-34t37.5-14q22 0 38.5 13t16.5 33q0 17-10.5 31.5T501-518q-12 11-24 22.5"
       "T458-469q-7 14-7 29.5v31.5Z"},
      {mtCustom, 0xFF007BFF, ColorCustom, IconCustom,
       "M160-120v-200q0-33 23.5-56.5T240-400h480q33 0 56.5 23.5T800-320v200H160Zm200-320"
       "q-83 0-141.5-58.5T160-640q0-83 58.5-141.5T360-840h240q83 0 141.5 58.5T800-640q0 83-58.5 141.5"
       "T600-440H360ZM240-200h480v-120H240v120Zm120-320h240q50 0 85-35t35-85q0-50-35-85t-85-35H360"
       "q-50 0-85 35t-35 85q0 50 35 85t85 35Zm0-80q17 0 28.5-11.5T400-640q0-17-11.5-28.5T360-680"
       "q-17 0-28.5 11.5T320-640q0 17 11.5 28.5T360-600Zm240 0q17 0 28.5-11.5T640-640q0-17-11.5-28.5"
       "T600-680q-17 0-28.5 11.5T560-640q0 17 11.5 28.5T600-600ZM480-200Zm0-440Z"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.Type));
    EXPECT_EQ(row.Constant, row.Accent);
    EXPECT_EQ(AccentColor(row.Type), row.Accent);
    EXPECT_EQ(row.IconConstant, row.Icon);
    // The lookup by type must return exactly the exported constant's text, compared character for
    // character.
    const std::string_view icon = IconPathData(row.Type);
    EXPECT_EQ(icon, row.Icon);
    ui::TPathData path;
    // Error() is checked before it is read, so a failed parse that has no error object still
    // prints an empty message.
    EXPECT_TRUE(path.SetData(icon)) << (path.Error() ? path.Error()->Message : "");
    const ui::TRectF b = path.GetBounds();
    // The bounds must lie with x in 0..960 and y in -960..0, and be wider and taller than 500. A
    // string that parses but draws only a small fragment therefore fails.
    EXPECT_GE(b.Left, 0);
    EXPECT_LE(b.Right, 960);
    EXPECT_GE(b.Top, -960);
    EXPECT_LE(b.Bottom, 0);
    EXPECT_GT(b.Width(), 500);
    EXPECT_GT(b.Height(), 500);
  }
}

TEST(DialogCatalogue, TypesOutsideTheFiveHaveNeitherAccentNorIcon) {
  // Ordinals 0 to 4 are the five types. From 5 upward, AccentColor returns an empty optional and
  // IconPathData returns an empty view.
  for (int ordinal : {5, 6, 100, 255}) {
    const auto type = static_cast<TMsgDlgType>(ordinal);
    EXPECT_FALSE(AccentColor(type).has_value()) << ordinal;
    EXPECT_TRUE(IconPathData(type).empty()) << ordinal;
  }
}

TEST(DialogCatalogue, ButtonListWalksKindsInAscendingOrderAndIgnoresHighBits) {
  struct Row {
    std::uint16_t Bits;
    std::vector<TMsgDlgBtn> Expected;
  };
  const std::vector<TMsgDlgBtn> all{mbYes,   mbNo,  mbOK,      mbCancel,   mbAbort, mbRetry,
                                    mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp,  mbClose};
  // 0x000B is bits 0, 1 and 3, which gives mbYes, mbNo and mbCancel. 0x0C00 is bits 10 and 11,
  // which gives mbHelp and then mbClose.
  const Row rows[] = {
      {0x0000, {}},
      {0x0004, {mbOK}},
      {0x000B, {mbYes, mbNo, mbCancel}},
      {0x0FFF, all},
      {0xF00B, {mbYes, mbNo, mbCancel}},  // bits 12..15 carry no kind
      {0xF000, {}},
      {0xFFFF, all},
      {0x0C00, {mbHelp, mbClose}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Bits);
    EXPECT_EQ(ButtonList(TMsgDlgButtons(row.Bits)), row.Expected);
    // Masking to the low twelve bits must not change the list, so bits 12 to 15 are ignored in
    // every row.
    EXPECT_EQ(ButtonList(TMsgDlgButtons(row.Bits)),
              ButtonList(TMsgDlgButtons(static_cast<std::uint16_t>(row.Bits & 0x0FFF))));
  }
  std::vector<TModalResult> results;
  for (TMsgDlgBtn kind : ButtonList(TMsgDlgButtons(0xFFFF))) results.push_back(ButtonModalResult(kind));
  // All twelve kinds walked in bit order give their results in that order, not sorted: mbHelp's 9
  // comes before mbClose's 8.
  EXPECT_EQ(results, (std::vector<TModalResult>{6, 7, 1, 2, 3, 4, 5, 12, 13, 14, 9, 8}));
}

TEST(DialogCatalogue, ButtonSetIsSixteenBitsWritableAsAListOfKinds) {
  const TMsgDlgButtons yesNoCancel{mbCancel, mbYes, mbNo, mbYes};  // order and repeats do not matter
  // 11 = 1 (mbYes) + 2 (mbNo) + 8 (mbCancel). The repeated mbYes sets its bit only once.
  EXPECT_EQ(yesNoCancel.Bits(), 11);
  EXPECT_TRUE(yesNoCancel.Contains(mbNo));
  EXPECT_FALSE(yesNoCancel.Contains(mbOK));
  EXPECT_EQ(TMsgDlgButtons{mbOK}.Bits(), 4);
  EXPECT_EQ(TMsgDlgButtons{}.Bits(), 0);
  EXPECT_TRUE(TMsgDlgButtons{}.Empty());
  // Empty looks only at the kind bits. 0xF000 has none of them, yet Bits() on such a set still
  // returns the high bits, as checked below.
  EXPECT_TRUE(TMsgDlgButtons(0xF000).Empty());

  TMsgDlgButtons set;
  // += and + set a kind's bit and -= clears it. mbClose is bit 11 and mbHelp is bit 10, hence
  // 0x0C00.
  set += mbClose;
  set = set + mbHelp;
  EXPECT_EQ(set.Bits(), 0x0C00);
  set -= mbClose;
  EXPECT_EQ(set, TMsgDlgButtons{mbHelp});
  EXPECT_EQ((TMsgDlgButtons{mbYes} + TMsgDlgButtons{mbNo}).Bits(), 3);

  // A value that is no kind neither enters nor is found.
  set += static_cast<TMsgDlgBtn>(12);
  // Neither 12 nor 200 is a kind, so no bit is set and the set stays 0x0400, which is mbHelp
  // alone.
  set += static_cast<TMsgDlgBtn>(200);
  EXPECT_EQ(set.Bits(), 0x0400);
  const TMsgDlgButtons high(0xF004);
  EXPECT_EQ(high.Bits(), 0xF004);  // held as given
  // 0xF004 has bit 12 set, yet Contains reports no kind 12. Contains accepts only the twelve kinds
  // and does not simply test the bit.
  EXPECT_FALSE(high.Contains(static_cast<TMsgDlgBtn>(12)));
  EXPECT_TRUE(high.Contains(mbOK));
}

TEST(DialogCatalogue, CloseProcIsASharedCallableThatMayBeEmpty) {
  // A default proc, one made from nullptr and one made from an empty std::function all test false.
  EXPECT_FALSE(TCloseDialogProc{});
  EXPECT_FALSE(TCloseDialogProc(nullptr));
  EXPECT_FALSE(TCloseDialogProc(std::function<void(TModalResult)>{}));
  TCloseDialogProc{}(6);  // an empty one does nothing when called

  auto calls = std::make_shared<std::vector<TModalResult>>();
  TCloseDialogProc proc = [calls](TModalResult r) { calls->push_back(r); };
  ASSERT_TRUE(proc);
  TCloseDialogProc copy = proc;
  // Copying shares the one callable instead of cloning the lambda, so both holders count toward
  // UseCount.
  EXPECT_EQ(proc.UseCount(), 2);  // one callable, two holders
  copy(7);
  proc(1);
  EXPECT_EQ(*calls, (std::vector<TModalResult>{7, 1}));

  // The captured state lives as long as the last holder.
  std::weak_ptr<std::vector<TModalResult>> state = calls;
  // Once the test's own pointer and one holder are dropped, the lambda's capture keeps the vector
  // alive. Only clearing the copy frees it.
  calls.reset();
  proc = nullptr;
  EXPECT_FALSE(state.expired());
  copy = {};
  EXPECT_TRUE(state.expired());
}
