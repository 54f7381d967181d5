#pragma once
// The user-defined analysis: the analysis with its column list, the columns, the registry of column types, the
// sample that keeps the typed values and the package's analysis service.
//
// Values are kept per sample and channel under the column's exact name. A column keeps its values when it is
// renamed (they move to the new name in every sample), and a column's values go with it when it is deleted, so a
// later column of the same name starts empty.

#include "analysis/framework/impBaseAnalysisService.h"
#include "analysis/framework/impZDAnalysis.h"
#include "analysis/userdef/intUsrDefAnalysis.h"
#include "foundation/framework/services/uServiceForward.h"

#include <map>
#include <string>
#include <vector>

namespace UserDefModel {

// The names the model's forwarding macros use unqualified.
using BaseModel::IExpModelExtension;
using BaseStore::IEMRoot;
using BaseStore::IEMTemplate;
using BaseStore::TModificationEvent;
using BaseStore::TModificationType;

class TUserDefinedColumns;

class TUserDefinedAnalysis : public AnalysisModel::TChannelAnalysis, public virtual IUserDefinedAnalysis {
    TN_CLASS(TUserDefinedAnalysis, AnalysisModel::TChannelAnalysis, IUserDefinedAnalysis)
    TN_FORWARD_IINTERFACE(AnalysisModel::TChannelAnalysis)
public:
    void BeforeDestruction() override;
    Rtl::Intf<IUserDefinedColumns> GetColumns() override;
    std::string GetSampleClass() override { return "UsrDefSample"; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // The values of a renamed column follow it in every sample and channel; a deleted column's values go.
    void MoveColumnValues(const std::string& oldName, const std::string& newName);
    void RemoveColumnValues(const std::string& name);

private:
    template <class F>
    void ForEachSample(F&& f);
    Rtl::Intf<IUserDefinedColumns> FColumns;
};

class TUserDefinedColumns : public BaseModel::TEMRoot, public IUserDefinedColumns {
    TN_CLASS(TUserDefinedColumns, BaseModel::TEMRoot, IUserDefinedColumns)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    ~TUserDefinedColumns() override;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FItems.size()); }
    Rtl::Intf<IUserDefinedColumn> GetItems(std::int32_t index) override;
    Rtl::Intf<IUserDefinedColumn> Add(const std::string& typeName) override;
    void Delete(std::int32_t index) override;
    std::int32_t IndexOfColumn(IUserDefinedColumn* column) override;
    std::int32_t IndexOfName(const std::string& name) override;
    bool ValidName(const std::string& name) override;

    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // The analysis whose samples hold the values (a plain reference; the analysis clears it before it goes).
    void SetAnalysis(TUserDefinedAnalysis* analysis) { FAnalysis = analysis; }
    TUserDefinedAnalysis* GetAnalysis() const { return FAnalysis; }
    // Called by a column of the list after its name changed.
    void ColumnRenamed(const std::string& oldName, const std::string& newName);

protected:
    void DoClear(bool notify, bool deep) override;

private:
    Rtl::Intf<IUserDefinedAnalysisService> AnalysisService();
    std::string DefaultName();
    void ReleaseAll();
    std::vector<Rtl::Intf<IUserDefinedColumn>> FItems;
    Rtl::Intf<IUserDefinedAnalysisService> FService;
    TUserDefinedAnalysis* FAnalysis = nullptr;
};

class TUserDefinedColumn : public BaseModel::TEMNamedObject, public IUserDefinedColumn, public IUserDefinedColumnEx {
    TN_CLASS(TUserDefinedColumn, BaseModel::TEMNamedObject, IUserDefinedColumn, IUserDefinedColumnEx)
    TN_EMROOT_FORWARDS(BaseModel::TEMNamedObject)
public:
    void Finalize() override { TEMNamedObject::Finalize(); }
    void ApplyTemplate(BaseStore::IEMTemplate* t) override { TEMNamedObject::ApplyTemplate(t); }
    bool CanApplyTemplate(BaseStore::IEMTemplate* t, Rtl::TStrings* r) override {
        return TEMNamedObject::CanApplyTemplate(t, r);
    }
    void ClearModified() override { TEMNamedObject::ClearModified(); }
    std::string GetName() override { return TEMNamedObject::GetName(); }
    void SetName(const std::string& value) override { TEMNamedObject::SetName(value); }
    std::string GetClassId() override { return TEMNamedObject::GetClassId(); }

    // IUserDefinedColumn
    Rtl::Intf<IUserDefinedColumns> GetContainer() override { return FContainer; }
    std::string GetTypeName() override { return FTypeName; }
    // IUserDefinedColumnEx
    void DoSetName(const std::string& value) override;
    void SetContainer(IUserDefinedColumns* columns) override { FContainer = columns; }
    void SetTypeName(const std::string& value) override;

    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::string FTypeName;
    IUserDefinedColumns* FContainer = nullptr; // a back reference: holds no count
};

class TUserDefinedColumnTypes : public Rtl::TInterfacedObject, public IUserDefinedColumnTypes {
    TN_CLASS(TUserDefinedColumnTypes, Rtl::TInterfacedObject, IUserDefinedColumnTypes)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FTypes.size()); }
    std::string GetDescriptions(std::int32_t index) override;
    std::string GetNames(std::int32_t index) override;
    Rtl::TClass GetTypes(std::int32_t index) override;
    // Type names are compared without regard to case.
    std::int32_t IndexOfName(const std::string& name) override;
    void RegisterType(const std::string& name, const std::string& description, Rtl::TClass columnClass) override;
    void UnregisterType(const std::string& name) override;

private:
    struct TEntry {
        std::string Name;
        std::string Description;
        Rtl::TClass Class;
    };
    const TEntry& At(std::int32_t index);
    std::vector<TEntry> FTypes;
};

// A channel sample: the channel analysis base sets its current channel on every sample it makes.
class TUserDefinedSample : public AnalysisModel::TChannelAnalysisSample, public virtual IUserDefinedSample {
    TN_CLASS(TUserDefinedSample, AnalysisModel::TChannelAnalysisSample, IUserDefinedSample)
    TN_FORWARD_IINTERFACE(AnalysisModel::TChannelAnalysisSample)
public:
    std::string GetData(const std::string& column, std::int32_t channel) override;
    void SetData(const std::string& column, std::int32_t channel, const std::string& value) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    std::int32_t ChannelCount() const { return static_cast<std::int32_t>(FData.size()); }
    // The entries of one column move to another name in every channel (the name's former entries go).
    void RenameColumn(const std::string& oldName, const std::string& newName);
    void RemoveColumn(const std::string& name);

private:
    // Per channel number, column name (exact) to value; a missing entry is an empty value.
    std::vector<std::map<std::string, std::string>> FData;
};

class TUserDefAnalysisService : public AnalysisModel::TBaseAnalysisService, public IUserDefinedAnalysisService {
    TN_CLASS(TUserDefAnalysisService, AnalysisModel::TBaseAnalysisService, IUserDefinedAnalysisService)
    TN_FORWARD_ISERVICE(AnalysisModel::TBaseAnalysisService)
public:
    static constexpr const char* AnalysisName = "User-defined analysis";
    void AfterConstruction() override;
    void BeforeDestruction() override;
    Rtl::Intf<IUserDefinedColumnTypes> GetColumnTypes() override { return FColumnTypes; }
    // The analyses the package offers.
    std::vector<std::string> GetAnalysisNames();

protected:
    void RegisterAnalysis() override;
    void UnregisterAnalysis() override;

private:
    Rtl::Intf<IUserDefinedColumnTypes> FColumnTypes;
};

} // namespace UserDefModel
