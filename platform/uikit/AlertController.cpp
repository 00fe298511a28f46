#include "platform/uikit/AlertController.h"

namespace zvp {

bool AlertController::TapAction(size_t index) {
    if (index >= actions_.size() || !PresentingViewController()) return false;
    auto self = SharedAs<AlertController>(); // the presenter lets go of it on dismissal
    std::shared_ptr<AlertAction> action = actions_[index];
    DismissViewController(true, nullptr);
    if (action->GetHandler()) action->GetHandler()(action);
    return true;
}

} // namespace zvp
