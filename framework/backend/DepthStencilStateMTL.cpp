/*
 * Translates a depth-stencil descriptor into a Metal state object once, in the constructor. The
 * enum values go through two lookup tables, and the finished object is what the command buffer
 * binds at each draw.
 */
#include "framework/backend/DepthStencilStateMTL.h"

#include "framework/backend/Precondition.h"
#include "platform/metal/Metal.h"

namespace WyxExtension::Backend {

bool StencilDescriptor::operator==(const StencilDescriptor& o) const {
    return stencilFailureOperation == o.stencilFailureOperation && depthFailureOperation == o.depthFailureOperation &&
           depthStencilPassOperation == o.depthStencilPassOperation &&
           stencilCompareFunction == o.stencilCompareFunction && readMask == o.readMask && writeMask == o.writeMask;
}

// The descriptor is not changed afterwards, so comparing the two faces once is enough.
DepthStencilState::DepthStencilState(const DepthStencilDescriptor& d)
    : _depthStencilInfo(d), _isBackFrontStencilEqual(d.backFaceStencil == d.frontFaceStencil) {}

// The input value is the index and the entry is Metal's number, as the two enums are ordered
// differently: 2 gives 3 and 5 gives 2. A value of 8 or more is reported and treated like 7.
uint32_t DepthStencilStateMTL::toMTLCompareFunction(CompareFunction f) {
    static const uint32_t table[] = {0, 1, 3, 4, 6, 2, 5, 7};
    if (uint32_t(f) < 8) return table[uint32_t(f)];
    BACKEND_REQUIRE(false, "false"); // toMTLCompareFunction
    return 7;
}

// Works like toMTLCompareFunction: inputs 0 to 2 keep their number, and 3 to 5 become 5 to 7.
// Anything larger is reported and gives 0.
uint32_t DepthStencilStateMTL::toMTLStencilOperation(StencilOperation op) {
    static const uint32_t table[] = {0, 1, 2, 5, 6, 7};
    if (uint32_t(op) < 6) return table[uint32_t(op)];
    BACKEND_REQUIRE(false, "false"); // toMTLStencilOperation
    return 0;
}

namespace {

zvp::MTLStencilDescriptor stencil(const StencilDescriptor& s) {
    zvp::MTLStencilDescriptor m;
    m.stencilFailureOperation =
        zvp::MTLStencilOperation(DepthStencilStateMTL::toMTLStencilOperation(s.stencilFailureOperation));
    m.depthFailureOperation =
        zvp::MTLStencilOperation(DepthStencilStateMTL::toMTLStencilOperation(s.depthFailureOperation));
    m.depthStencilPassOperation =
        zvp::MTLStencilOperation(DepthStencilStateMTL::toMTLStencilOperation(s.depthStencilPassOperation));
    m.stencilCompareFunction =
        zvp::MTLCompareFunction(DepthStencilStateMTL::toMTLCompareFunction(s.stencilCompareFunction));
    m.readMask = s.readMask;
    m.writeMask = s.writeMask;
    return m;
}

} // namespace

DepthStencilStateMTL::DepthStencilStateMTL(const std::shared_ptr<zvp::MTLDevice>& device,
                                           const DepthStencilDescriptor& d)
    : DepthStencilState(d) {
    // With nothing enabled the Metal state stays null, which prepareDrawing takes as nothing to
    // bind.
    if (!d.depthTestEnabled && !d.stencilTestEnabled && !d.depthWriteEnabled) return;
    zvp::MTLDepthStencilDescriptor m;
    // Metal writes depth only where the depth test passes, so with the test off Always lets depth
    // writes and stencil work reach every fragment.
    m.depthCompareFunction = d.depthTestEnabled ? zvp::MTLCompareFunction(toMTLCompareFunction(d.depthCompareFunction))
                                                : zvp::MTLCompareFunction::Always;
    m.depthWriteEnabled = d.depthWriteEnabled;
    // Without the stencil test both faces keep the defaults of the Metal descriptor, and the
    // values in d are ignored.
    if (d.stencilTestEnabled) {
        m.frontFaceStencil = stencil(d.frontFaceStencil);
        m.backFaceStencil = stencil(d.backFaceStencil);
    }
    if (device) _mtlDepthStencilState = device->newDepthStencilState(m);
}

DepthStencilStateMTL::~DepthStencilStateMTL() = default;

} // namespace WyxExtension::Backend
