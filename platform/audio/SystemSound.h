#pragma once
// System sounds: the phone plays short sounds by id, and one id (4095) vibrates the device.
// Nothing sounds or vibrates here; each request is counted so that a test can see it.
#include <cstdint>

namespace zvp {

void AudioServicesPlaySystemSound(uint32_t soundId);
// How many times the sound was requested since the last reset.
int SystemSoundPlayCount(uint32_t soundId);
void ResetSystemSoundCounts();

} // namespace zvp
