#pragma once
// The thirty built-in programs, built on first use and kept by program type.
#include <string>
#include <unordered_map>

#include "framework/backend/Types.h"
#include "framework/netlib/Ref.h"

namespace WyxExtension::Backend {

class Program;

// The light-count defines of the lit programs, for the configuration's current limits.
std::string getShaderMacrosForLight();

class ProgramCache : public netlib::Ref {
public:
    static ProgramCache* getInstance();
    static void destroyInstance();

    bool init();
    void addProgram(ProgramType type);
    // No reference is added.
    Program* getBuiltinProgram(ProgramType type) const;
    void removeProgram(Program* program);
    void removeUnusedProgram();
    void removeAllPrograms();

    const std::unordered_map<ProgramType, Program*>& getCachedPrograms() const { return _cachedPrograms; }

    ~ProgramCache() override;

private:
    ProgramCache() = default;

    static ProgramCache* _sharedProgramCache;
    std::unordered_map<ProgramType, Program*> _cachedPrograms;
};

} // namespace WyxExtension::Backend
