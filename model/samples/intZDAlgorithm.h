#pragma once
// Algorithm objects: one numerical algorithm each. The caller sets the inputs through the subclass's setters,
// calls Calculate and reads the outputs; a failed computation answers false with its error text (the part
// before the first CR LF meant for the user). The version of an algorithm that calls a compiled library is
// that library's file version, the data version of the results computed with it.

#include "foundation/base/objects/VodRoot30.h"
#include "model/intDUDuvModel.h"

#include <string>

namespace BaseModel {

struct IEMAlgorithm : BaseRuntime::IVodRoot {
    TN_INTERFACE(IEMAlgorithm, "{6B0C3E51-2F41-4B7A-9C55-7D2A1E0F3B10}");
    virtual bool Calculate() = 0;
    virtual void ClearErrorMessage() = 0;
    virtual bool CompareOutputData(IEMAlgorithm* other) = 0;
    virtual std::string GetErrorMessage() = 0;
    virtual bool GetHasErrors() = 0;
    virtual std::string GetVersion() = 0;
    virtual std::string GetUserMessage() = 0;
    virtual void LoadFromFile(const std::string& fileName) = 0;
    virtual void SaveToFile(const std::string& fileName) = 0;
};

class TEMAlgorithm : public BaseRuntime::TVodRoot, public IEMAlgorithm {
    TN_CLASS(TEMAlgorithm, BaseRuntime::TVodRoot, IEMAlgorithm)
    TN_FORWARD_IINTERFACE(BaseRuntime::TVodRoot)
public:
    // The persistent and streamable operations of the second IVodRoot copy.
    Rtl::TObject* GetObject() override { return this; }
    Rtl::TObject* GetAsObject() override { return this; }
    void Assign(Rtl::TPersistent* source) override { TVodRoot::Assign(source); }
    void AssignTo(Rtl::TPersistent* dest) override { TVodRoot::AssignTo(dest); }
    void AssignIntf(BaseRuntime::IIntfPersistent* source) override { TVodRoot::AssignIntf(source); }
    void AssignIntfTo(Rtl::TPersistent* dest) override { TVodRoot::AssignIntfTo(dest); }
    Rtl::Intf<BaseRuntime::IIntfPersistent> Clone(bool copy) override { return TVodRoot::Clone(copy); }
    bool Equals(BaseRuntime::IIntfPersistent* other) override { return TVodRoot::Equals(other); }
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override { return TVodRoot::EquivalentTo(other); }
    bool SameInstance(Rtl::TObject* obj) override { return obj == this; }
    bool SameInstance(BaseRuntime::IIntfPersistent* other) override { return TVodRoot::SameInstance(other); }

    bool Calculate() override;
    void ClearErrorMessage() override { SetErrorMessage(""); }
    bool CompareOutputData(IEMAlgorithm* other) override;
    std::string GetErrorMessage() override { return FErrorMessage; }
    bool GetHasErrors() override { return !FErrorMessage.empty(); }
    std::string GetVersion() override { return DoGetVersion(); }
    std::string GetUserMessage() override { return FUserMessage; }
    void LoadFromFile(const std::string& fileName) override;
    void SaveToFile(const std::string& fileName) override;

    // Text before the first CR LF is the user's part, the rest the error; without CR LF all is the error.
    void SetErrorMessage(const std::string& text);

    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // Whether library calls dump their inputs and outputs ("DebugPath" and "DebugAlgorithm" of the model
    // service, read once per process); the dump file of one call, or empty when debugging is off.
    static bool GetDebug();
    std::string GetDebugFile();
    // Forgets the debug settings read (tests only: a process reads them once).
    static void ResetDebugForTests();

protected:
    virtual void DoCalculate();
    virtual void DoCompareOutputData(IEMAlgorithm* other);
    virtual std::string DoGetVersion() { return {}; }

private:
    std::string FErrorMessage;
    std::string FUserMessage;
};

// The algorithm class registered under the name (an alias such as "ApplyColorCompObjectAlgorithm"), made.
// Raises EEMException 1115 when the class does not implement IEMAlgorithm.
Rtl::Intf<IEMAlgorithm> CreateAlgorithm(const std::string& name);

} // namespace BaseModel
