#pragma once
// The system's view controller for games that read controllers: while controller user
// interaction is off, controller input goes to the game-controller framework only and is
// not turned into UIKit events (here nothing turns it into UIKit events either; the switch
// is kept so the choice can be read back).
#include "platform/uikit/ViewController.h"

namespace zvp {

class EventViewController : public ViewController {
public:
    bool ControllerUserInteractionEnabled() const { return controllerUserInteraction_; }
    void SetControllerUserInteractionEnabled(bool on) { controllerUserInteraction_ = on; }

private:
    bool controllerUserInteraction_ = true;
};

} // namespace zvp
