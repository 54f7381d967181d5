#pragma once
// A colour-compensation calibration block of the older software: the header line (parsed into its parts), three
// gains and twelve coefficient lines (background A1-A3 and the three calibration dyes F, J, C per channel), a
// list of such records and the factory that builds one from a block's text.

#include "model/support/intImpExpABT.h"
#include "model/support/uAbtPolynomial.h"
#include "platform/rtl/Classes.h"

#include <array>
#include <vector>

namespace BaseModelSupport {

class TAbtCCHeaderInfo : public Rtl::TInterfacedObject, public IAbtCCHeaderInfo, public IAbtCCHeaderInfoImpl {
    TN_CLASS(TAbtCCHeaderInfo, Rtl::TInterfacedObject, IAbtCCHeaderInfo, IAbtCCHeaderInfoImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Clear() override;
    std::string GetAsXML() override;
    std::string GetAsABTString() override;
    Rtl::TDateTime GetCalibrationABTDateTime() override { return FCalibrationABTDateTime; }
    std::string GetComments() override { return FComments; }
    std::string GetDestinationFile() override { return FDestinationFile; }
    bool GetIsEmpty() override { return FIsEmpty; }
    std::string GetTNDAVersion() override { return FTNDAVersion; }
    std::string GetSourceFile() override { return FSourceFile; }
    // "?version?date?source?destination?comments?"; a line not beginning with "?" leaves the record empty.
    void SetAsABTString(const std::string& line) override;
    void ParseXML(IxmlReader* reader);

private:
    Rtl::TDateTime FCalibrationABTDateTime = AbtNoDate;
    std::string FComments;
    std::string FDestinationFile;
    bool FIsEmpty = true;
    std::string FTNDAVersion;
    std::string FSourceFile;
};

class TAbtCC : public Rtl::TInterfacedObject, public IAbtCC {
    TN_CLASS(TAbtCC, Rtl::TInterfacedObject, IAbtCC)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The polynomials in the order of the block's lines.
    enum TLine { A1, A2, A3, F1, F2, F3, J1, J2, J3, C1, C2, C3 };

    TAbtCC();
    // Invalid again; the header info stays as it was.
    void Clear();
    std::string GetAsABTString() override;
    std::string GetAsXML() override;
    Rtl::Intf<IAbtPolynomial> GetA1() override { return Poly(A1); }
    Rtl::Intf<IAbtPolynomial> GetA2() override { return Poly(A2); }
    Rtl::Intf<IAbtPolynomial> GetA3() override { return Poly(A3); }
    Rtl::Intf<IAbtPolynomial> GetC1() override { return Poly(C1); }
    Rtl::Intf<IAbtPolynomial> GetC2() override { return Poly(C2); }
    Rtl::Intf<IAbtPolynomial> GetC3() override { return Poly(C3); }
    Rtl::Intf<IAbtPolynomial> GetF1() override { return Poly(F1); }
    Rtl::Intf<IAbtPolynomial> GetF2() override { return Poly(F2); }
    Rtl::Intf<IAbtPolynomial> GetF3() override { return Poly(F3); }
    double GetGains(std::int32_t index) override;
    std::string GetHeader() override { return FHeader; }
    Rtl::Intf<IAbtCCHeaderInfo> GetHeaderInfo() override;
    bool GetIsValid() override { return FIsValid; }
    Rtl::Intf<IAbtPolynomial> GetJ1() override { return Poly(J1); }
    Rtl::Intf<IAbtPolynomial> GetJ2() override { return Poly(J2); }
    Rtl::Intf<IAbtPolynomial> GetJ3() override { return Poly(J3); }
    // Three tab-separated gains (EEMException 1188 with fewer); all 0, or all greater than 0 (else 1189).
    void LoadGains(const std::string& line);
    // The whole block; fewer than 14 lines (blank lines at the end dropped) raise EEMException 1190.
    void SetAsABTString(const std::string& text);
    void ParseXML(IxmlReader* reader);

private:
    Rtl::Intf<IAbtPolynomial> Poly(TLine line) { return FPoly[line]; }

    std::array<Rtl::Intf<IAbtPolynomial>, 12> FPoly;
    std::array<TAbtPolynomial*, 12> FPolyObject{}; // kept alive by FPoly
    std::array<double, 3> FGains{};
    std::string FHeader;
    Rtl::Intf<IAbtCCHeaderInfo> FHeaderInfo;
    TAbtCCHeaderInfo* FHeaderInfoObject = nullptr; // kept alive by FHeaderInfo
    bool FIsValid = false;
};

class TAbtCCs : public Rtl::TInterfacedObject, public IAbtCCs, public IAbtCCsImpl {
    TN_CLASS(TAbtCCs, Rtl::TInterfacedObject, IAbtCCs, IAbtCCsImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string GetAsABTString() override;
    std::string GetAsXML() override;
    bool GetIsEmpty() override { return FItems.empty(); }
    Rtl::Intf<IAbtCC> GetItem(std::int32_t index) override;
    std::int32_t GetSize() override { return static_cast<std::int32_t>(FItems.size()); }
    void ParseXML(IxmlReader* reader) override;
    Rtl::Intf<IAbtCC> Add();
    void Append(IAbtCC* cc) { FItems.emplace_back(cc); }
    void Clear() { FItems.clear(); }

private:
    std::vector<Rtl::Intf<IAbtCC>> FItems;
};

class CoAbtCCC {
public:
    // A record, given the text when it is not empty; errors of the parse reach the caller.
    static Rtl::Intf<IAbtCC> CreateInstance(const std::string& text);
};

} // namespace BaseModelSupport
