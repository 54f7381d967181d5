/*
 * Keeps the coarse status of one analyzer, agsNotDef until the setter first runs, for code that
 * does not need a finer, instrument-specific status.
 */
#pragma once
// The analyzer's general status as the instrument reports it.

#include <string>

namespace VKTModel {

enum class TAnalyzerGeneralStatus {
    agsNotDef, agsInitialization, agsStandby, agsInProcess, agsMaintenance, agsDiagnostic, agsStopping,
    agsSleeping, agsFatalError, agsHalted
};

class TIacAnalyzer;

class TAnalyzerStatus {
public:
    // The owner is kept as a plain pointer and is not deleted here, so it has to outlive this
    // object.
    explicit TAnalyzerStatus(TIacAnalyzer* owner) : FOwner(owner) {}
    virtual ~TAnalyzerStatus() = default;
    virtual void SetGeneralStatus(TAnalyzerGeneralStatus status) { FGeneralStatus = status; }
    TAnalyzerGeneralStatus GetGeneralStatus() const { return FGeneralStatus; }
    std::string GetGeneralStatusStr() const;
    TIacAnalyzer* Owner() const { return FOwner; }

private:
    TIacAnalyzer* FOwner;
    TAnalyzerGeneralStatus FGeneralStatus = TAnalyzerGeneralStatus::agsNotDef;
};

} // namespace VKTModel
