// The facade's forwarding and life cycle, and the answers of the null devices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/engine/input/Input.h"
#include "game/engine/input/NullDevices.h"

using namespace Quelm::INPUT;

namespace {

// An implementation that records what reaches it; its destructor reports to the test.
class RecordingImpl : public InputImpl {
public:
    // Log and flag are borrowed and must outlive this object, since the destructor still writes
    // through the flag pointer.
    RecordingImpl(std::vector<std::string>* log, bool* deleted) : log_(log), deleted_(deleted) {}
    ~RecordingImpl() override { *deleted_ = true; }
    void Init(int a, int b) override { log_->push_back("Init " + std::to_string(a) + " " + std::to_string(b)); }
    void Shutdown() override { log_->push_back("Shutdown"); }
    void Update() override { log_->push_back("Update"); }
    Mouse* GetMouse(int) override { return nullptr; }
    Keyboard* GetKeyboard(int) override { return nullptr; }
    // Index 0 has a device and any other index gives null, so the test can see whether the facade
    // passes a null on or replaces it.
    Joystick* GetJoystick(int index) override { return index == 0 ? &joystick : nullptr; }
    Controller* GetController(int index) override { return index == 0 ? &joystick : nullptr; }
    // The four arguments are logged as their sum, so 1, 2, 3, 4 appears as "Command 10".
    void Command(int a, int b, int c, int d) override { log_->push_back("Command " + std::to_string(a + b + c + d)); }
    int Query1() override { return 11; }
    int Query2() override { return 12; }
    int Query3() override { return 13; }

    JoystickNull joystick; // any joystick object will do as the implementation's device

private:
    std::vector<std::string>* log_;
    bool* deleted_;
};

TEST(InputTest, LifeCycleReachesTheImplementation) {
    std::vector<std::string> log;
    bool deleted = false;
    {
        // The facade takes ownership of the implementation. The enclosing block ends its life
        // before the deleted flag is checked, while the log and the flag live on outside.
        Input input(new RecordingImpl(&log, &deleted));
        EXPECT_FALSE(input.IsInitialised());
        input.Shutdown(); // never initialised: nothing reaches the implementation
        EXPECT_TRUE(log.empty());

        input.Init(0, 0);
        EXPECT_TRUE(input.IsInitialised());
        // Init on an initialised facade first sends Shutdown to the implementation, which explains
        // the "Shutdown" between "Init 0 0" and "Init 1 2" in the expected log.
        input.Init(1, 2); // re-initialising shuts down in between
        input.Update();
        input.Command(1, 2, 3, 4);
        input.Shutdown();
        EXPECT_FALSE(input.IsInitialised());
        // The second Shutdown in a row is swallowed by the facade: the expected log has no entry
        // for it.
        input.Shutdown();
        // The queries are forwarded even after Shutdown; they do not depend on the initialised
        // state.
        EXPECT_EQ(input.Query1(), 11);
        EXPECT_EQ(input.Query2(), 12);
        EXPECT_EQ(input.Query3(), 13);
        EXPECT_EQ(log,
                  (std::vector<std::string>{"Init 0 0", "Shutdown", "Init 1 2", "Update", "Command 10", "Shutdown"}));

        // The implementation's own answers pass through, null included.
        auto* impl = static_cast<RecordingImpl*>(input.GetImpl());
        // Joystick and controller lookups return the same object, once as Joystick and once as its
        // base Controller.
        EXPECT_EQ(input.GetJoystick(0), &impl->joystick);
        EXPECT_EQ(input.GetJoystick(1), nullptr);
        EXPECT_EQ(input.GetMouse(0), nullptr);
        EXPECT_EQ(input.GetKeyboard(0), nullptr);
        EXPECT_EQ(input.GetController(0), &impl->joystick);
        // Leaves the facade initialised, so that its destructor runs in that state.
        input.Init(0, 0);
    }
    // Deleted by the facade, initialised or not, without a Shutdown.
    EXPECT_TRUE(deleted);
    // The log still ends with the last Init: destruction deletes the implementation but sends it
    // no Shutdown.
    EXPECT_EQ(log.back(), "Init 0 0");
}

TEST(InputTest, WithoutImplementationTheNullDevicesAnswer) {
    Input input(nullptr);
    input.Init(0, 0);
    // With no implementation, Init has nothing to start and the facade stays uninitialised. Update
    // and Command must still be callable.
    EXPECT_FALSE(input.IsInitialised());
    input.Update();
    input.Command(1, 2, 3, 4);
    EXPECT_EQ(input.Query1(), 0);
    EXPECT_EQ(input.Query2(), 0);
    EXPECT_EQ(input.Query3(), 0);
    // Compared by address: the facade returns the shared null device, not null, so callers can use
    // the result without a check. Index 3 shows that this does not hang on index 0.
    EXPECT_EQ(input.GetJoystick(3), JoystickNull::Get());
    EXPECT_EQ(input.GetMouse(0), MouseNull::Get());
    EXPECT_EQ(input.GetKeyboard(0), KeyboardNull::Get());
    EXPECT_EQ(input.GetController(0), ControllerNull::Get());
}

TEST(InputTest, NullDeviceAnswers) {
    struct Row {
        const char* what;
        // Held as the base type, so the answers below come through virtual calls from each
        // concrete device.
        Controller* device;
        int isMouse, isKeyboard, isJoystick;
    };
    const Row rows[] = {
        {"controller", ControllerNull::Get(), 0, 0, 0},
        {"joystick", JoystickNull::Get(), 0, 0, 1},
        {"keyboard", KeyboardNull::Get(), 0, 1, 0},
        {"mouse", MouseNull::Get(), 1, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.device->GetIndex(), -1);
        EXPECT_EQ(r.device->IsMouse(), r.isMouse);
        EXPECT_EQ(r.device->IsKeyboard(), r.isKeyboard);
        EXPECT_EQ(r.device->IsJoystick(), r.isJoystick);
        EXPECT_EQ(r.device->IsConnected(), 0);
    }

    Joystick* j = JoystickNull::Get();
    Keyboard* k = KeyboardNull::Get();
    Mouse* m = MouseNull::Get();
    j->Hook1();
    j->Hook2();
    j->NewFrame();
    k->NewFrame();
    m->NewFrame();
    m->Hook3();
    // Small indices, a negative one and a very large one must all get the same answers, so a null
    // device may not use the index to look anything up.
    for (int i : {0, 9, 79, -1, 1000}) {
        EXPECT_EQ(j->IsPressed(i) + j->IsReleased(i) + j->IsDown(i) + j->IsHeld(i), 0);
        EXPECT_EQ(k->IsPressed(i) + k->IsReleased(i) + k->IsDown(i) + k->IsHeld(i) + k->Query(i), 0);
        EXPECT_EQ(m->IsPressed(i) + m->IsReleased(i) + m->IsDown(i) + m->IsHeld(i), 0);
        // IsUp is the exception among the button queries: a button that is never down counts as
        // up, so the answer is 1 where the others give 0.
        EXPECT_EQ(j->IsUp(i), 1);
        EXPECT_EQ(k->IsUp(i), 1);
        EXPECT_EQ(m->IsUp(i), 1);
        EXPECT_EQ(j->GetAxis(i), 0.0f);
    }
    EXPECT_EQ(j->GetVector().x, 0.0f);
    EXPECT_EQ(j->GetVector().y, 0.0f);
    EXPECT_EQ(j->Vibrate(1, 1), 0);
    EXPECT_EQ(j->Capability1() + j->Capability2() + j->Capability3() + j->Capability4(), 0);
    EXPECT_EQ(m->Query1() + m->Query2() + m->Query3(), 0);
    // The null mouse reports a point far outside any screen rather than 0, 0, which would be a
    // valid position that could hit something.
    EXPECT_EQ(m->GetPosition().x, -10000000000.0f);
    EXPECT_EQ(m->GetPosition().y, -10000000000.0f);

    double d = 0.0;
    const double s = 2.5;
    // The value is both stored through the first pointer and returned. 2.5 is exact in binary, so
    // plain equality is enough.
    EXPECT_EQ(AssignDouble(&d, &s), 2.5);
    EXPECT_EQ(d, 2.5);
}

} // namespace
