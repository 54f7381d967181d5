#pragma once
// The base classes of validation policies: a rule that tells whether an object satisfies it and makes it do so,
// and a policy, an ordered set of rules that streams each rule as its uuencoded XML object text.

#include "model/intDUDuvModel.h"
#include "model/intPolicy.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseModel {

class TPolicyRule : public TEMRoot, public IPolicyRule {
    TN_CLASS(TPolicyRule, TEMRoot, IPolicyRule)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    std::string GetDescription() override { return {}; }
    bool IsValid(BaseRuntime::IQblStreamable* object) override { return true; }
    void MakeValid(BaseRuntime::IQblStreamable* object) override {}
};

class TPolicy : public TPolicyRule, public IPolicy {
    TN_CLASS(TPolicy, TPolicyRule, IPolicy)
    TN_FORWARD_IINTERFACE(TPolicyRule)
public:
    std::string GetDescription() override { return TPolicyRule::GetDescription(); }
    // Asks the rules in order and stops at the first False; a policy without rules is not valid.
    bool IsValid(BaseRuntime::IQblStreamable* object) override;
    void MakeValid(BaseRuntime::IQblStreamable* object) override;
    std::int32_t GetRuleCount() override { return static_cast<std::int32_t>(FRules.size()); }
    Rtl::Intf<IPolicyRule> GetRules(std::int32_t index) override;
    std::string GetValidDescription() override;
    void AddRule(IPolicyRule* rule) override { FRules.emplace_back(rule); }
    void ClearRules() override;
    void DeleteRule(std::int32_t index) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::vector<Rtl::Intf<IPolicyRule>> FRules;
};

} // namespace BaseModel
