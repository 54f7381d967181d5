#pragma once
// The templated-experiment policy: an experiment made from a sealed kit keeps to the kit's templates. A rule
// saves the part of the experiment its template describes into an object DOM, parses the template's XML into
// another, normalises both and asks whether the template's tree is contained in the experiment's.

#include "model/impDUDuvModel.h"
#include "model/impPolicy.h"
#include "model/support/uEMPolicyDom.h"

#include <set>
#include <string>

namespace BaseModelSupport {

struct TNoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using TIgnoredNames = std::set<std::string, TNoCaseLess>;

// Compares an object with an XML pattern; the base alone never validates (its pattern is empty).
class TXMLobjectPolicyRule : public BaseModel::TPolicyRule {
    TN_CLASS(TXMLobjectPolicyRule, BaseModel::TPolicyRule)
public:
    std::string GetDescription() override { return "XML comparison policy"; }
    bool IsValid(BaseRuntime::IQblStreamable* object) override;
    virtual std::string GetXMLpattern() { return {}; }
    // The pattern must be contained in the object's tree (names exact, values equal, first candidate only).
    virtual bool ObjMatchesPattern(IDomItem* obj, IDomItem* pattern);
    virtual Rtl::Intf<IDomItem> TransformObjDom(IDomItem* dom) { return dom; }
    virtual Rtl::Intf<IDomItem> TransformPatternDom(IDomItem* dom) { return dom; }
};

struct IExperimentTemplatePolicyRule : BaseModel::IPolicyRule {
    TN_INTERFACE(IExperimentTemplatePolicyRule, "{4E0B7A31-6C25-4D8E-9F13-2A7C5B9E1D20}");
    virtual Rtl::Intf<BaseStore::IEMTemplate> GetTemplate() = 0;
    virtual void SetTemplate(BaseStore::IEMTemplate* value) = 0;
};

class TExperimentTemplatePolicyRule : public TXMLobjectPolicyRule, public IExperimentTemplatePolicyRule {
    TN_CLASS(TExperimentTemplatePolicyRule, TXMLobjectPolicyRule, IExperimentTemplatePolicyRule)
    TN_FORWARD_IINTERFACE(TXMLobjectPolicyRule)
public:
    TExperimentTemplatePolicyRule();
    std::string GetDescription() override { return "Templated Experiment Policy"; }
    bool IsValid(BaseRuntime::IQblStreamable* object) override;
    // 1077 for an object that is not persistent.
    void MakeValid(BaseRuntime::IQblStreamable* object) override;
    std::string GetXMLpattern() override;
    Rtl::Intf<IDomItem> TransformObjDom(IDomItem* dom) override;
    // 1078 for an element other than "obj", "root", "prop" and "list".
    Rtl::Intf<IDomItem> TransformPatternDom(IDomItem* dom) override;
    Rtl::Intf<BaseStore::IEMTemplate> GetTemplate() override { return FTemplate; }
    void SetTemplate(BaseStore::IEMTemplate* value) override { FTemplate = value; }
    const TIgnoredNames& Ignored() const { return FIgnored; }

private:
    // The part of the experiment the template object describes; nil when none.
    Rtl::Intf<Rtl::IInterface> PartOf(Rtl::IInterface* experiment, BaseStore::IEMRoot* tplObject);
    Rtl::Intf<IDomItem> Convert(IDomItem* element);
    std::string ChosenName(IDomItem* element, bool& found);

    Rtl::Intf<BaseStore::IEMTemplate> FTemplate;
    TIgnoredNames FIgnored;
};

struct IExperimentTemplatePolicy : BaseModel::IPolicy {
    TN_INTERFACE(IExperimentTemplatePolicy, "{4E0B7A31-6C25-4D8E-9F13-2A7C5B9E1D21}");
    virtual Rtl::Intf<BaseModel::IEMTemplateList> GetTemplates() = 0;
    // Ends with one rule per template, in template order.
    virtual void SetTemplates(BaseModel::IEMTemplateList* list) = 0;
};

class TExperimentTemplatePolicy : public BaseModel::TPolicy, public IExperimentTemplatePolicy {
    TN_CLASS(TExperimentTemplatePolicy, BaseModel::TPolicy, IExperimentTemplatePolicy)
    TN_FORWARD_IINTERFACE(BaseModel::TPolicy)
public:
    TExperimentTemplatePolicy();
    void BeforeDestruction() override;
    std::string GetDescription() override { return BaseModel::TPolicy::GetDescription(); }
    bool IsValid(BaseRuntime::IQblStreamable* object) override;
    void MakeValid(BaseRuntime::IQblStreamable* object) override { BaseModel::TPolicy::MakeValid(object); }
    std::int32_t GetRuleCount() override { return BaseModel::TPolicy::GetRuleCount(); }
    Rtl::Intf<BaseModel::IPolicyRule> GetRules(std::int32_t index) override { return BaseModel::TPolicy::GetRules(index); }
    std::string GetValidDescription() override { return {}; }
    void AddRule(BaseModel::IPolicyRule* rule) override { BaseModel::TPolicy::AddRule(rule); }
    void ClearRules() override;
    void DeleteRule(std::int32_t index) override { BaseModel::TPolicy::DeleteRule(index); }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    Rtl::Intf<BaseModel::IEMTemplateList> GetTemplates() override;
    void SetTemplates(BaseModel::IEMTemplateList* list) override;

    void AddTemplateRule(BaseStore::IEMTemplate* aTemplate);
    void DeleteTemplateRule(BaseStore::IEMTemplate* aTemplate);
    void updateTemplateRules(Rtl::TObject* sender, BaseStore::IEMRoot* item, const std::string& propertyName,
                             BaseStore::TModificationType kind);

private:
    BaseStore::IEMList* TemplateItems() const;
    Rtl::Intf<BaseStore::IEMRoot> FTemplates;
    bool FRebuilding = false;
};

} // namespace BaseModelSupport
