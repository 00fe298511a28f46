#pragma once
// Depth and stencil tests of a draw, immutable once made.
#include <memory>

#include "framework/backend/Types.h"
#include "framework/netlib/Ref.h"

namespace zvp {
class MTLDevice;
class MTLDepthStencilState;
} // namespace zvp

namespace WyxExtension::Backend {

class DepthStencilState : public netlib::Ref {
public:
    const DepthStencilDescriptor& getDepthStencilInfo() const { return _depthStencilInfo; }
    bool isBackFrontStencilEqual() const { return _isBackFrontStencilEqual; }

protected:
    explicit DepthStencilState(const DepthStencilDescriptor& descriptor);

    DepthStencilDescriptor _depthStencilInfo;
    bool _isBackFrontStencilEqual = false;
};

class DepthStencilStateMTL : public DepthStencilState {
public:
    DepthStencilStateMTL(const std::shared_ptr<zvp::MTLDevice>& device, const DepthStencilDescriptor& descriptor);
    ~DepthStencilStateMTL() override;

    // None when no test and no depth writing is enabled.
    const std::shared_ptr<zvp::MTLDepthStencilState>& getMTLDepthStencilState() const { return _mtlDepthStencilState; }

    static uint32_t toMTLCompareFunction(CompareFunction f);
    static uint32_t toMTLStencilOperation(StencilOperation op);

private:
    std::shared_ptr<zvp::MTLDepthStencilState> _mtlDepthStencilState;
};

} // namespace WyxExtension::Backend
