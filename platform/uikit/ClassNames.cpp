// The stand-in's own classes are known by name from load time, as the platform's runtime
// knows every class linked into the process: code may create a "UIViewController" by name or
// ask whether an object is a kind of "UIView" without registering the class itself.
#include "platform/uikit/AlertController.h"
#include "platform/uikit/GLKViewController.h"
#include "platform/uikit/Object.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"

namespace zvp {
namespace {

[[maybe_unused]] const bool g_platformClassesRegistered = [] {
    ClassRegistry::Register<Object>("NSObject");
    ClassRegistry::Register<View>("UIView");
    ClassRegistry::Register<ImageView>("UIImageView");
    ClassRegistry::Register<VisualEffectView>("UIVisualEffectView");
    ClassRegistry::Register<Window>("UIWindow");
    ClassRegistry::Register<GestureRecognizer>("UIGestureRecognizer");
    ClassRegistry::Register<ViewController>("UIViewController");
    ClassRegistry::Register<GLKViewController>("GLKViewController");
    ClassRegistry::Register<AlertController>("UIAlertController");
    ClassRegistry::Register<AlertAction>("UIAlertAction");
    return true;
}();

} // namespace
} // namespace zvp
