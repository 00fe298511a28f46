#pragma once
// Helpers shared by the widget tests: signal recording and a manager laid out once.
#include <initializer_list>
#include <string>
#include <vector>

#include "game/engine/mgui/MManager.h"
#include "game/engine/mgui/MWidget.h"

namespace zvtest {

// Appends "<widget name>.<signal>" to log whenever one of the signals fires on w.
inline void Record(Quelm::MGui::MWidget* w, std::initializer_list<const char*> signals, std::vector<std::string>* log) {
    for (const char* s : signals) {
        std::string entry = w->GetName() + "." + s;
        w->Connect(s, nullptr, [log, entry] { log->push_back(entry); });
    }
}

inline Quelm::MGui::MWidget* MakeWidget(Quelm::MGui::MObject* parent, const char* name, float x, float y, float w,
                                        float h) {
    auto* widget = new Quelm::MGui::MWidget(parent);
    widget->SetName(name);
    widget->SetGeometry(x, y, w, h);
    return widget;
}

// One frame of the game's GUI: dispatch the queued touches, update, render.
inline void Frame(Quelm::MGui::MManager& m, float dt = 0.017f) {
    m.DispatchMessages();
    m.Update(dt);
    m.Render(nullptr);
}

} // namespace zvtest
