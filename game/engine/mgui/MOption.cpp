/*
 * Expands the shared accessor list into one setter and getter per flag, matching the header's
 * declarations.
 */
#include "game/engine/mgui/MOption.h"

namespace Quelm::MGui {

#define ZV_MOPTION_DEFINE(setter, getter, bit)         \
    void MOption::setter(bool on) { SetBit(bit, on); } \
    bool MOption::getter() const { return HasBit(bit); }
ZV_MOPTION_ACCESSORS(ZV_MOPTION_DEFINE)
#undef ZV_MOPTION_DEFINE

} // namespace Quelm::MGui
