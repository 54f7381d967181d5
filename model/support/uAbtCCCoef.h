#pragma once
// The colour-compensation calibration of an ABT file as it is kept there: one coefficient set per "^CCC:"
// section, holding the section's lines and parsing them on first request into the header info, three gains and
// a matrix of 12 rows by 4 coefficients. A set writes its lines back, so a file written again keeps its
// calibration; neither the set nor the list has a readable XML form.

#include "model/support/intImpExpABT.h"
#include "model/support/uAbtCC.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"

#include <mutex>
#include <vector>

namespace BaseModelSupport {

class TAbtCCCoef : public Rtl::TInterfacedObject, public IAbtCCCoef {
    TN_CLASS(TAbtCCCoef, Rtl::TInterfacedObject, IAbtCCCoef)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TAbtCCCoef();
    // Each line followed by CR LF.
    std::string GetAsABTString() override;
    std::string GetAsXML() override;
    TtcDoubleArray GetGains() override;
    Rtl::Intf<IAbtCCHeaderInfo> GetHeaderInfo() override { return FHeaderInfo; }
    bool GetIsValid() override;
    Rtl::TStrings* GetLines() override { return FLines.get(); }
    TtcFloatMatrix GetValues() override;
    void ParseLines() override;
    // Empties the lines and Values and clears the header info; the parsed flag and Gains stay.
    void Clear();
    // Not supported: always raises.
    void ParseXML(IxmlReader* reader);

private:
    Rtl::TOwned<Rtl::TStringList> FLines;
    TtcFloatMatrix FValues;
    Rtl::Intf<IAbtCCHeaderInfo> FHeaderInfo;
    TAbtCCHeaderInfo* FHeaderInfoObject = nullptr; // kept alive by FHeaderInfo
    bool FParsed = false;
    TtcDoubleArray FGains;
};

class TAbtCCCoefs : public Rtl::TInterfacedObject, public IAbtCCCoefs {
    TN_CLASS(TAbtCCCoefs, Rtl::TInterfacedObject, IAbtCCCoefs)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Rtl::Intf<IAbtCCCoef> Add() override;
    void Clear() override;
    // The sets' texts joined by "^CCC:" CR LF (the file writes the first header line itself).
    std::string GetAsABTString() override;
    std::string GetAsXML() override;
    std::int32_t GetCount() override;
    // Rtl::EListError outside 0 .. Count - 1.
    Rtl::Intf<IAbtCCCoef> GetItem(std::int32_t index) override;
    // Not supported: always raises.
    void ParseXML(IxmlReader* reader) override;

private:
    std::recursive_mutex FLock;
    std::vector<Rtl::Intf<IAbtCCCoef>> FItems;
};

} // namespace BaseModelSupport
