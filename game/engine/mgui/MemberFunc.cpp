/*
 * Keeps the callbacks bound to each signal name and calls them in connection order when the signal
 * is emitted. Bind appends shared records to the table, and EmitWords walks a copy of one signal's
 * list, so a record outlives its removal and even the table itself while an emission still needs
 * it. The connected flag ties the two sides together: disconnecting or destroying the table clears
 * it, and a running emission reads it just before each call.
 */
#include "game/engine/mgui/MemberFunc.h"

#include <algorithm>

namespace Quelm::MGui {

MemberFunc<void>::~MemberFunc() {
    // A table destroyed during one of its own emissions must not let that emission call
    // further callbacks: the emission holds the records, not the table.
    for (auto& entry : signals_) {
        for (auto& record : entry.second) record->connected = false;
    }
}

MemberFunc<void>::ConnectionId MemberFunc<void>::Bind(const std::string& signal, const void* receiver,
                                                      MClosure closure) {
    auto record = std::make_shared<MBoundCallback>();
    record->receiver = receiver;
    record->closure = std::move(closure);
    // Ids count up from 1 across all signals of this object, which lets Disconnect find a callback
    // by id alone.
    record->id = nextId_++;
    signals_[signal].push_back(record);
    return record->id;
}

bool MemberFunc<void>::Disconnect(ConnectionId id) {
    for (auto& entry : signals_) {
        auto& list = entry.second;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->connected = false;
                // Erasing invalidates the loop's iterator, so the function has to return at once;
                // ids are unique, so no second match is lost.
                list.erase(it);
                return true;
            }
        }
    }
    return false;
}

int MemberFunc<void>::Disconnect(const std::string& signal, const void* receiver) {
    auto found = signals_.find(signal);
    if (found == signals_.end()) return 0;
    auto& list = found->second;
    int removed = 0;
    // The surviving callbacks keep their connection order. A null receiver matches every binding
    // made with null on this signal.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::shared_ptr<MBoundCallback>& r) {
                                  if (r->receiver != receiver) return false;
                                  r->connected = false;
                                  ++removed;
                                  return true;
                              }),
               list.end());
    return removed;
}

int MemberFunc<void>::GetConnectionCount(const std::string& signal) const {
    auto found = signals_.find(signal);
    return found == signals_.end() ? 0 : static_cast<int>(found->second.size());
}

void MemberFunc<void>::CallWith1(const MClosure& closure, MSignalWord word) {
    if (closure.thunk) closure.thunk(&word, 1);
}

void MemberFunc<void>::CallWith2(const MClosure& closure, MSignalWord word1, MSignalWord word2) {
    MSignalWord words[2] = {word1, word2};
    if (closure.thunk) closure.thunk(words, 2);
}

void MemberFunc<void>::EmitWords(const std::string& signal, const MSignalWord* words, int count) {
    if (signals_.empty()) return;
    auto found = signals_.find(signal);
    if (found == signals_.end()) return;
    // Handlers may connect, disconnect or even destroy the emitter; the emission runs over
    // its own copy of the list and touches nothing of this object afterwards.
    std::vector<std::shared_ptr<MBoundCallback>> snapshot = found->second;
    for (const auto& record : snapshot) {
        // With A, B and C bound, if A disconnects B, the copy still holds B but its flag is now
        // false, so C is called next.
        if (!record->connected) continue;
        if (count >= 2) {
            CallWith2(record->closure, words[0], words[1]);
        } else if (count == 1) {
            CallWith1(record->closure, words[0]);
        } else if (record->closure.thunk) {
            record->closure.thunk(words, 0);
        }
    }
}

} // namespace Quelm::MGui
