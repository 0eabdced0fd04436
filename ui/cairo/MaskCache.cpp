/*
 * Keeps rasterised alpha masks in a flat vector that is searched linearly, each hit or insertion
 * stamped with a rising clock so that eviction drops the smallest stamp. Add charges each mask
 * stride × height bytes for both surfaces and evicts until both the count cap and the byte cap
 * hold. Scratch hands out a reusable A8 surface over malloc'd memory kept per path, but only for
 * paths whose key already appears in the cache. Promote passes that memory's ownership to the
 * surface and moves it in through Add. Clear destroys everything.
 */
#include "ui/cairo/MaskCache.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace ui::paint {

TMaskCache& TMaskCache::Instance() {
  static TMaskCache cache;
  return cache;
}

const TMaskCache::TMask* TMaskCache::Find(const TKey& AKey) {
  for (TEntry& e : FEntries)
    if (e.Key == AKey) {
      // A hit refreshes the stamp, so lookups count as use for eviction.
      e.LastUse = ++FClock;
      return &e.Mask;
    }
  return nullptr;
}

const TMaskCache::TMask& TMaskCache::Add(const TKey& AKey, TMask AMask) {
  auto size = [](cairo_surface_t* ASurface) {
    return ASurface ? static_cast<std::size_t>(cairo_image_surface_get_stride(ASurface)) *
                          static_cast<std::size_t>(cairo_image_surface_get_height(ASurface))
                    : 0;
  };
  const std::size_t bytes = size(AMask.Surface) + size(AMask.Sides);
  // The empty check ends the loop, so a mask larger than kMaxBytes is still added once everything
  // else is gone.
  while (!FEntries.empty() && (FEntries.size() >= kCapacity || FBytes + bytes > kMaxBytes)) {
    auto oldest = std::min_element(FEntries.begin(), FEntries.end(),
                                   [](const TEntry& a, const TEntry& b) { return a.LastUse < b.LastUse; });
    oldest->Mask.Release();
    FBytes -= oldest->Bytes;
    *oldest = FEntries.back();
    FEntries.pop_back();
  }
  // Pointers from Find or Add may move on the next Add, since push_back and the swap relocate
  // entries.
  FEntries.push_back({AKey, AMask, bytes, ++FClock});
  FBytes += bytes;
  return FEntries.back().Mask;
}

void TMaskCache::TMask::Release() {
  if (Surface) cairo_surface_destroy(Surface);
  if (Sides) cairo_surface_destroy(Sides);
  *this = {};
}

void TMaskCache::Release(TScratch& AScratch) {
  AScratch.Mask.Release();
  std::free(AScratch.Data);
  AScratch = {};
}

const TMaskCache::TMask* TMaskCache::Scratch(const TKey& AKey, int AWidth, int AHeight, int APad) {
  // 1. A path seen before at another size or phase: in the cache, or in
  //    a scratch surface already.
  auto slot = std::find_if(FScratch.begin(), FScratch.end(),
                           [&](const TScratch& s) { return SamePath(s.Key, AKey); });
  // A new scratch slot needs a cached entry of the same path, so a path drawn for the first time
  // gets nullptr.
  if (slot == FScratch.end()) {
    if (std::none_of(FEntries.begin(), FEntries.end(),
                     [&](const TEntry& e) { return SamePath(e.Key, AKey); }))
      return nullptr;
    if (FScratch.size() >= kScratchCapacity) {
      slot = std::min_element(FScratch.begin(), FScratch.end(),
                              [](const TScratch& a, const TScratch& b) { return a.LastUse < b.LastUse; });
      Release(*slot);
    } else {
      slot = FScratch.insert(FScratch.end(), TScratch{});
    }
  }
  // 2. Its memory, grown a power of two at a time as the path grows, and a
  //    surface on it, cleared as a new one is.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, AWidth);
  const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(AHeight);
  if (stride <= 0 || AHeight <= 0) return nullptr;
  slot->Mask.Release();
  if (slot->Capacity < bytes) {
    std::free(slot->Data);
    // For example, 5000 bytes round up to 8192, and 100 bytes go to 128 and then up to the 4096
    // floor.
    slot->Capacity = std::max<std::size_t>(std::bit_ceil(bytes), 4096);
    slot->Data = static_cast<unsigned char*>(std::malloc(slot->Capacity));
    if (!slot->Data) {
      Release(*slot);
      return nullptr;
    }
  }
  // Only the bytes this size uses are cleared; the rest of the capacity stays as it was.
  std::memset(slot->Data, 0, bytes);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(slot->Data, CAIRO_FORMAT_A8, AWidth, AHeight, stride);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    Release(*slot);
    return nullptr;
  }
  slot->Key = AKey;
  slot->Mask = {surface, APad};
  slot->LastUse = ++FClock;
  return &slot->Mask;
}

const TMaskCache::TMask* TMaskCache::Promote(const TKey& AKey) {
  auto slot = std::find_if(FScratch.begin(), FScratch.end(),
                           [&](const TScratch& s) { return s.Mask.Surface && s.Key == AKey; });
  if (slot == FScratch.end()) return nullptr;
  // The memory goes with the surface, freed when the cache lets it go.
  static cairo_user_data_key_t owner;
  // From here the surface frees Data when destroyed, so the slot is erased below rather than
  // released, and the mask is copied before the erase.
  if (cairo_surface_set_user_data(slot->Mask.Surface, &owner, slot->Data,
                                  [](void* AData) { std::free(AData); }) != CAIRO_STATUS_SUCCESS)
    return nullptr;
  const TMask mask = slot->Mask;
  FScratch.erase(slot);
  return &Add(AKey, mask);
}

void TMaskCache::Clear() {
  for (TEntry& e : FEntries) e.Mask.Release();
  FEntries.clear();
  FBytes = 0;
  for (TScratch& s : FScratch) Release(s);
  FScratch.clear();
}

}  // namespace ui::paint
