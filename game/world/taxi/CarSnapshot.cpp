/*
 * Converts the player's car record to a fixed run of 32-bit words and back. A byte cursor, Packer
 * or Unpacker, adds the alignment padding itself, so the layout exists just as an order of calls:
 * carWorkToSnapshot with writeWheel on one side, carWorkFromSnapshot with readWheel on the other.
 * Both sides must list the same fields with the same widths in the same order, because a field
 * added to one side alone shifts what follows it. Pointers to handling tables become numbers in
 * addressOf and pointers again in tableAt.
 */
#include "game/world/taxi/CarSnapshot.h"

#include <cstring>
#include <initializer_list>

#include "game/world/taxi/PlayerCar.h"

namespace {

// A byte cursor over the snapshot with the console's alignment: 16-bit fields on 2 bytes,
// everything else on 4.
class Packer {
public:
    // The cursor borrows the buffer and does not own it, so the array must outlive it;
    // carWorkToSnapshot passes a local array of 240 x 4 = 960 bytes.
    Packer(uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    void u32(uint32_t v) {
        align(4);
        // A value that would cross the end is dropped, yet the cursor still advances, so offsets
        // stay those of the full layout and no byte outside the buffer is touched.
        if (at_ + 4 <= size_)
            for (int b = 0; b < 4; ++b) bytes_[at_ + b] = uint8_t(v >> (8 * b));
        at_ += 4;
    }
    void f32(float f) {
        uint32_t u;
        // Copying the bits instead of converting the number keeps negative zero and NaN patterns
        // intact through a round trip.
        std::memcpy(&u, &f, 4);
        u32(u);
    }
    void vec(const TlVector& v) {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }
    void u16(uint16_t v) {
        align(2);
        if (at_ + 2 <= size_) {
            bytes_[at_] = uint8_t(v);
            bytes_[at_ + 1] = uint8_t(v >> 8);
        }
        at_ += 2;
    }
    size_t offset() const { return at_; }
    // Rounds the cursor up to a multiple of n. After three 16-bit fields it stands 6 bytes into a
    // word group, and align(4) gives (6 + 3) / 4 * 4 = 8, which leaves 2 bytes of padding; an
    // aligned cursor does not move.
    void align(size_t n) { at_ = (at_ + n - 1) / n * n; }

private:
    uint8_t* bytes_;
    size_t size_;
    size_t at_ = 0;
};

// The mirror of Packer: it must apply the same alignment before each width, or the two would
// disagree about where the padding lies.
class Unpacker {
public:
    Unpacker(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    uint32_t u32() {
        align(4);
        uint32_t v = 0;
        // Past the end the value stays 0 while the cursor moves on. Each byte is widened to 32
        // bits before the shift so that the top byte cannot overflow a signed int.
        if (at_ + 4 <= size_)
            for (int b = 0; b < 4; ++b) v |= uint32_t(bytes_[at_ + b]) << (8 * b);
        at_ += 4;
        return v;
    }
    float f32() {
        const uint32_t u = u32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    TlVector vec() {
        TlVector v;
        // Three separate statements fix the reading order as x, y, z; calls placed as arguments of
        // one function would have no guaranteed order.
        v.x = f32();
        v.y = f32();
        v.z = f32();
        return v;
    }
    uint16_t u16() {
        align(2);
        const uint16_t v = at_ + 2 <= size_ ? uint16_t(bytes_[at_] | (bytes_[at_ + 1] << 8)) : 0;
        at_ += 2;
        return v;
    }
    size_t offset() const { return at_; }
    void align(size_t n) { at_ = (at_ + n - 1) / n * n; }

private:
    const uint8_t* bytes_;
    size_t size_;
    size_t at_ = 0;
};

// Finds the row by pointer identity, not by contents, so a car pointing at a copy of a row is not
// recognised. Null and an unrecognised pointer both give 0, which reads back as null. Set 2 of the
// wheel mounts becomes 0x8C0F0000 + 0x30 x 2 = 0x8C0F0060.
template <typename T, size_t N>
uint32_t addressOf(const T* table, const T (&tables)[kHandlingSets][N], uint32_t base, uint32_t stride) {
    if (table == nullptr) return 0;
    for (int s = 0; s < kHandlingSets; ++s)
        if (table == tables[s]) return base + stride * uint32_t(s);
    return 0;
}

// The inverse of addressOf. Address 0 is a valid null pointer; otherwise the address must equal
// the start of a row exactly, so 0x8C0F0064 is refused although it lies inside set 2 of the wheel
// mounts. On false, *out is left untouched.
template <typename T, size_t N>
bool tableAt(uint32_t address, const T (&tables)[kHandlingSets][N], uint32_t base, uint32_t stride, const T** out) {
    if (address == 0) {
        *out = nullptr;
        return true;
    }
    for (int s = 0; s < kHandlingSets; ++s) {
        if (address == base + stride * uint32_t(s)) {
            *out = tables[s];
            return true;
        }
    }
    return false;
}

// One wheel takes 33 words: 2 attributes, 15 floats, 5 vectors of 3 words and two 16-bit angles
// sharing the last word. It therefore ends on a word boundary, and the next wheel follows without
// padding.
void writeWheel(Packer& p, const CarWheel& w) {
    p.u32(uint32_t(w.surfaceAttribute));
    p.u32(uint32_t(w.previousAttribute));
    for (float f : {w.gripLoad, w.extraLoad, w.suspensionLoad, w.tractionLimit, w.longitudinalForce, w.driveForce,
                    w.lateralForce, w.torqueShare, w.gripCoefficient, w.rollingDrag, w.compression, w.suspensionSpeed,
                    w.groundOffset, w.suspensionForce, w.tractionExcess})
        p.f32(f);
    for (const TlVector* v : {&w.forceA, &w.forceB, &w.contactPoint, &w.wallPoint, &w.pushOut}) p.vec(*v);
    p.u16(w.steerAngle);
    p.u16(w.spinAngle);
}

// The pointer lists must keep the sequence used in writeWheel. Two floats swapped here would still
// fill the same space, so neither the size nor the status would reveal it.
void readWheel(Unpacker& u, CarWheel& w) {
    w.surfaceAttribute = int32_t(u.u32());
    w.previousAttribute = int32_t(u.u32());
    for (float* f : {&w.gripLoad, &w.extraLoad, &w.suspensionLoad, &w.tractionLimit, &w.longitudinalForce,
                     &w.driveForce, &w.lateralForce, &w.torqueShare, &w.gripCoefficient, &w.rollingDrag, &w.compression,
                     &w.suspensionSpeed, &w.groundOffset, &w.suspensionForce, &w.tractionExcess})
        *f = u.f32();
    for (TlVector* v : {&w.forceA, &w.forceB, &w.contactPoint, &w.wallPoint, &w.pushOut}) *v = u.vec();
    w.steerAngle = u.u16();
    w.spinAngle = u.u16();
}

} // namespace

void carWorkToSnapshot(const CarWork& car, int32_t driverIndex, uint32_t closingWord,
                       uint32_t (&words)[kCarSnapshotWords]) {
    // The zero fill matters because align skips bytes without writing them; it makes padding come
    // out as 0, so equal records give equal words.
    uint8_t bytes[kCarSnapshotWords * 4] = {};
    Packer p(bytes, sizeof bytes);
    p.u32(uint32_t(driverIndex));
    const CollisionObject& b = car.body;
    p.vec(b.position);
    p.vec(b.velocity);
    p.f32(b.playerDistance);
    p.f32(b.impactImpulse);
    p.u32(b.contactMask);
    p.u32(b.nearMask);
    // Two zero words hold the places of the pointers, so the fields after them keep their offsets.
    p.u32(0); // basis pointer
    p.u32(0); // body slot
    p.vec(car.basis.forward);
    p.vec(car.basis.up);
    p.vec(car.basis.angularVelocity);
    for (int32_t v :
         {car.controlState, car.countingFlag, car.reserved0, car.roadPathIndex, car.areaIndex, car.reserved1})
        p.u32(uint32_t(v));
    // The strides are the row sizes in bytes: 0x30 is 12 floats of 4 bytes, and 0x38 is 14 entries
    // of 4 bytes. They have to match the strides given to tableAt.
    p.u32(addressOf(car.wheelMounts, kWheelMountTable, kWheelMountTableAddress, 0x30));
    p.u32(addressOf(car.contactPoints, kContactPointTable, kContactPointTableAddress, 0x30));
    p.u32(addressOf(car.modelList, kModelListTable, kModelListTableAddress, 0x38));
    p.vec(car.position);
    p.u16(car.pitch);
    p.u16(car.yaw);
    p.u16(car.roll);
    // The three angles before this vector fill 6 bytes, so its first float is pushed on by 2 bytes
    // of padding.
    p.vec(car.startPosition);
    p.u16(car.startPitch);
    p.u16(car.startYaw);
    p.u16(car.startRoll);
    p.vec(car.lastSafePosition);
    p.u16(car.bodyPitch);
    p.u16(car.bodyRoll);
    for (float f : car.bodyMatrix.m) p.f32(f);
    p.u16(car.travelHeading);
    // Signed 16-bit values travel as their bit pattern: -1 is stored as 0xFFFF, and the int16_t
    // cast on reading turns it back into -1.
    p.u16(uint16_t(car.pitchImpulse));
    p.u16(uint16_t(car.yawImpulse));
    p.u16(uint16_t(car.rollImpulse));
    p.vec(car.velocity);
    p.vec(car.previousVelocity);
    p.u16(uint16_t(car.steeringAngle));
    p.f32(car.accelerator);
    p.f32(car.brake);
    p.u32(uint32_t(car.gear));
    p.u32(uint32_t(car.clutchEngaged));
    // These 27 floats include the reserved ones, which must stay in the list to hold their places
    // and to survive a round trip.
    for (float f : {car.mass,
                    car.wheelRadius,
                    car.frontAxle,
                    car.rearAxle,
                    car.loadShift,
                    car.bodyLength,
                    car.bodyWidth,
                    car.bodyHeight,
                    car.inversePitchInertia,
                    car.inverseYawInertia,
                    car.inverseRollInertia,
                    car.driveTorque,
                    car.engineSpeed,
                    car.speed,
                    car.wheelSpeedFromSpeed,
                    car.reserved3,
                    car.frontWheelSpeed,
                    car.rearWheelSpeed,
                    car.slipSum,
                    car.reserved4[0],
                    car.reserved4[1],
                    car.frontSlip,
                    car.frontGrip,
                    car.reserved5,
                    car.rearSlip,
                    car.rearGrip,
                    car.meanGrip})
        p.f32(f);
    p.u16(uint16_t(car.yawRate));
    p.u16(uint16_t(car.rollRate));
    p.u16(uint16_t(car.pitchRate));
    // The three rates before the wheels leave the cursor 2 bytes short of a word, and the first
    // write of the first wheel pads it.
    for (const CarWheel& w : car.wheels) writeWheel(p, w);
    p.u32(uint32_t(car.driveState));
    p.u32(uint32_t(car.driveStateTimer));
    p.f32(car.acceleratorAtSelection);
    p.u32(uint32_t(car.reserved6));
    p.u32(closingWord);
    // Words are assembled by shifts and not by copying memory, so the result does not depend on
    // the byte order of the host.
    for (int i = 0; i < kCarSnapshotWords; ++i)
        words[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 |
                   uint32_t(bytes[4 * i + 3]) << 24;
}

// Decodes into a local record and copies it to the caller at the very end, so the early returns
// leave out, driverIndex and closingWord as they were.
CarSnapshotStatus carWorkFromSnapshot(const uint32_t* words, size_t count, CarWork* out, int32_t* driverIndex,
                                      uint32_t* closingWord) {
    // Words beyond the first 240 are accepted and ignored.
    if (words == nullptr || count < size_t(kCarSnapshotWords)) return kCarSnapshotTooShort;
    uint8_t bytes[kCarSnapshotWords * 4];
    // Lays the words out as little-endian bytes again, because 16-bit fields have to be picked out
    // at 2-byte offsets.
    for (int i = 0; i < kCarSnapshotWords; ++i)
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = uint8_t(words[i] >> (8 * b));
    Unpacker u(bytes, sizeof bytes);
    CarWork car{};
    const int32_t driver = int32_t(u.u32());
    CollisionObject& b = car.body;
    b.position = u.vec();
    b.velocity = u.vec();
    b.playerDistance = u.f32();
    b.impactImpulse = u.f32();
    b.contactMask = u.u32();
    b.nearMask = u.u32();
    // The basis pointer and the slot are read and discarded; these calls serve to move the cursor
    // past their two words.
    u.u32();
    u.u32();
    car.basis.forward = u.vec();
    car.basis.up = u.vec();
    car.basis.angularVelocity = u.vec();
    for (int32_t* v :
         {&car.controlState, &car.countingFlag, &car.reserved0, &car.roadPathIndex, &car.areaIndex, &car.reserved1})
        *v = int32_t(u.u32());
    // The three initialisers run from left to right, so the addresses are taken in their stored
    // order before one is checked.
    const uint32_t mounts = u.u32(), contacts = u.u32(), models = u.u32();
    if (!tableAt(mounts, kWheelMountTable, kWheelMountTableAddress, 0x30, &car.wheelMounts) ||
        !tableAt(contacts, kContactPointTable, kContactPointTableAddress, 0x30, &car.contactPoints) ||
        !tableAt(models, kModelListTable, kModelListTableAddress, 0x38, &car.modelList))
        return kCarSnapshotUnknownTable;
    car.position = u.vec();
    car.pitch = u.u16();
    car.yaw = u.u16();
    car.roll = u.u16();
    car.startPosition = u.vec();
    car.startPitch = u.u16();
    car.startYaw = u.u16();
    car.startRoll = u.u16();
    car.lastSafePosition = u.vec();
    car.bodyPitch = u.u16();
    car.bodyRoll = u.u16();
    for (float& f : car.bodyMatrix.m) f = u.f32();
    car.travelHeading = u.u16();
    car.pitchImpulse = int16_t(u.u16());
    car.yawImpulse = int16_t(u.u16());
    car.rollImpulse = int16_t(u.u16());
    car.velocity = u.vec();
    car.previousVelocity = u.vec();
    car.steeringAngle = int16_t(u.u16());
    car.accelerator = u.f32();
    car.brake = u.f32();
    car.gear = int32_t(u.u32());
    car.clutchEngaged = int32_t(u.u32());
    // Must name the same 27 fields in the same sequence as the float list in carWorkToSnapshot.
    for (float* f : {&car.mass,
                     &car.wheelRadius,
                     &car.frontAxle,
                     &car.rearAxle,
                     &car.loadShift,
                     &car.bodyLength,
                     &car.bodyWidth,
                     &car.bodyHeight,
                     &car.inversePitchInertia,
                     &car.inverseYawInertia,
                     &car.inverseRollInertia,
                     &car.driveTorque,
                     &car.engineSpeed,
                     &car.speed,
                     &car.wheelSpeedFromSpeed,
                     &car.reserved3,
                     &car.frontWheelSpeed,
                     &car.rearWheelSpeed,
                     &car.slipSum,
                     &car.reserved4[0],
                     &car.reserved4[1],
                     &car.frontSlip,
                     &car.frontGrip,
                     &car.reserved5,
                     &car.rearSlip,
                     &car.rearGrip,
                     &car.meanGrip})
        *f = u.f32();
    car.yawRate = int16_t(u.u16());
    car.rollRate = int16_t(u.u16());
    car.pitchRate = int16_t(u.u16());
    for (CarWheel& w : car.wheels) readWheel(u, w);
    car.driveState = int32_t(u.u32());
    car.driveStateTimer = int32_t(u.u32());
    car.acceleratorAtSelection = u.f32();
    car.reserved6 = int32_t(u.u32());
    const uint32_t closing = u.u32();

    *out = car;
    // The basis pointer has to be set after the copy and aim into *out; the basis of the local
    // record ceases to exist on return.
    out->body.basis = &out->basis;
    out->body.slot = nullptr;
    // Either output pointer may be null when the caller has no use for the value.
    if (driverIndex != nullptr) *driverIndex = driver;
    if (closingWord != nullptr) *closingWord = closing;
    return kCarSnapshotOk;
}
