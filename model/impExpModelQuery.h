#pragma once
// The query tools of the experiment model: the descriptors each tool has the store index (by tool version),
// and the ready-made queries run through the persistence manager. Every value reaches the store inside the
// query's own elements, never as query syntax.

#include "model/intExpModelQuery.h"
#include "persistence/impQuery.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace BaseModel {

// A descriptor row: name, type, value attribute, the path items and the tool version it came with.
struct TDescriptorPath {
    enum TKind : std::uint8_t { Class, Name, List, Item, Prop };
    TKind Kind;
    std::string Value;
};

class TNameOwnerQueryTool : public TQueryTool, public IOwnerQueryTool, public INameQueryTool {
    TN_CLASS(TNameOwnerQueryTool, TQueryTool, IOwnerQueryTool, INameQueryTool)
    TN_FORWARD_IINTERFACE(TQueryTool)
public:
    Rtl::Intf<IQueryResults> ExecuteOwnerQuery(const std::string& ownerUID) override;
    Rtl::Intf<IQueryResults> ExecuteNameQuery(const std::string& name) override;
    virtual void GetNameDescriptors(std::vector<std::string>& list) {}
    virtual void GetOwnerDescriptors(std::vector<std::string>& list) {}

protected:
    // Appends the descriptor when aVersion is below since.
    void AddDescriptor(std::int32_t aVersion, std::int32_t since, TInterfaceDynArray& list, const std::string& name,
                       TQueryValueType type, const std::vector<TDescriptorPath>& path,
                       const std::string& valueAttribute = std::string());
    Rtl::Intf<IQueryResults> Run(IBaseQuery* query, bool checkRights);
    Rtl::Intf<IQueryResults> OrOf(const std::vector<std::string>& descriptors, const std::string& value, bool checkRights);
};

class TQueryQueryTool : public TNameOwnerQueryTool {
    TN_CLASS(TQueryQueryTool, TNameOwnerQueryTool)
public:
    void GetDescriptors(std::int32_t aVersion, TInterfaceDynArray& aList, std::vector<std::string>& aNames) override;
    void GetNameDescriptors(std::vector<std::string>& list) override { list.push_back("QueryName"); }
    void GetOwnerDescriptors(std::vector<std::string>& list) override { list.push_back("QueryOwner"); }
};

class TCCQueryTool : public TNameOwnerQueryTool, public ICCQueryTool {
    TN_CLASS(TCCQueryTool, TNameOwnerQueryTool, ICCQueryTool)
    TN_FORWARD_IINTERFACE(TNameOwnerQueryTool)
public:
    std::int32_t GetVersion() override { return 2; }
    void GetDescriptors(std::int32_t aVersion, TInterfaceDynArray& aList, std::vector<std::string>& aNames) override;
    void GetNameDescriptors(std::vector<std::string>& list) override { list.push_back("ColorCompName"); }
    void GetOwnerDescriptors(std::vector<std::string>& list) override { list.push_back("ColorCompOwner"); }
    Rtl::Intf<IQueryResults> ExecuteCCQuery(const std::string& instrumentID, const std::string& ccID,
                                            std::string& error) override;
    Rtl::Intf<IQueryResults> ExecuteCCQuery(const std::string& instrumentID, const std::string& chemistry,
                                            double calibDate, std::string& error) override;
    // The instrument condition: any instrument when the experiment provider's "CCWithoutID" is "yes".
    Rtl::Intf<IBaseQuery> InstrumentCondition(const std::string& instrumentID);
};

class TExpKitQueryTool : public TNameOwnerQueryTool, public IExpKitQueryTool {
    TN_CLASS(TExpKitQueryTool, TNameOwnerQueryTool, IExpKitQueryTool)
    TN_FORWARD_IINTERFACE(TNameOwnerQueryTool)
public:
    std::int32_t GetVersion() override { return 2; }
    void GetDescriptors(std::int32_t aVersion, TInterfaceDynArray& aList, std::vector<std::string>& aNames) override;
    void GetNameDescriptors(std::vector<std::string>& list) override { list.push_back("ExperimentKitName"); }
    void GetOwnerDescriptors(std::vector<std::string>& list) override { list.push_back("ExperimentKitOwner"); }
    Rtl::Intf<IQueryResults> ExecuteChemistryQuery(const std::string& chemistry, const std::string& lotNo) override;
    Rtl::Intf<IQueryResults> ExecuteKitQuery() override;
};

class TSecurityQueryTool : public TQueryTool, public ISecurityQueryTool {
    TN_CLASS(TSecurityQueryTool, TQueryTool, ISecurityQueryTool)
    TN_FORWARD_IINTERFACE(TQueryTool)
public:
    // 4: the account identifier's path follows the stored form of the credential list.
    std::int32_t GetVersion() override { return 4; }
    void GetDescriptors(std::int32_t aVersion, TInterfaceDynArray& aList, std::vector<std::string>& aNames) override;
    Rtl::Intf<IBaseQuery> GetUserLoginQuery(const std::string& loginName) override;
    Rtl::Intf<IBaseQuery> GetUserNameQuery(const std::string& name) override;
    Rtl::Intf<IBaseQuery> GetUserAccessQuery() override;
    Rtl::Intf<IBaseQuery> GetUserSIDQuery(const std::string& sid) override;
    // Rtl::EAssertionFailed for an empty name.
    bool LoginNameUsed(const std::string& loginName) override;
    // The objects of that owner over every owner tool of the schema.
    std::int32_t UserObjectCount(const std::string& userUID) override;
};

// Gathers the instrument families' tools of the schema and merges their answers.
class TInstrumentQueryTool : public TQueryTool, public IInstrumentQueryTool {
    TN_CLASS(TInstrumentQueryTool, TQueryTool, IInstrumentQueryTool)
    TN_FORWARD_IINTERFACE(TQueryTool)
public:
    Rtl::Intf<IQueryResults> ExecuteInstrumentNameQuery(const std::string& name) override;
    Rtl::Intf<IQueryResults> ExecuteInstrumentIDQuery(const std::string& id) override;

private:
    std::vector<Rtl::Intf<IExpModelInstrumentQueryTool>> FamilyTools();
};

class TExperimentQueryTool : public TNameOwnerQueryTool, public IExperimentQueryTool {
    TN_CLASS(TExperimentQueryTool, TNameOwnerQueryTool, IExperimentQueryTool)
    TN_FORWARD_IINTERFACE(TNameOwnerQueryTool)
public:
    std::int32_t GetVersion() override { return 2; }
    void GetDescriptors(std::int32_t aVersion, TInterfaceDynArray& aList, std::vector<std::string>& aNames) override;
    void GetNameDescriptors(std::vector<std::string>& list) override;
    void GetOwnerDescriptors(std::vector<std::string>& list) override;
    Rtl::Intf<IBaseQuery> GetNameQuery(const std::string& name) override;

private:
    std::vector<Rtl::Intf<IExpModelExperimentQueryTool>> FamilyTools();
};

// The experiment tool of an instrument family: its experiment class C and sample class S name the descriptors.
class TExpModelExperimentQueryTool : public TQueryTool, public IExpModelExperimentQueryTool {
    TN_CLASS(TExpModelExperimentQueryTool, TQueryTool, IExpModelExperimentQueryTool)
    TN_FORWARD_IINTERFACE(TQueryTool)
public:
    std::int32_t GetVersion() override { return 5; }
    void GetDescriptors(std::int32_t aVersion, TInterfaceDynArray& aList, std::vector<std::string>& aNames) override;
    std::string GetCreatedDescriptor() override { return GetObjectClassName() + "Created"; }
    std::string GetInstrumentDescriptor() override { return GetObjectClassName() + "InstrumentId"; }
    std::string GetLastModifiedDescriptor() override { return GetObjectClassName() + "LastModified"; }
    std::string GetNameDescriptor() override { return GetObjectClassName() + "Name"; }
    std::string GetOwnerDescriptor() override { return GetObjectClassName() + "Owner"; }
    std::string GetSampleDescriptor() override { return GetSampleClassName() + "SampleName"; }
    virtual std::string GetObjectClassName() = 0;
    virtual std::string GetSampleClassName() = 0;
};

class TTemplateQueryTool : public TNameOwnerQueryTool, public ITemplateQueryTool {
    TN_CLASS(TTemplateQueryTool, TNameOwnerQueryTool, ITemplateQueryTool)
    TN_FORWARD_IINTERFACE(TNameOwnerQueryTool)
public:
    std::int32_t GetVersion() override { return 24; }
    void GetDescriptors(std::int32_t aVersion, TInterfaceDynArray& aList, std::vector<std::string>& aNames) override;
    void GetNameDescriptors(std::vector<std::string>& list) override { list.push_back("TemplateName"); }
    void GetOwnerDescriptors(std::vector<std::string>& list) override { list.push_back("TemplateOwner"); }
    Rtl::Intf<IQueryResults> ExecuteRunTemplateQuery(const std::vector<std::uint32_t>& emissionFilters,
                                                     const std::vector<std::uint32_t>& excitationFilters,
                                                     std::int32_t sampleCount) override;
    Rtl::Intf<IQueryResults> ExecuteSampleEditorTemplateQuery(std::int32_t count) override;
    Rtl::Intf<IQueryResults> ExecuteSubsetTemplateQuery(std::int32_t count) override;
    Rtl::Intf<IQueryResults> ExecuteTemplateNameQuery(const std::string& name) override;
    // The run-template query without running it.
    Rtl::Intf<IBaseQuery> RunTemplateQuery(const std::vector<std::uint32_t>& emissionFilters,
                                           const std::vector<std::uint32_t>& excitationFilters, std::int32_t sampleCount);

private:
    static void RemoveMacros(IQueryResults* results);
};

namespace impExpModelQuery {
// The number of sample positions in the default subset of a template object that is a sample-subset list, -1 for
// any other object. The samples' unit (above this one) installs it when the package loads.
using TDefaultSubsetSize = std::function<std::int32_t(Rtl::IInterface* templateObject)>;
TDefaultSubsetSize& DefaultSubsetSize();
} // namespace impExpModelQuery

} // namespace BaseModel
