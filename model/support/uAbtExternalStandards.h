#pragma once
// External standards named by an ABT file: one entry per "^Ext. Std.:" section (file, y axis, method,
// threshold, slope, intercept, menu name, comment, in five text lines), and the list that gathers the entries
// and their error texts. Grammar errors of an entry are not raised: they go to its ErrorMessage.

#include "model/support/intImpExpABT.h"
#include "model/support/uAbtText.h"
#include "platform/rtl/Classes.h"

#include <vector>

namespace BaseModelSupport {

class TAbtExternalStandard : public Rtl::TInterfacedObject,
                             public IAbtExternalStandard,
                             public IAbtExternalStandardImpl {
    TN_CLASS(TAbtExternalStandard, Rtl::TInterfacedObject, IAbtExternalStandard, IAbtExternalStandardImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Clear();
    // Five lines: file name; channel, method and threshold; slope and intercept; menu name; comment. Empty
    // while the entry has an error.
    std::string GetAsABTString() override;
    std::string GetAsXML() override;
    TAbtYAxis GetChannel() override { return FChannel; }
    std::string GetComment() override { return FComment; }
    std::string GetErrorMessage() override { return FErrorMessage; }
    std::string GetFileName() override { return FFileName; }
    double GetIntercept() override { return FIntercept; }
    std::string GetMenuName() override { return FMenuName; }
    TAbtQVMethod GetMethod() override { return FMethod; }
    double GetSlope() override { return FSlope; }
    double GetThresh() override { return FThresh; }
    void SetAsABTString(const std::string& text) override;
    void ParseXML(IxmlReader* reader);

private:
    TAbtYAxis FChannel = abt_frUnknown;
    std::string FComment;
    std::string FErrorMessage;
    std::string FFileName;
    double FIntercept = 0;
    std::string FMenuName;
    TAbtQVMethod FMethod = abtmUnknown;
    double FSlope = 0;
    double FThresh = 0;
};

class TAbtExternalStandards : public Rtl::TInterfacedObject,
                              public IAbtExternalStandards,
                              public IAbtExternalStandardsImpl {
    TN_CLASS(TAbtExternalStandards, Rtl::TInterfacedObject, IAbtExternalStandards, IAbtExternalStandardsImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The entries' texts with "^Ext. Std.:" CR LF between them.
    std::string GetAsABTString() override;
    std::string GetAsXML() override;
    // Removes every entry, and with them their gathered error texts.
    void Clear() override;
    std::string GetErrorMessage() override { return FErrorMessage.Text(); }
    bool GetIsEmpty() override { return FItems.empty(); }
    Rtl::Intf<IAbtExternalStandard> GetItem(std::int32_t index) override;
    std::int32_t GetSize() override { return static_cast<std::int32_t>(FItems.size()); }
    // Entries with an error (written as empty elements) and elements of other names are dropped.
    void ParseXML(IxmlReader* reader) override;
    // The body of one section: one more entry, kept also when its text had errors.
    void SetAsABTString(const std::string& text) override;
    Rtl::Intf<IAbtExternalStandard> Add();
    void Append(IAbtExternalStandard* entry) { FItems.emplace_back(entry); }
    // The error texts of every entry, joined anew.
    void UpdateErrorMessages();

private:
    uAbtText::TJoinedText FErrorMessage;
    std::vector<Rtl::Intf<IAbtExternalStandard>> FItems;
};

} // namespace BaseModelSupport
